#pragma once

#include <cstddef>

// The library's owned byte string (string fields of events and typed
// variables). Never holds null: a null source gives the empty text.
// Copies are deep. A value type; not thread-safe.
class orvn_string
{
public:
  orvn_string (const char *text = nullptr);
  orvn_string (const orvn_string &other);
  orvn_string (orvn_string &&other) noexcept;
  orvn_string &operator= (const orvn_string &other);
  orvn_string &operator= (orvn_string &&other) noexcept;
  ~orvn_string ();

  const char *c_str () const { return buffer; }
  char *c_str () { return buffer; }
  // Bytes before the NUL.
  size_t length () const;

  friend bool operator== (const orvn_string &a, const orvn_string &b);

private:
  char *buffer;
};
