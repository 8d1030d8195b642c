#pragma once

#include <cstddef>
#include <string>

// Where the password cipher's key and initial feedback register come from.
// Each is a text setting read once, on first use, from an environment
// variable. When the variable is unset or empty, the built-in text is used,
// so crypted-password texts stay readable by peers that use the built-in
// texts. A variable set to a text too short to use is never replaced by
// the built-in text: the setting then has no text, and whatever needs the
// cipher fails, saying which variable and how many bytes it needs.
// Lengths are counted in bytes, not characters: the key uses the first 16
// bytes of its text, the register the first 8, and the bytes after them
// change nothing. The texts are secrets: never log or show them, nor their
// lengths. Thread-safe.

inline constexpr const char *password_key_variable
    = "ORVAPI_PASSWORD_CIPHER_KEY";
inline constexpr const char *password_register_variable
    = "ORVAPI_PASSWORD_CIPHER_REGISTER";
inline constexpr const char *default_password_key_text
    = "6A3E91B07C45E2D8F613";
inline constexpr const char *default_password_register_text
    = "84B2E6079D1A3C5F7E28";
inline constexpr size_t password_key_bytes = 16;
inline constexpr size_t password_register_bytes = 8;

// One text of the cipher as its setting gives it.
struct password_cipher_text_t
{
  // The text to use; empty when the setting cannot be used.
  std::string text;
  // Empty, or why the setting cannot be used: it names the variable and
  // the number of bytes needed, never the value.
  std::string problem;
};

// The settings, read on the first call and fixed afterwards.
const password_cipher_text_t &password_key_setting ();
const password_cipher_text_t &password_register_setting ();

// Reads one setting now: the variable's value when it holds at least
// `needed` bytes, `fallback` when it is unset or empty, else no text
// and the problem. `what` names the text in the problem ("key").
// Ignored in set-user-id programs, where the environment is not to be
// trusted.
password_cipher_text_t read_password_cipher_setting (const char *variable,
                                                     const char *fallback,
                                                     size_t needed,
                                                     const char *what);
