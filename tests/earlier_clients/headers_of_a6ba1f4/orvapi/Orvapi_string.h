#pragma once

#include "orvapi/Orvapi_export.h"

// An owned NUL-terminated byte string. Never holds null: a null source gives
// the empty text. Copies are deep. Not thread-safe; a value type.
class ORVAPI_EXPORT Orvapi_string
{
public:
  Orvapi_string (const char *text = nullptr);
  Orvapi_string (const Orvapi_string &other);
  Orvapi_string &operator= (const Orvapi_string &other);
  ~Orvapi_string ();

  char *c_str ();
  const char *c_str () const;

private:
  void copy_string (const char *text);

  char *buffer;
};
