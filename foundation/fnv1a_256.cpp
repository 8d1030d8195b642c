/*
 * Computes the 256-bit FNV-1a hash over eight 32-bit words kept most significant first. Each input
 * byte is XORed into the last word and the whole state is multiplied by the prime. The final step
 * spreads the words into 32 big-endian bytes, which can then be printed as hexadecimal. The
 * multiplication splits the prime into its two terms, a small multiply and a shift, and adds them
 * with carries, dropping whatever passes 2^256.
 */
#include "foundation/fnv1a_256.h"

namespace
{

// state * (2^168 + 0x163) mod 2^256, on words most significant first.
void
multiply_by_prime (std::array<uint32_t, 8> &words)
{
  // Work least significant first: little[i] is the word of weight 2^(32 i).
  uint32_t little[8];
  for (int i = 0; i < 8; ++i)
    little[i] = words[7 - i];

  uint32_t product[8];
  uint64_t carry = 0;
  for (int i = 0; i < 8; ++i)
    {
      // First term: each word times 0x163 plus the carry. The carry out of the top word falls off,
      // which is the reduction modulo 2^256.
      uint64_t value = uint64_t (little[i]) * 0x163 + carry;
      product[i] = static_cast<uint32_t> (value);
      carry = value >> 32;
    }
  // 2^168 = 2^(32 * 5 + 8): shift by five words and eight bits.
  carry = 0;
  for (int i = 0; i < 8; ++i)
    {
      uint32_t shifted = 0;
      // little[i - 5] << 8 moves a word's low 24 bits up eight, and its top eight bits land in the
      // next word through little[i - 6] >> 24. For example, little[0] = 0x12345678 adds 0x34567800
      // to product[5] and 0x12 to product[6].
      if (i >= 5)
        shifted = little[i - 5] << 8;
      if (i >= 6)
        shifted |= little[i - 6] >> 24;
      uint64_t sum = uint64_t (product[i]) + shifted + carry;
      product[i] = static_cast<uint32_t> (sum);
      carry = sum >> 32;
    }
  for (int i = 0; i < 8; ++i)
    words[7 - i] = product[i];
}

} // namespace

void
fnv1a_256_update (fnv1a_256 &state, const void *bytes, size_t length)
{
  const auto *p = static_cast<const unsigned char *> (bytes);
  for (size_t i = 0; i < length; ++i)
    {
      // words[7] is the least significant word, so the byte joins the lowest eight bits of the
      // state.
      state.words[7] ^= p[i];
      multiply_by_prime (state.words);
    }
}

std::array<unsigned char, 32>
fnv1a_256_final (const fnv1a_256 &state)
{
  std::array<unsigned char, 32> bytes{};
  for (int w = 0; w < 8; ++w)
    for (int b = 0; b < 4; ++b)
      bytes[4 * w + b]
          = static_cast<unsigned char> (state.words[w] >> (24 - 8 * b));
  return bytes;
}

std::string
hex_text (const unsigned char *bytes, size_t length)
{
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve (2 * length);
  for (size_t i = 0; i < length; ++i)
    {
      text += digits[bytes[i] >> 4];
      text += digits[bytes[i] & 15];
    }
  return text;
}

std::string
fnv1a_256_hex (const void *bytes, size_t length)
{
  fnv1a_256 state;
  fnv1a_256_update (state, bytes, length);
  std::array<unsigned char, 32> digest = fnv1a_256_final (state);
  return hex_text (digest.data (), digest.size ());
}
