#include "foundation/password_cipher_settings.h"

#include <cstdlib>
#include <cstring>

std::string
read_password_cipher_setting (const char *variable, const char *fallback,
                              size_t needed)
{
  const char *value = secure_getenv (variable);
  if (value != nullptr && std::strlen (value) >= needed)
    return value;
  return fallback;
}

const std::string &
password_key_text ()
{
  static const std::string text = read_password_cipher_setting (
      password_key_variable, default_password_key_text,
      password_key_characters);
  return text;
}

const std::string &
password_register_text ()
{
  static const std::string text = read_password_cipher_setting (
      password_register_variable, default_password_register_text,
      password_register_characters);
  return text;
}
