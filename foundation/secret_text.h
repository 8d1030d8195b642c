#pragma once

#include <string>

// Secrets (passwords, crypted-password texts) kept in std::string: wipe
// them before their memory goes back to the allocator.

// Overwrites every byte of the text's buffer (its capacity, not only its
// length) with zeros and leaves the text empty. The compiler may not drop
// the writes. Not thread-safe for the one text.
void wipe_text (std::string &text);

// Assigns `source` to `target`, first wiping what target held, so that no
// copy of the old secret is left in memory freed by the assignment.
void assign_secret (std::string &target, const std::string &source);

// A text that wipes itself when destroyed or overwritten. A value type for
// local copies of secrets.
class secret_text_t
{
public:
  secret_text_t () = default;
  explicit secret_text_t (std::string text) : value (std::move (text)) {}
  secret_text_t (const secret_text_t &) = delete;
  secret_text_t &operator= (const secret_text_t &) = delete;
  ~secret_text_t () { wipe_text (value); }

  std::string &text () { return value; }
  const std::string &text () const { return value; }

private:
  std::string value;
};
