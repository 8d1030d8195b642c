#pragma once

#include <memory>

#include "api/client/rmt_external_client.h"

// The client object behind one manager: actor type EXTERNAL_CLIENT, the
// external client's event separator, its own request handler (every incoming
// request refused) and the library's global progress reporter, which
// discards what it is given. The caller owns the client.
std::unique_ptr<rmt_external_client_t> create_external_client ();
