#pragma once

#include "orvapi/Orvapi_request.h"
#include "protocol/connection/rmt_request_handle.h"

// The handle an Orvapi_request_t owns, which a data operation gives the
// connection's send routine; null for a null request. Valid while the
// request lives.
rmt_request_handle_t *request_handle_of (Orvapi_request_t *request);
