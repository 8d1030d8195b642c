/*
 * Implements orvn_string over one new[] buffer that is never null. Every constructor and copy goes
 * through duplicate_c_string_or_empty, and moves swap buffers rather than copy them.
 */
#include "foundation/orvn_string.h"

#include <cstring>
#include <utility>

#include "foundation/owned_c_string.h"

orvn_string::orvn_string (const char *text)
  : buffer (duplicate_c_string_or_empty (text))
{
}

orvn_string::orvn_string (const orvn_string &other)
  : buffer (duplicate_c_string_or_empty (other.buffer))
{
}

// Starts from a fresh empty buffer and swaps, so the moved-from string still holds a valid empty
// text.
orvn_string::orvn_string (orvn_string &&other) noexcept
  : buffer (duplicate_c_string_or_empty (nullptr))
{
  std::swap (buffer, other.buffer);
}

orvn_string &orvn_string::operator= (const orvn_string &other)
{
  // The copy is made before the old buffer is freed, so assigning a string to itself still reads
  // live memory.
  char *copy = duplicate_c_string_or_empty (other.buffer);
  delete[] buffer;
  buffer = copy;
  return *this;
}

orvn_string &orvn_string::operator= (orvn_string &&other) noexcept
{
  std::swap (buffer, other.buffer);
  return *this;
}

orvn_string::~orvn_string ()
{
  delete[] buffer;
}

size_t orvn_string::length () const
{
  // Walks the buffer on each call; a NUL inside the text ends the count.
  return std::strlen (buffer);
}

bool operator== (const orvn_string &a, const orvn_string &b)
{
  return std::strcmp (a.buffer, b.buffer) == 0;
}
