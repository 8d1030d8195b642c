/*
 * Implements the header's string helpers as free functions without shared state. or_empty turns a
 * null C text into "" before any byte is read, and fold_ascii, which folds only a to z, serves
 * both the case-insensitive comparisons and to_upper_in_place.
 */
#include "foundation/string_utils.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace
{

// Returning signed char makes bytes of 128 and above compare as negative values, e.g. 0xE9 gives
// -23 and sorts before 'A' (65).
signed char fold_ascii (char c)
{
  if (c >= 'a' && c <= 'z')
    return static_cast<signed char> (c - 'a' + 'A');
  return static_cast<signed char> (c);
}

const char *or_empty (const char *text)
{
  return text ? text : "";
}

}

std::string string_vprintf (const char *format, va_list arguments)
{
  if (!format)
    return std::string ();
  va_list measuring;
  va_copy (measuring, arguments);
  // This pass only measures; it consumes a copy because a va_list can be walked only once.
  int length = std::vsnprintf (nullptr, 0, format, measuring);
  va_end (measuring);
  if (length <= 0)
    return std::string ();
  std::string text (static_cast<size_t> (length), '\0');
  // size()+1 lets vsnprintf write its terminating NUL into the string's own terminator slot.
  std::vsnprintf (text.data (), text.size () + 1, format, arguments);
  return text;
}

std::string string_printf (const char *format, ...)
{
  va_list arguments;
  va_start (arguments, format);
  std::string text = string_vprintf (format, arguments);
  va_end (arguments);
  return text;
}

std::string make_string (const char *text)
{
  return std::string (or_empty (text));
}

int compare_no_case_n (const char *a, const char *b, size_t n)
{
  a = or_empty (a);
  b = or_empty (b);
  for (size_t i = 0; i < n; ++i)
    {
      signed char ca = fold_ascii (a[i]);
      signed char cb = fold_ascii (b[i]);
      if (ca != cb)
        return ca < cb ? -1 : 1;
      // Equal NULs mean both texts ended together, so reading stops inside both strings.
      if (ca == 0)
        return 0;
    }
  return 0;
}

int compare_no_case (const char *a, const char *b)
{
  // The largest size_t acts as no limit; the loop still ends at the first difference or shared
  // NUL.
  return compare_no_case_n (a, b, static_cast<size_t> (-1));
}

bool ends_with (const char *text, const char *suffix, bool case_sensitive)
{
  text = or_empty (text);
  suffix = or_empty (suffix);
  size_t text_length = std::strlen (text);
  size_t suffix_length = std::strlen (suffix);
  if (suffix_length > text_length)
    return false;
  const char *tail = text + text_length - suffix_length;
  if (case_sensitive)
    return std::memcmp (tail, suffix, suffix_length) == 0;
  return compare_no_case_n (tail, suffix, suffix_length) == 0;
}

void to_upper_in_place (std::string &text)
{
  for (char &c : text)
    c = static_cast<char> (fold_ascii (c));
}

std::string to_upper_copy (std::string text)
{
  for (char &c : text)
    c = static_cast<char> (std::toupper (static_cast<unsigned char> (c)));
  return text;
}

std::string replace_all (std::string text, const std::string &pattern,
                         const std::string &replacement)
{
  if (pattern.empty ())
    return text;
  size_t position = 0;
  while ((position = text.find (pattern, position)) != std::string::npos)
    {
      text.replace (position, pattern.size (), replacement);
      // Resuming after the inserted text keeps it from matching again, e.g. replacing "a" by "aa"
      // in "a" gives "aa" and stops.
      position += replacement.size ();
    }
  return text;
}

void split_text (const std::string &text, char separator,
                 std::vector<std::string> &out)
{
  const char *start = text.c_str ();
  for (;;)
    {
      const char *end = start;
      while (*end && *end != separator)
        ++end;
      out.emplace_back (start, end);
      // A trailing separator yields a final empty piece, and "" yields one empty piece.
      if (*end == '\0')
        return;
      start = end + 1;
    }
}

std::string join_strings (const std::vector<std::string> &items, char separator)
{
  std::string joined;
  for (size_t i = 0; i < items.size (); ++i)
    {
      if (i > 0)
        joined += separator;
      joined += items[i];
    }
  return joined;
}
