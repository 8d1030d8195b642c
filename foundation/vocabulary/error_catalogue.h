#pragma once

#include "foundation/error_record.h"
#include "foundation/vocabulary/rmt_error_codes.h"

// Name of a listed code; "" for any other code. Never null. Thread-safe.
const char *rmt_error_name (int code);

// English message of a code, through the message catalogue (codes 59 and 118
// are never translated); "Unknown error" for an unlisted code. Never null.
const char *rmt_error_message (int code);

// A status of the common library as an error record: success gives code 0
// and no text; failure gives `code` with a copy of the status message.
rmt_error_t to_rmt_error (int code, const orvn_error_t &status);
