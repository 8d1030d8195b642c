#pragma once

#include <string>

// A new random UUID text: 16 random bytes as 36 characters, upper-case
// hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by "-". All 128
// bits are random (no version or variant bits). Thread-safe.
std::string make_uuid_text ();
