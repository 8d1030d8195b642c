#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/base64.h"
#include "foundation/build_info.h"
#include "foundation/crypted_password.h"
#include "foundation/fnv1a_256.h"

namespace
{

std::string
encrypt (const std::string &password, const std::string &version,
         uint64_t seed)
{
  unsigned char salt[16];
  make_password_salt (seed, salt);
  std::string text;
  EXPECT_TRUE (encrypt_password_with_salt (password, version, salt, text).ok ());
  return text;
}

// Texts made with the built-in key and register.
struct known_text
{
  const char *password;
  const char *version;
  uint64_t seed;
  const char *text;
};
const known_text known_texts[] = {
  { "secret", "v22.1-976-gab72bbd0dcd", 1,
    "JHYyMi4xLTk3Ni1nYWI3MmJiZDBkY2QkrKbQ1pcG0Qu+Osx5AyjQ0lVQZB6evw==" },
  { "", "v1.0", 2, "JHYxLjAkiHNvxe0e4N1iEnkC0Gwr3g==" },
  { "p\xC3\xA4ssw\xC3\xB6rd", "", 3,
    "JCRvcBiUt5PkPivmodxf7+i3+wNgLU9qvRyX5g==" },
};

} // namespace

TEST (crypted_password, salt_from_seed_has_no_zero_byte)
{
  unsigned char salt[16];
  make_password_salt (1, salt);
  EXPECT_EQ (hex_text (salt, 16), "686f68bb5fbd45224efa18235092eb22");
  // The generator's first output for this seed holds a zero byte.
  make_password_salt (19, salt);
  EXPECT_EQ (hex_text (salt, 16), "8e4404abdaa701bcec12945718ec0b8e");
}

TEST (crypted_password, known_texts_encrypt_and_decrypt)
{
  for (const known_text &k : known_texts)
    {
      std::string text = encrypt (k.password, k.version, k.seed);
      EXPECT_EQ (text, k.text) << k.password;
      orvn_error_t status;
      std::string password = "old";
      decrypt_password (status, text, password);
      EXPECT_TRUE (status.ok ()) << k.password;
      EXPECT_EQ (status.message, "");
      EXPECT_EQ (password, k.password);
    }
}

TEST (crypted_password, decrypt_accepts_the_tolerated_wrappings)
{
  const std::string bare = known_texts[0].text;
  for (const std::string &text :
       { "+ " + bare, bare + "\r\n", bare + std::string ("\0junk", 5) })
    {
      orvn_error_t status;
      std::string password;
      decrypt_password (status, text, password);
      EXPECT_TRUE (status.ok ()) << text;
      EXPECT_EQ (password, "secret") << text;
    }
}

TEST (crypted_password, corrupted_texts_fail_without_echoing_them)
{
  const char *base64_error = "Base64 decoding error\n";
  const char *format_error = "Error in crypted password format\n";
  const std::pair<std::string, const char *> cases[] = {
    { "", base64_error },
    { "JHYxJGFiY2Rl!", base64_error },
    { std::string (known_texts[0].text).substr (1), base64_error },
    { "JHYxIG5vIHNlY29uZA==", format_error },         // "$v1 no second"
    { "eCR2MSQwMTIzNDU2Nzg5YWJjZGVmZ2g=", format_error }, // no leading "$"
    { "JHYxJGFiY2Rl", format_error },                 // 5 cipher bytes
    // Made with another key: a NUL within the first 16 plain bytes.
    { "JHYxJNw9faJtL9Uo+69Nc6Q27uv1UGELWNQ=", format_error },
  };
  for (const auto &[text, message] : cases)
    {
      orvn_error_t status;
      std::string password = "unchanged";
      decrypt_password (status, text, password);
      EXPECT_FALSE (status.ok ()) << text;
      EXPECT_EQ (status.flag2, 0);
      EXPECT_EQ (status.message, message) << text;
      EXPECT_EQ (password, "unchanged");
    }
}

TEST (crypted_password, another_key_can_give_a_wrong_password)
{
  // Made with another key; the decrypted salt happens to hold no NUL.
  orvn_error_t status;
  std::string password;
  decrypt_password (status, "JHYxJHZnG8upTA8zmfUTT+o7uPWTKfHo2aA=", password);
  EXPECT_TRUE (status.ok ());
  EXPECT_NE (password, "secret");
}

TEST (crypted_password, version_text_does_not_take_part)
{
  for (const char *version : { "", "v1", "any text at all" })
    {
      std::string text = encrypt ("pw", version, 7);
      orvn_error_t status;
      std::string password;
      decrypt_password (status, text, password);
      EXPECT_TRUE (status.ok ()) << version;
      EXPECT_EQ (password, "pw");
    }
}

TEST (crypted_password, worker_salts_every_text_and_carries_the_version)
{
  std::string first;
  std::string second;
  encrypt_password_worker ("same password", first);
  encrypt_password_worker ("same password", second);
  EXPECT_NE (first, second);
  // The version text, then the cipher text of 16 salt bytes and the password.
  std::string expected_prefix
      = std::string ("$") + get_build_info ().short_version + "$";
  std::vector<unsigned char> decoded (first.size () + 1);
  int count = base64_decode (decoded.data (), first.c_str (), decoded.size ());
  ASSERT_EQ (count, static_cast<int> (expected_prefix.size () + 16 + 13));
  EXPECT_EQ (std::string (decoded.begin (), decoded.begin () + expected_prefix.size ()),
             expected_prefix);
  for (const std::string &text : { first, second })
    {
      orvn_error_t status;
      std::string password;
      decrypt_password (status, text, password);
      EXPECT_TRUE (status.ok ());
      EXPECT_EQ (password, "same password");
    }
}

// The settings are read once per process: each case runs in a child of its
// own. A key or register set too short decrypts nothing (never with the
// built-in text instead) and says which setting, not its value.
TEST (crypted_password, a_cipher_setting_set_too_short_decrypts_nothing)
{
  GTEST_FLAG_SET (death_test_style, "threadsafe");
  // Nothing in the child may read the settings before the variable is set.
  const std::string made_with_the_built_in_texts = known_texts[0].text;
  for (const char *variable : { "ORVAPI_PASSWORD_CIPHER_KEY", "ORVAPI_PASSWORD_CIPHER_REGISTER" })
    EXPECT_EXIT (
        {
          setenv (variable, "Short", 1);
          orvn_error_t status;
          std::string password = "unchanged";
          decrypt_password (status, made_with_the_built_in_texts, password);
          std::fprintf (stderr, "%s\n", status.message.c_str ());
          const bool told
              = status.message.rfind (std::string ("Cannot decrypt the password: ") + variable, 0) == 0
                && status.message.find ("Short") == std::string::npos;
          std::exit (!status.ok () && told && password == "unchanged" ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "bytes the password cipher's");
}
