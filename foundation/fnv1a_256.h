#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The 256-bit FNV-1a hash. A value type; thread-safe per object.
struct fnv1a_256
{
  // Eight 32-bit words, most significant first; starts at the offset basis.
  std::array<uint32_t, 8> words{ 0xdd268dbc, 0xaac55036, 0x2d98c384,
                                 0xc4e576cc, 0xc8b15368, 0x47b6bbb3,
                                 0x1023b4c8, 0xcaee0535 };
};

// For each byte: XOR it into the lowest word, then multiply the state by the
// FNV-256 prime 2^168 + 0x163 modulo 2^256.
void fnv1a_256_update (fnv1a_256 &state, const void *bytes, size_t length);

// The state's 32 bytes, most significant first.
std::array<unsigned char, 32> fnv1a_256_final (const fnv1a_256 &state);

// Each byte as two lower-case hexadecimal digits.
std::string hex_text (const unsigned char *bytes, size_t length);

// The 64-digit hexadecimal digest of `length` bytes.
std::string fnv1a_256_hex (const void *bytes, size_t length);
