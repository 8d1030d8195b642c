#pragma once

#include <cstdint>
#include <string>

#include "foundation/error_record.h"

// The refusal of a TCP port that cannot be listened on: RMT_ERROR_BIND (57)
// "Cannot bind socket to port <port>: <reason>" (the system's text).
rmt_error_t bind_refusal (int32_t port, const std::string &reason);

// The reason that such a refusal of that port gives (its text past "Cannot
// bind socket to port <port>: "); the whole description of any other error.
std::string bind_refusal_reason (const rmt_error_t &error, int32_t port);
