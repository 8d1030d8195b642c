/*
 * Owns a heap copy of its text, which delete[] frees and copy_string replaces.
 */
#include "orvapi/Orvapi_string.h"

#include "foundation/owned_c_string.h"

Orvapi_string::Orvapi_string (const char *text)
  : buffer (duplicate_c_string_or_empty (text))
{
}

Orvapi_string::Orvapi_string (const Orvapi_string &other)
  : buffer (duplicate_c_string_or_empty (other.buffer))
{
}

Orvapi_string &Orvapi_string::operator= (const Orvapi_string &other)
{
  copy_string (other.buffer);
  return *this;
}

Orvapi_string::~Orvapi_string ()
{
  delete[] buffer;
  buffer = nullptr;
}

char *Orvapi_string::c_str ()
{
  return buffer;
}

const char *Orvapi_string::c_str () const
{
  return buffer;
}

void Orvapi_string::copy_string (const char *text)
{
  // The copy is made before the old buffer is freed, so assigning a string to itself still reads
  // live text.
  char *copy = duplicate_c_string_or_empty (text);
  delete[] buffer;
  buffer = copy;
}
