#pragma once

#include <cstdint>
#include <string>

#include "foundation/error_record.h"

// Crypted-password texts: Base64 of "$", a version text, "$" and the cipher
// text of 16 salt bytes followed by the password (password_cipher in 8-bit
// cipher feedback, key and register from password_cipher_settings.h).
//
// Passwords and crypted-password texts are secrets: these functions never
// put either into a status message, and wipe their own plain-text buffers
// before returning. Thread-safe (no shared state).

inline constexpr size_t password_salt_bytes = 16;

// The salt for a generator seed: two outputs of MT19937-64 seeded with
// `seed`, each laid out least significant byte first, zero bytes made 1.
void make_password_salt (uint64_t seed, unsigned char salt[16]);

// The crypted-password text of `password` with the given salt and version
// text (which must not hold "$"), written into `crypted_text`. Fails only
// while a cipher setting cannot be used (password_cipher_settings.h): the
// status then holds "Cannot crypt the password: " and the setting's
// problem, and `crypted_text` is left unchanged.
orvn_error_t encrypt_password_with_salt (const std::string &password,
                                         const std::string &version_text,
                                         const unsigned char salt[16],
                                         std::string &crypted_text);

// The crypted-password text of `password` with the library's build version
// and a fresh salt (the generator is seeded from the system's random
// source). Two calls give different texts. Fails as the one above.
orvn_error_t encrypt_password_worker (const std::string &password,
                                      std::string &crypted_text);

// Recovers the password from the text up to its first NUL. On failure the
// status holds "Cannot decrypt the password: " and the problem of a cipher
// setting that cannot be used, "Base64 decoding error\n" or "Error in
// crypted password format\n", and `password` is left unchanged.
void decrypt_password (orvn_error_t &status, const std::string &crypted_text,
                       std::string &password);
