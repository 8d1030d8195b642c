/*
 * Implements the byte buffer. Every append goes through make_room, which checks the range, grows
 * the array by the growth policy and zero-fills any gap. finish_append then advances position and
 * sets size to it. Integers are stored byte by byte in little-endian order whatever the host order
 * is. Reads check remaining() before touching storage and advance position only on success, so a
 * counting buffer never reads.
 */
#include "foundation/packed_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace
{

// Floor of one proportional growth step, which decides small needs: a need of 1000 gives 1000 +
// 1048576 = 1049576 bytes.
constexpr uint64_t proportional_minimum_step = 0x100000;

template <typename U>
void store_little_endian (unsigned char *out, U value)
{
  for (size_t i = 0; i < sizeof (U); i++)
    out[i] = static_cast<unsigned char> (value >> (8 * i));
}

template <typename U>
U load_little_endian (const unsigned char *in)
{
  U value = 0;
  for (size_t i = 0; i < sizeof (U); i++)
    value |= static_cast<U> (in[i]) << (8 * i);
  return value;
}

// Worked values: mode 1 with need 3 gives max (6, 7) = 7. Mode 0 with need 20 MiB gives 22 MiB,
// since its tenth (2 MiB) beats the 1 MiB floor.
uint64_t grown_capacity (uint32_t growth_mode, uint64_t need)
{
  constexpr uint64_t max = std::numeric_limits<uint64_t>::max ();
  if (growth_mode == 1)
    {
      // Keeps 2 * need from wrapping past 2^64.
      if (need > max / 2)
        throw std::bad_alloc ();
      return std::max (2 * need, need + 4);
    }
  // Keeps need plus the 1 MiB step from wrapping.
  if (need > max - proportional_minimum_step)
    throw std::bad_alloc ();
  return std::max (need + need / 10, need + proportional_minimum_step);
}

}

// growth_mode and counts_only are copied, not reset, so the emptied source keeps its policy.
packed_buffer::packed_buffer (packed_buffer &&other) noexcept
  : storage (std::exchange (other.storage, nullptr)),
    position (std::exchange (other.position, 0)),
    capacity (std::exchange (other.capacity, 0)),
    size (std::exchange (other.size, 0)),
    growth_mode (other.growth_mode),
    counts_only (other.counts_only)
{
}

packed_buffer &packed_buffer::operator= (packed_buffer &&other) noexcept
{
  // Without this check a self-move would delete the very array it then takes.
  if (this != &other)
    {
      delete[] storage;
      storage = std::exchange (other.storage, nullptr);
      position = std::exchange (other.position, 0);
      capacity = std::exchange (other.capacity, 0);
      size = std::exchange (other.size, 0);
      growth_mode = other.growth_mode;
      counts_only = other.counts_only;
    }
  return *this;
}

packed_buffer::~packed_buffer ()
{
  delete[] storage;
}

void packed_buffer::reserve (uint64_t n)
{
  if (capacity >= n)
    return;
  // Where size_t is narrower than 64 bits, a larger n cannot be passed to new[].
  if (n > std::numeric_limits<size_t>::max ())
    throw std::bad_alloc ();
  // Exactly n bytes; any growth slack comes from grown_capacity, not from here.
  unsigned char *grown = new unsigned char[n];
  // Only the valid bytes are copied. The new bytes from size up to capacity stay uninitialised
  // until an append writes them.
  if (size > 0)
    std::memcpy (grown, storage, size);
  delete[] storage;
  storage = grown;
  capacity = n;
}

void packed_buffer::resize (uint64_t n)
{
  reserve (n);
  size = n;
}

void packed_buffer::release ()
{
  delete[] storage;
  storage = nullptr;
  position = 0;
  capacity = 0;
  size = 0;
}

void packed_buffer::clear ()
{
  position = 0;
  size = 0;
}

unsigned char *packed_buffer::make_room (uint64_t count)
{
  // This check runs even in a counting buffer, so position itself never wraps.
  if (count > std::numeric_limits<uint64_t>::max () - position)
    throw std::length_error ("packed_buffer: append past the addressable range");
  // No allocation here, but finish_append still moves position and size by count.
  if (counts_only)
    return nullptr;
  uint64_t need = position + count;
  if (capacity < need)
    reserve (grown_capacity (growth_mode, need));
  // An append beyond the valid data leaves no stale bytes in between.
  if (position > size)
    std::memset (storage + size, 0, position - size);
  return storage + position;
}

void packed_buffer::finish_append (uint64_t count)
{
  position += count;
  size = position;
}

void packed_buffer::append_byte (uint8_t value)
{
  if (unsigned char *out = make_room (1))
    *out = value;
  finish_append (1);
}

void packed_buffer::append_int32 (int32_t value)
{
  if (unsigned char *out = make_room (4))
    store_little_endian (out, static_cast<uint32_t> (value));
  finish_append (4);
}

void packed_buffer::append_int64 (int64_t value)
{
  if (unsigned char *out = make_room (8))
    store_little_endian (out, static_cast<uint64_t> (value));
  finish_append (8);
}

void packed_buffer::append_bytes (const void *bytes, uint64_t count)
{
  unsigned char *out = make_room (count);
  // Null out means a counting buffer. With count 0 the memcpy is skipped, so bytes may then be
  // null.
  if (out && count > 0)
    std::memcpy (out, bytes, count);
  finish_append (count);
}

unsigned char *packed_buffer::append_room (uint64_t count)
{
  unsigned char *out = make_room (count);
  finish_append (count);
  return out;
}

uint64_t packed_buffer::append_string (const char *text)
{
  if (!text)
    {
      // Writes only L = 0, which tells a null text apart from the empty text (L = 1 followed by
      // one NUL).
      append_int32 (0);
      return size;
    }
  return append_counted_text (text);
}

uint64_t packed_buffer::append_counted_text (std::string_view text)
{
  // Computed in 64 bits, so a text of 2^32 - 1 bytes cannot wrap L to 0 before the check.
  uint64_t length = uint64_t (text.size ()) + 1;
  if (length > std::numeric_limits<uint32_t>::max ())
    throw std::length_error ("packed_buffer: string longer than its length field");
  // One make_room covers the field, the text and the NUL. For "ab" that is 4 + 3 = 7 bytes: 03 00
  // 00 00 'a' 'b' 00.
  if (unsigned char *out = make_room (4 + length))
    {
      store_little_endian (out, static_cast<uint32_t> (length));
      if (!text.empty ())
        std::memcpy (out + 4, text.data (), text.size ());
      out[4 + text.size ()] = 0;
    }
  finish_append (4 + length);
  return size;
}

bool packed_buffer::read_byte (uint8_t &value)
{
  if (remaining () < 1)
    return false;
  value = storage[position];
  position += 1;
  return true;
}

bool packed_buffer::read_int32 (int32_t &value)
{
  if (remaining () < 4)
    return false;
  // The cast through uint32_t carries negative values as two's complement, matching append_int32.
  value = static_cast<int32_t> (load_little_endian<uint32_t> (storage + position));
  position += 4;
  return true;
}

bool packed_buffer::read_int64 (int64_t &value)
{
  if (remaining () < 8)
    return false;
  value = static_cast<int64_t> (load_little_endian<uint64_t> (storage + position));
  position += 8;
  return true;
}

bool packed_buffer::read_bytes (void *out, uint64_t count)
{
  if (remaining () < count)
    return false;
  if (count > 0)
    std::memcpy (out, storage + position, count);
  position += count;
  return true;
}

int packed_buffer::read_string (std::string &out)
{
  int32_t length_field;
  if (!read_int32 (length_field))
    return -1;
  // The field is taken as unsigned, so a stored 0xFFFFFFFF is a length, not -1.
  uint64_t length = static_cast<uint32_t> (length_field);
  if (length == 0 || length > remaining ())
    return 0;
  // Takes L - 1 bytes and skips the last byte without checking that it is a NUL: L = 3 over 'a'
  // 'b' 00 gives "ab".
  out.assign (reinterpret_cast<const char *> (storage + position), length - 1);
  position += length;
  return 0;
}
