#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Lists of fixed-size numbers (int32_t, double) moved between memory and
// the value block's little-endian bytes in one piece: one copy on a
// little-endian host; on a big-endian one the copy and then each element's
// bytes reversed. The result is the same as appending or reading the
// elements one by one (packed_buffer's append_int32/append_int64 and
// read_int32/read_int64), only faster. `host` is the byte order of the
// memory side; it is a parameter so that both paths can be tried on any
// machine. Stateless; thread-safe. The ranges must not overlap.
namespace bulk_numbers
{

static_assert (std::endian::native == std::endian::little || std::endian::native == std::endian::big,
               "a host of mixed byte order");

template <typename T>
inline constexpr bool is_bulk_number = std::is_same_v<T, int32_t> || std::is_same_v<T, double>;

// Reverses the bytes of each of `count` elements of `size` bytes at `bytes`.
template <size_t size>
void reverse_each (unsigned char *bytes, size_t count)
{
  for (size_t n = 0; n < count; ++n, bytes += size)
    for (size_t i = 0; i < size / 2; ++i)
      {
        const unsigned char kept = bytes[i];
        bytes[i] = bytes[size - 1 - i];
        bytes[size - 1 - i] = kept;
      }
}

// Writes count * sizeof (T) bytes at `wire`.
template <typename T, std::endian host = std::endian::native>
void to_wire (const T *values, size_t count, unsigned char *wire)
{
  static_assert (is_bulk_number<T>);
  if (count == 0)
    return;
  std::memcpy (wire, values, count * sizeof (T));
  if constexpr (host == std::endian::big)
    reverse_each<sizeof (T)> (wire, count);
}

// Reads count * sizeof (T) bytes at `wire`.
template <typename T, std::endian host = std::endian::native>
void from_wire (const unsigned char *wire, size_t count, T *values)
{
  static_assert (is_bulk_number<T>);
  if (count == 0)
    return;
  std::memcpy (values, wire, count * sizeof (T));
  if constexpr (host == std::endian::big)
    reverse_each<sizeof (T)> (reinterpret_cast<unsigned char *> (values), count);
}

} // namespace bulk_numbers
