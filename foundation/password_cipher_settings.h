#pragma once

#include <cstddef>
#include <string>

// Where the password cipher's key and initial feedback register come from.
// Each is a text setting read once, on first use, from an environment
// variable; when the variable is unset, empty or too short, the built-in
// text is used, so crypted-password texts stay readable by peers that use
// the built-in texts. The key uses the first 16 characters of its text, the
// register the first 8 (their character codes). The texts are secrets:
// never log or show them. Thread-safe.

inline constexpr const char *password_key_variable
    = "ORVAPI_PASSWORD_CIPHER_KEY";
inline constexpr const char *password_register_variable
    = "ORVAPI_PASSWORD_CIPHER_REGISTER";
inline constexpr const char *default_password_key_text
    = "6A3E91B07C45E2D8F613";
inline constexpr const char *default_password_register_text
    = "84B2E6079D1A3C5F7E28";
inline constexpr size_t password_key_characters = 16;
inline constexpr size_t password_register_characters = 8;

// The settings, read on the first call and fixed afterwards.
const std::string &password_key_text ();
const std::string &password_register_text ();

// Reads one setting now: the variable's value when it holds at least
// `needed` characters, otherwise `fallback`. Ignored in set-user-id
// programs, where the environment is not to be trusted.
std::string read_password_cipher_setting (const char *variable,
                                          const char *fallback,
                                          size_t needed);
