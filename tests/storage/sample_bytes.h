#pragma once

// Test data: slowly varying doubles, the kind of data the store holds:
// compressible, and different in every byte plane.

#include <cstdint>
#include <cstring>
#include <vector>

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
