/*
 * Known-answer tests for a SAFER SK block cipher at several round counts and for the password
 * cipher built on it from a key text and a register text. They also cover that cipher's feedback
 * stream mode, where the register carries across calls, and the wiping of its key material. Last
 * comes reading the cipher's texts from an environment variable that must supply a minimum number
 * of bytes or be unset.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/fnv1a_256.h"
#include "foundation/password_cipher.h"
#include "foundation/password_cipher_settings.h"

namespace
{

// Expands the two 8-byte key halves into a schedule sized for the round count, encrypts a copy so
// the caller's block stays unchanged, and returns the result as hex text.
std::string
encrypt_block (const unsigned char first[8], const unsigned char second[8],
               int rounds, const unsigned char plain[8])
{
  std::vector<unsigned char> schedule (safer_key_schedule_size (rounds));
  safer_sk_expand_key (first, second, rounds, schedule.data ());
  unsigned char block[8];
  std::memcpy (block, plain, 8);
  safer_encrypt_block (schedule.data (), block);
  return hex_text (block, 8);
}

// The key and register texts shared by every password cipher test here; the block tests use only
// the register's first 8 bytes.
const char *const key_text = "6A3E91B07C45E2D8F613";
const char *const register_text = "84B2E6079D1A3C5F7E28";

} // namespace

TEST (safer_sk, published_vectors_of_other_round_counts)
{
  const unsigned char counting[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
  const unsigned char zero[8] = {};
  // SAFER SK-64 (both halves equal, 6 rounds) and SK-128 (10 rounds).
  EXPECT_EQ (encrypt_block (counting, counting, 6, counting),
             "5fce9ba2058438c7");
  EXPECT_EQ (encrypt_block (counting, zero, 10, counting), "ff7811e4b3a72e71");
}

TEST (password_cipher, eight_round_blocks_with_the_built_in_key)
{
  password_cipher cipher (key_text, register_text);
  // The schedule's first byte holds the round count, so the password cipher always runs 8 rounds.
  EXPECT_EQ (cipher.key_schedule[0], 8);
  unsigned char block[8];
  // Encrypting the register's own first 8 bytes and then an all-zero block gives two fixed answers
  // for the eight-round path.
  std::memcpy (block, register_text, 8);
  password_cipher_encrypt_block (cipher, block);
  EXPECT_EQ (hex_text (block, 8), "c41ac597a6961c82");
  std::memset (block, 0, 8);
  password_cipher_encrypt_block (cipher, block);
  EXPECT_EQ (hex_text (block, 8), "e182c5e1d8c53b07");
}

TEST (password_cipher, feedback_mode_known_answer_and_carry_over)
{
  const std::string plain = "The quick brown fox";
  std::vector<unsigned char> buffer (plain.begin (), plain.end ());
  {
    // This cipher lives only in this scope, so the decrypting cipher below starts again from the
    // same key and register.
    password_cipher cipher (key_text, register_text);
    // Two calls continue one stream: the register carries over.
    password_cipher_cfb_encrypt (cipher, buffer.data (), 7);
    password_cipher_cfb_encrypt (cipher, buffer.data () + 7,
                                 buffer.size () - 7);
  }
  EXPECT_EQ (hex_text (buffer.data (), buffer.size ()),
             "90cd83380a1c5c3f196b381143ba5973482262");

  password_cipher cipher (key_text, register_text);
  // Decrypting all 19 bytes in one call restores the text, which shows the split encryption formed
  // one continuous stream.
  password_cipher_cfb_decrypt (cipher, buffer.data (), buffer.size ());
  EXPECT_EQ (std::string (buffer.begin (), buffer.end ()), plain);
}

TEST (password_cipher, wipe_clears_key_material)
{
  password_cipher cipher (key_text, register_text);
  unsigned char byte = 'x';
  // One byte is encrypted first so the feedback and work buffers have been used before the wipe
  // clears them.
  password_cipher_cfb_encrypt (cipher, &byte, 1);
  password_cipher_wipe (cipher);
  const unsigned char zero[sizeof cipher.key_schedule] = {};
  EXPECT_EQ (std::memcmp (cipher.key_schedule, zero, sizeof zero), 0);
  EXPECT_EQ (std::memcmp (cipher.feedback, zero, 8), 0);
  EXPECT_EQ (std::memcmp (cipher.work, zero, 8), 0);
}

// Unset or empty: the built-in text; long enough: the value; set and too
// short: no text at all, and a problem that names the variable and what it
// needs, never the value.
TEST (password_cipher_settings, a_text_set_too_short_is_never_replaced_by_the_built_in_one)
{
  // A variable name used only by this test; each case sets or unsets it, and it is removed after
  // the loop.
  const char *variable = "ORVAPI_TEST_CIPHER_SETTING";
  const char *problem = "ORVAPI_TEST_CIPHER_SETTING is set to fewer than the 8 bytes the password cipher's "
                        "register needs (it uses the first 8); set it to at least 8 bytes, or unset it for the "
                        "built-in register";
  const struct
  {
    const char *value;
    const char *text;
    const char *problem;
  } cases[] = {
    {nullptr, "fallback", ""}, {"", "fallback", ""},     {"x", "", problem},
    {"1234567", "", problem},  {"12345678", "12345678", ""}, {"123456789", "123456789", ""},
    // Bytes, not characters: four two-byte characters are 8 bytes, three
    // and one byte 7.
    {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", ""},
    {"\xC3\xA9\xC3\xA9\xC3\xA9x", "", problem},
  };
  for (const auto &c : cases)
    {
      // Labels any failure with the case's value, or with "unset".
      SCOPED_TRACE (c.value ? c.value : "unset");
      if (c.value)
        setenv (variable, c.value, 1);
      else
        unsetenv (variable);
      // The arguments give the fallback text, the 8-byte minimum and the word "register" that
      // appears in the problem text.
      const password_cipher_text_t setting = read_password_cipher_setting (variable, "fallback", 8, "register");
      EXPECT_EQ (setting.text, c.text);
      EXPECT_EQ (setting.problem, c.problem);
    }
  unsetenv (variable);
}
