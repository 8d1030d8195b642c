/*
 * Array-new text copies that include the terminating NUL. replace_c_string copies before freeing,
 * so a slot may be given the very text it holds.
 */
#include "foundation/owned_c_string.h"

#include <cstring>

char *duplicate_c_string (const char *text)
{
  if (!text)
    return nullptr;
  const size_t size = std::strlen (text) + 1;
  char *copy = new char[size];
  std::memcpy (copy, text, size);
  return copy;
}

int replace_c_string (char **slot, const char *text)
{
  char *copy = duplicate_c_string (text);
  delete[] *slot;
  *slot = copy;
  return 0;
}

char *duplicate_c_string_or_empty (const char *text)
{
  return duplicate_c_string (text ? text : "");
}
