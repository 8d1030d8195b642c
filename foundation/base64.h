#pragma once

#include <cstddef>

// Standard Base64 (alphabet A-Z a-z 0-9 + /, "=" to fill the last group, no
// line breaks). Pure functions on caller buffers; thread-safe.

// Characters base64_encode writes for `length` bytes, without the final NUL.
size_t base64_encoded_length (size_t length);

// Encodes `length` bytes into `out`, which must hold
// base64_encoded_length (length) + 1 characters; the text ends with a NUL.
// Returns the number of characters before the NUL.
size_t base64_encode (char *out, const unsigned char *bytes, size_t length);

// Decodes the NUL-terminated `text` into `out`, which holds `capacity` bytes.
// A leading "+" followed by a blank is skipped; a text that then begins with
// a carriage return decodes to 0 bytes. Groups of four characters are
// decoded until the next character is a NUL or a carriage return, a group
// holds "=", or the count has reached capacity - 1; a group that would not
// fit into the capacity also ends decoding. Returns the byte count, or -1
// for a malformed group (a character outside the alphabet, "=" in the first
// two places, a text cut short), so an empty text gives -1.
int base64_decode (unsigned char *out, const char *text, size_t capacity);
