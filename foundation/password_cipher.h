#pragma once

#include <cstddef>

// The block cipher behind crypted-password texts: SAFER SK-128 (strengthened
// key schedule) with 8 rounds, used in 8-bit cipher-feedback mode.
//
// A password_cipher is a value on the caller's stack, built per use and
// never shared between threads. It holds key material: call
// password_cipher_wipe when done (the destructor wipes as well).

constexpr int password_cipher_rounds = 8;

// Bytes of a SAFER key schedule for the given number of rounds: the round
// count, the first 8-byte key, then 16 bytes for each round.
constexpr size_t
safer_key_schedule_size (int rounds)
{
  return 1 + 8 + 16 * static_cast<size_t> (rounds);
}

// Fills `schedule` (safer_key_schedule_size (rounds) bytes) from the two
// 8-byte key halves with the strengthened schedule. Equal halves give the
// 64-bit variant.
void safer_sk_expand_key (const unsigned char first_half[8],
                          const unsigned char second_half[8], int rounds,
                          unsigned char *schedule);

// Encrypts one 8-byte block in place with a schedule from
// safer_sk_expand_key (its first byte is the round count).
void safer_encrypt_block (const unsigned char *schedule,
                          unsigned char block[8]);

struct password_cipher
{
  unsigned char feedback[8];
  unsigned char work[8];
  unsigned char key_schedule[safer_key_schedule_size (password_cipher_rounds)];

  // The key is the first 16 bytes of key_text, or none (a zero schedule)
  // when key_text is null; the feedback register is the first 8 bytes of
  // register_text. Both texts must be at least that long.
  password_cipher (const char *key_text, const char *register_text);
  password_cipher (const password_cipher &) = delete;
  password_cipher &operator= (const password_cipher &) = delete;
  ~password_cipher ();
};

// Sets the 16-byte key: bytes 0-7 are the first half, 8-15 the second.
void password_cipher_set_key (password_cipher &cipher,
                              const unsigned char key[16]);

void password_cipher_encrypt_block (password_cipher &cipher,
                                    unsigned char block[8]);

// 8-bit cipher feedback over `length` bytes in place. The register carries
// over from call to call; only a new cipher state resets it.
void password_cipher_cfb_encrypt (password_cipher &cipher,
                                  unsigned char *buffer, size_t length);
void password_cipher_cfb_decrypt (password_cipher &cipher,
                                  unsigned char *buffer, size_t length);

// Zeroes the feedback register, the work block and the key schedule.
void password_cipher_wipe (password_cipher &cipher);
