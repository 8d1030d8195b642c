#pragma once

#include "foundation/error_record.h"
#include "protocol/wire/value_codec.h"

// "rmt_error_t" in the value block: the code's RMT_ERROR_* name in string
// form (the empty name for a code the catalogue does not list), then the
// text in string form (a null text is sent as the empty string).
//
// A read takes both strings leniently. Fewer than 4 bytes for either: 24. A
// name that is not in the catalogue: 26 with the text "Unknown enumeration
// value: '<name>' for type 'rmt_error_enum_t'". An empty text reads as a
// record without text. The target changes only on success. The name table
// is built once on first use; thread-safe.
RMT_DECLARE_VALUE_CODEC (rmt_error_t)
