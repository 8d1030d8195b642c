#pragma once

#include "foundation/bit_array.h"
#include "protocol/wire/value_codec.h"

// "bit_array" in the value block: int32 bit count B (the low 32 bits of the
// set's bit count), int32 word count W = (B + 31) / 32, then the set's first
// W 32-bit words as it stores them.
//
// A read takes B as an unsigned 32-bit count. A word count that is negative
// or larger than the bytes left could hold, or smaller than B needs, fails
// with RMT_ERROR_BUFFER_TOO_SMALL (24) before anything is allocated, as does
// a block that ends early; words beyond those B needs are read and ignored.
// The target changes only on success. Its list length is B. Stateless;
// thread-safe.
RMT_DECLARE_VALUE_CODEC (bit_array)
RMT_DECLARE_LIST_LENGTH (bit_array)
