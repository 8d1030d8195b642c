/*
 * Builds the expected wire bytes by hand so tests can compare them with what a packed_buffer
 * holds. Helpers copy out a buffer's valid bytes, fill a buffer from bytes, encode an int32, join
 * two vectors and build the length-prefixed string form.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/packed_buffer.h"

// Byte-level helpers shared by the wire encoding tests.
namespace test_bytes
{

using bytes_t = std::vector<unsigned char>;

inline bytes_t valid_bytes (const packed_buffer &buffer)
{
  // Only storage[0, size) is copied; the read position is ignored.
  return bytes_t (buffer.storage, buffer.storage + buffer.size);
}

inline packed_buffer buffer_holding (const bytes_t &bytes)
{
  packed_buffer buffer;
  buffer.resize (bytes.size ());
  // memcpy is skipped for an empty vector, whose data() may be null, since passing null to memcpy
  // is undefined.
  if (!bytes.empty ())
    std::memcpy (buffer.storage, bytes.data (), bytes.size ());
  return buffer;
}

inline bytes_t int32_bytes (int32_t value)
{
  // Little-endian, low byte first: 28 gives 1C 00 00 00, and -1 gives FF FF FF FF.
  uint32_t u = static_cast<uint32_t> (value);
  return {static_cast<unsigned char> (u), static_cast<unsigned char> (u >> 8),
          static_cast<unsigned char> (u >> 16), static_cast<unsigned char> (u >> 24)};
}

inline bytes_t concat (bytes_t a, const bytes_t &b)
{
  a.insert (a.end (), b.begin (), b.end ());
  return a;
}

// The string form: u32 length counting a NUL, the text, the NUL.
inline bytes_t string_form (const std::string &text)
{
  // For "JUN" the length is 4, giving 04 00 00 00 'J' 'U' 'N' 00, 8 bytes in all.
  bytes_t bytes = int32_bytes (static_cast<int32_t> (text.size () + 1));
  bytes.insert (bytes.end (), text.begin (), text.end ());
  bytes.push_back (0);
  return bytes;
}

}
