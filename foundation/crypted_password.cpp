/*
 * Builds and reads crypted-password texts. Encryption writes "$", the version text and "$" into a
 * wiped buffer, appends the salt and the password, enciphers only the part after the prefix and
 * Base64-encodes the whole buffer. Decryption decodes the text, finds the second "$", deciphers
 * the rest and keeps what follows the salt up to the first NUL. Both check the cipher settings
 * before make_cipher is called.
 */
#include "foundation/crypted_password.h"

#include <cstring>
#include <vector>

#include <string.h>

#include "foundation/base64.h"
#include "foundation/build_info.h"
#include "foundation/mt19937_64.h"
#include "foundation/password_cipher.h"
#include "foundation/password_cipher_settings.h"
#include "foundation/platform/random_bytes.h"

namespace
{

// A byte buffer that is wiped before its memory is released. Sized once;
// never grows, so no copy of its content is left behind.
class wiped_buffer
{
public:
  explicit wiped_buffer (size_t size) : bytes (size, 0) {}
  wiped_buffer (const wiped_buffer &) = delete;
  wiped_buffer &operator= (const wiped_buffer &) = delete;
  // explicit_bzero is used so the compiler does not drop the wipe as a dead store before the
  // vector frees its memory.
  ~wiped_buffer () { explicit_bzero (bytes.data (), bytes.size ()); }

  unsigned char *data () { return bytes.data (); }
  size_t size () const { return bytes.size (); }

private:
  std::vector<unsigned char> bytes;
};

// Success when both cipher settings can be used; else the failure of
// `doing`, naming the setting.
orvn_error_t
cipher_settings_status (const char *doing)
{
  // The key setting is checked before the register setting, so when both have problems only the
  // key's problem is reported.
  for (const password_cipher_text_t *setting :
       {&password_key_setting (), &password_register_setting ()})
    if (!setting->problem.empty ())
      return orvn_error_t (std::string (doing) + ": " + setting->problem);
  return orvn_error_t ();
}

// Only once cipher_settings_status has given success.
password_cipher
make_cipher ()
{
  return password_cipher (password_key_setting ().text.c_str (),
                          password_register_setting ().text.c_str ());
}

orvn_error_t
format_error ()
{
  return orvn_error_t ("Error in crypted password format\n");
}

} // namespace

void
make_password_salt (uint64_t seed, unsigned char salt[16])
{
  mt19937_64_state generator;
  mt19937_64_seed (generator, seed);
  for (int half = 0; half < 2; ++half)
    {
      uint64_t value = mt19937_64_next (generator);
      for (int i = 0; i < 8; ++i, value >>= 8)
        {
          auto byte = static_cast<unsigned char> (value & 0xFF);
          // Zero bytes become 1 so the deciphered salt holds no NUL. decrypt_password measures the
          // plain text with strnlen and would otherwise stop inside the salt and report a format
          // error. Example: an output whose low bytes are FF then 00 gives salt bytes FF then 01.
          salt[half * 8 + i] = byte == 0 ? 1 : byte;
        }
    }
}

orvn_error_t
encrypt_password_with_salt (const std::string &password,
                            const std::string &version_text,
                            const unsigned char salt[16],
                            std::string &crypted_text)
{
  orvn_error_t usable = cipher_settings_status ("Cannot crypt the password");
  if (!usable.ok ())
    return usable;
  // Two "$" bytes surround the version text. For version "4.2" the prefix is 5 bytes, and the
  // enciphered part starts at offset 5.
  size_t prefix = 1 + version_text.size () + 1;
  wiped_buffer joined (prefix + password_salt_bytes + password.size ());
  unsigned char *out = joined.data ();
  out[0] = '$';
  std::memcpy (out + 1, version_text.data (), version_text.size ());
  out[prefix - 1] = '$';
  unsigned char *plain = out + prefix;
  std::memcpy (plain, salt, password_salt_bytes);
  std::memcpy (plain + password_salt_bytes, password.data (), password.size ());

  password_cipher cipher = make_cipher ();
  // Only the salt and the password are enciphered, so the prefix stays readable after Base64
  // decoding.
  password_cipher_cfb_encrypt (cipher, plain,
                               password_salt_bytes + password.size ());
  password_cipher_wipe (cipher);

  // Sized one byte past the encoded length, then trimmed to the count base64_encode returns.
  std::string text (base64_encoded_length (joined.size ()) + 1, '\0');
  size_t length = base64_encode (text.data (), joined.data (), joined.size ());
  text.resize (length);
  crypted_text = std::move (text);
  return usable;
}

orvn_error_t
encrypt_password_worker (const std::string &password,
                         std::string &crypted_text)
{
  uint64_t seed = 0;
  fill_random_bytes (&seed, sizeof seed);
  unsigned char salt[password_salt_bytes];
  make_password_salt (seed, salt);
  // The seed alone determines the salt, so the seed is wiped as soon as the salt is made.
  explicit_bzero (&seed, sizeof seed);
  orvn_error_t status = encrypt_password_with_salt (
      password, get_build_info ().short_version, salt, crypted_text);
  explicit_bzero (salt, sizeof salt);
  return status;
}

void
decrypt_password (orvn_error_t &status, const std::string &crypted_text,
                  std::string &password)
{
  orvn_error_t usable = cipher_settings_status ("Cannot decrypt the password");
  if (!usable.ok ())
    {
      status = std::move (usable);
      return;
    }
  const char *text = crypted_text.c_str ();
  wiped_buffer decoded (std::strlen (text) + 1);
  int count = base64_decode (decoded.data (), text, decoded.size ());
  if (count < 0)
    {
      status = orvn_error_t ("Base64 decoding error\n");
      return;
    }
  auto length = static_cast<size_t> (count);
  unsigned char *bytes = decoded.data ();
  // The text must start with "$" and hold a second one. The search begins after the first "$", so
  // a text of "$" alone (length 1) is rejected.
  const void *second = length > 1 && bytes[0] == '$'
                           ? std::memchr (bytes + 1, '$', length - 1)
                           : nullptr;
  if (second == nullptr)
    {
      status = format_error ();
      return;
    }
  // This is the offset just past the second "$". For "$4.2$..." the second "$" is at index 4, so
  // deciphering starts at 5.
  size_t start = static_cast<size_t> (
      static_cast<const unsigned char *> (second) - bytes + 1);
  unsigned char *plain = bytes + start;
  size_t plain_length = length - start;

  password_cipher cipher = make_cipher ();
  password_cipher_cfb_decrypt (cipher, plain, plain_length);
  password_cipher_wipe (cipher);

  // The buffer is one byte longer than any decoded text, so a NUL follows.
  size_t text_length = strnlen (reinterpret_cast<const char *> (plain),
                                plain_length);
  // Fewer bytes before the first NUL than the salt holds means no complete salt. A plain part
  // shorter than 16 bytes fails here too.
  if (text_length < password_salt_bytes)
    {
      status = format_error ();
      return;
    }
  password.assign (reinterpret_cast<const char *> (plain) + password_salt_bytes,
                   text_length - password_salt_bytes);
  status = orvn_error_t ();
}
