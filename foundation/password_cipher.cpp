/*
 * Implements SAFER SK with exp/log tables built at compile time. safer_sk_expand_key turns two
 * 8-byte halves into a schedule whose first byte is the round count. safer_encrypt_block runs that
 * many rounds and then a final key mix. The cipher drives the block function in 8-bit
 * cipher-feedback mode through its work block, so decryption also needs only the forward block
 * function. The constructor wipes all state before loading the register and key, and the
 * destructor wipes it again.
 */
#include "foundation/password_cipher.h"

#include <array>
#include <cstring>

#include <string.h>

namespace
{

struct safer_tables
{
  // exp[i] = 45^i mod 257 (256 stored as 0); log is its inverse.
  std::array<unsigned char, 256> exp{};
  std::array<unsigned char, 256> log{};
};

// Walks the powers of 45 modulo 257. 45 generates that group, so all 256 powers are distinct and
// log inverts exp fully. 45^128 is 256, stored as 0, so exp[128] = 0 and log[0] = 128.
constexpr safer_tables
make_safer_tables ()
{
  safer_tables tables;
  unsigned value = 1;
  for (unsigned i = 0; i < 256; ++i)
    {
      unsigned char entry = static_cast<unsigned char> (value & 0xFF);
      tables.exp[i] = entry;
      tables.log[entry] = static_cast<unsigned char> (i);
      value = value * 45 % 257;
    }
  return tables;
}

constexpr safer_tables tables = make_safer_tables ();

// Correct for bits from 1 to 7; the callers pass 5 and 6.
unsigned char
rotate_left (unsigned char byte, int bits)
{
  return static_cast<unsigned char> ((byte << bits) | (byte >> (8 - bits)));
}

// Addition modulo 256, through the narrowing cast.
unsigned char
add (unsigned char a, unsigned char b)
{
  return static_cast<unsigned char> (a + b);
}

// Mixes a block with 8 key bytes: XOR, add, add, XOR, XOR, add, add, XOR;
// `inverted` swaps XOR and add.
void
mix_key (unsigned char block[8], const unsigned char *key, bool inverted)
{
  static constexpr bool xor_at[8]
      = { true, false, false, true, true, false, false, true };
  for (int i = 0; i < 8; ++i)
    block[i] = xor_at[i] != inverted ? block[i] ^ key[i] : add (block[i], key[i]);
}

// The 2-point pseudo-Hadamard transform (2x + y, x + y).
void
pht (unsigned char &x, unsigned char &y)
{
  // The order matters: x is updated with the already updated y, which gives x' = 2x + y and y' = x
  // + y mod 256.
  y = add (y, x);
  x = add (x, y);
}

// One round uses 16 key bytes. The first 8 are mixed in before the exp/log layer, and the next 8
// after it with XOR and add swapped. Three layers of PHT pairs follow.
void
encrypt_round (unsigned char b[8], const unsigned char *key)
{
  mix_key (b, key, false);
  // Bytes 0, 3, 4 and 7 take exp and the others take log, the same positions that take XOR in the
  // first key mix.
  b[0] = tables.exp[b[0]];
  b[1] = tables.log[b[1]];
  b[2] = tables.log[b[2]];
  b[3] = tables.exp[b[3]];
  b[4] = tables.exp[b[4]];
  b[5] = tables.log[b[5]];
  b[6] = tables.log[b[6]];
  b[7] = tables.exp[b[7]];
  mix_key (b, key + 8, true);
  pht (b[0], b[1]);
  pht (b[2], b[3]);
  pht (b[4], b[5]);
  pht (b[6], b[7]);
  pht (b[0], b[2]);
  pht (b[4], b[6]);
  pht (b[1], b[3]);
  pht (b[5], b[7]);
  pht (b[0], b[4]);
  pht (b[1], b[5]);
  pht (b[2], b[6]);
  pht (b[3], b[7]);
  // The pairings above stand for the byte permutation between the layers;
  // this shuffle gives the round's output order.
  const unsigned char permuted[8]
      = { b[0], b[4], b[1], b[5], b[2], b[6], b[3], b[7] };
  std::memcpy (b, permuted, 8);
}

// For each byte, the whole 8-byte register is encrypted and the byte is XORed with the first
// output byte. The ciphertext byte is then shifted in at the register's end. Encryption feeds back
// its output and decryption its input; both are the ciphertext, so the two directions keep the
// register in step.
template <bool decrypting>
void
cfb_run (password_cipher &cipher, unsigned char *buffer, size_t length)
{
  for (size_t i = 0; i < length; ++i)
    {
      // Encrypts a copy, so the register keeps its plain bytes for the shift.
      std::memcpy (cipher.work, cipher.feedback, 8);
      password_cipher_encrypt_block (cipher, cipher.work);
      unsigned char input = buffer[i];
      unsigned char output = input ^ cipher.work[0];
      buffer[i] = output;
      std::memmove (cipher.feedback, cipher.feedback + 1, 7);
      cipher.feedback[7] = decrypting ? input : output;
    }
}

} // namespace

void
safer_sk_expand_key (const unsigned char first_half[8],
                     const unsigned char second_half[8], int rounds,
                     unsigned char *schedule)
{
  // The ninth byte of each becomes the XOR of the eight key bytes, and the round index rotates
  // through all nine.
  unsigned char ka[9] = {};
  unsigned char kb[9] = {};
  *schedule++ = static_cast<unsigned char> (rounds);
  for (int j = 0; j < 8; ++j)
    {
      ka[j] = rotate_left (first_half[j], 5);
      ka[8] ^= ka[j];
      kb[j] = second_half[j];
      kb[8] ^= kb[j];
      *schedule++ = second_half[j];
    }
  // Each round rotates all nine bytes of both registers left by 6, then takes 8 from each at a
  // shifting start, each added to a bias exp[exp[...]]. In round 1 these are ka[1..8] with the
  // biases from index 19 to 26, and kb[2..8] then kb[0] with the biases from index 28 to 35.
  for (int i = 1; i <= rounds; ++i)
    {
      for (int j = 0; j < 9; ++j)
        {
          ka[j] = rotate_left (ka[j], 6);
          kb[j] = rotate_left (kb[j], 6);
        }
      for (int j = 0; j < 8; ++j)
        *schedule++ = add (ka[(j + 2 * i - 1) % 9],
                           tables.exp[tables.exp[18 * i + j + 1]]);
      for (int j = 0; j < 8; ++j)
        *schedule++ = add (kb[(j + 2 * i) % 9],
                           tables.exp[tables.exp[18 * i + j + 10]]);
    }
  // explicit_bzero, so the wipe of key-derived bytes is not optimised away as a dead store.
  explicit_bzero (ka, sizeof ka);
  explicit_bzero (kb, sizeof kb);
}

void
safer_encrypt_block (const unsigned char *schedule, unsigned char block[8])
{
  int rounds = schedule[0];
  const unsigned char *key = schedule + 1;
  // Each round consumes 16 schedule bytes, and afterwards key points at the last 8, mixed in as
  // the output transform. Eight rounds read 1 + 8 * 16 + 8 = 137 bytes, the full schedule.
  for (int r = 0; r < rounds; ++r, key += 16)
    encrypt_round (block, key);
  mix_key (block, key, false);
}

password_cipher::password_cipher (const char *key_text,
                                  const char *register_text)
{
  // Wiping first leaves an all-zero schedule when key_text is null, and no field starts
  // uninitialised.
  password_cipher_wipe (*this);
  std::memcpy (feedback, register_text, 8);
  if (key_text != nullptr)
    password_cipher_set_key (*this,
                             reinterpret_cast<const unsigned char *> (key_text));
}

password_cipher::~password_cipher ()
{
  password_cipher_wipe (*this);
}

void
password_cipher_set_key (password_cipher &cipher, const unsigned char key[16])
{
  // The fixed round count makes the schedule fill key_schedule exactly.
  safer_sk_expand_key (key, key + 8, password_cipher_rounds,
                       cipher.key_schedule);
}

void
password_cipher_encrypt_block (password_cipher &cipher, unsigned char block[8])
{
  safer_encrypt_block (cipher.key_schedule, block);
}

void
password_cipher_cfb_encrypt (password_cipher &cipher, unsigned char *buffer,
                             size_t length)
{
  cfb_run<false> (cipher, buffer, length);
}

void
password_cipher_cfb_decrypt (password_cipher &cipher, unsigned char *buffer,
                             size_t length)
{
  cfb_run<true> (cipher, buffer, length);
}

void
password_cipher_wipe (password_cipher &cipher)
{
  explicit_bzero (cipher.feedback, sizeof cipher.feedback);
  explicit_bzero (cipher.work, sizeof cipher.work);
  explicit_bzero (cipher.key_schedule, sizeof cipher.key_schedule);
}
