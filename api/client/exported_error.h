#pragma once

#include "foundation/error_record.h"
#include "orvapi/Orvapi_error.h"

// An internal error record as the client gets it: the same code and a copy
// of its text (none when it has none).
inline Orvapi_error_t to_exported_error (const rmt_error_t &error)
{
  return Orvapi_error_t (error.code, error.text);
}
