#pragma once

// Bytes for the storage tests: sample streams and reading helpers.

#include <cstdint>
#include <cstring>
#include <vector>

#include "storage/vx_abstract_storage.h"

// Slowly varying doubles, the kind of data the store holds: compressible,
// and different in every byte plane.
inline std::vector<unsigned char> sample_bytes (std::size_t n,
                                                unsigned seed = 7)
{
  std::vector<unsigned char> bytes (n);
  std::uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 1);
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  double value = 1000.0;
  for (std::size_t k = 0; k + 8 <= n; k += 8)
    {
      value += static_cast<double> (next () % 1000) / 1000.0 - 0.5;
      std::memcpy (bytes.data () + k, &value, 8);
    }
  for (std::size_t k = n - n % 8; k < n; ++k)
    bytes[k] = static_cast<unsigned char> (next ());
  return bytes;
}

// Up to n bytes read from the storage.
inline std::vector<unsigned char> read_n (vx_abstract_storage &storage,
                                          std::size_t n)
{
  std::vector<unsigned char> bytes (n);
  bytes.resize (storage.read (bytes.data (), n));
  return bytes;
}

inline std::vector<unsigned char> slice (const std::vector<unsigned char> &v,
                                         std::size_t from, std::size_t n)
{
  return std::vector<unsigned char> (v.begin () + from,
                                     v.begin () + from + n);
}
