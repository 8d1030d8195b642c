#pragma once

#include <cstdint>
#include <string_view>

// The "data_offset" attribute's text as a number, read the way the C
// library's string-to-long conversion reads it: leading white space and
// one sign are accepted, digits are taken up to the first non-digit, and a
// value beyond the int32 range clamps to its limit. The number is
// accumulated in 64 bits and saturates, so no length of digits overflows.
// False when no digit follows the white space and sign. Thread-safe.
bool parse_data_offset (std::string_view text, int32_t &offset);
