/*
 * Reads the cipher's key and register texts from the environment once each. This runs in
 * function-local statics, which C++ initialises once even when first calls run concurrently. Each
 * setting ends as the variable's value, the built-in fallback, or a problem text that gives byte
 * counts but never the value.
 */
#include "foundation/password_cipher_settings.h"

#include <cstdlib>
#include <cstring>

password_cipher_text_t
read_password_cipher_setting (const char *variable, const char *fallback,
                              size_t needed, const char *what)
{
  const char *value = secure_getenv (variable);
  // An empty value counts as unset, so exporting the variable empty selects the built-in text.
  if (value == nullptr || *value == '\0')
    return password_cipher_text_t {fallback, {}};
  // Only the length is checked; the whole value is kept.
  if (std::strlen (value) >= needed)
    return password_cipher_text_t {value, {}};
  return password_cipher_text_t {
    {},
    std::string (variable) + " is set to fewer than the "
        + std::to_string (needed) + " bytes the password cipher's " + what
        + " needs (it uses the first " + std::to_string (needed)
        + "); set it to at least " + std::to_string (needed)
        + " bytes, or unset it for the built-in " + what};
}

const password_cipher_text_t &
password_key_setting ()
{
  // Initialised on the first call only; later changes to the environment are not seen.
  static const password_cipher_text_t setting = read_password_cipher_setting (
      password_key_variable, default_password_key_text,
      password_key_bytes, "key");
  return setting;
}

const password_cipher_text_t &
password_register_setting ()
{
  static const password_cipher_text_t setting = read_password_cipher_setting (
      password_register_variable, default_password_register_text,
      password_register_bytes, "register");
  return setting;
}
