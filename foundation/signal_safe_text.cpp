/*
 * Builds text in a caller's array without allocating. Each append stops one byte short of capacity
 * to keep the NUL, and numbers and pointers are converted digit by digit. format_list fills
 * conversions from a typed argument list, and raw write calls send the result to standard error.
 */
#include "foundation/signal_safe_text.h"

#include <unistd.h>

#include <cerrno>

signal_safe_text::signal_safe_text (char *buffer_, std::size_t capacity_)
  : buffer (buffer_), capacity (capacity_)
{
  // Terminating at once makes the empty text valid; a capacity of at least 1 makes this write fit.
  buffer[0] = '\0';
}

void signal_safe_text::append_char (char c)
{
  // One byte is kept for the NUL: capacity 4 holds at most 3 characters, and later ones are
  // dropped.
  if (length + 1 >= capacity)
    return;
  buffer[length++] = c;
  buffer[length] = '\0';
}

void signal_safe_text::append (std::string_view text)
{
  for (char c : text)
    {
      if (length + 1 >= capacity)
        return;
      append_char (c);
    }
}

void signal_safe_text::append (const char *text)
{
  append (std::string_view (text ? text : "(null)"));
}

void signal_safe_text::append_decimal (long long number)
{
  // Digits of the magnitude, lowest first; unsigned so that the most
  // negative number has one too.
  unsigned long long magnitude = number < 0 ? 0ull - static_cast<unsigned long long> (number)
                                            : static_cast<unsigned long long> (number);
  // Twenty digits fit the largest unsigned long long. The do-while writes "0" for zero, and -305
  // stores 5,0,3 and then appends "-305".
  char digits[20];
  std::size_t count = 0;
  do
    {
      digits[count++] = static_cast<char> ('0' + magnitude % 10);
      magnitude /= 10;
    }
  while (magnitude != 0);
  if (number < 0)
    append_char ('-');
  while (count > 0)
    append_char (digits[--count]);
}

void signal_safe_text::append_pointer (const void *pointer)
{
  if (!pointer)
    {
      append ("(nil)");
      return;
    }
  static constexpr char hex[] = "0123456789abcdef";
  auto value = reinterpret_cast<std::uintptr_t> (pointer);
  // Two hex digits per byte cover the widest pointer value.
  char digits[2 * sizeof value];
  std::size_t count = 0;
  while (value != 0)
    {
      digits[count++] = hex[value & 0xF];
      value >>= 4;
    }
  append ("0x");
  while (count > 0)
    append_char (digits[--count]);
}

void signal_safe_text::format_list (const char *pattern, const argument *list, std::size_t count)
{
  std::size_t next = 0;
  for (const char *at = pattern; at && *at; ++at)
    {
      // A "%" followed by any other character, or ending the pattern, is copied literally.
      if (*at != '%' || (at[1] != 's' && at[1] != 'd' && at[1] != 'p' && at[1] != '%'))
        {
          append_char (*at);
          continue;
        }
      const char conversion = *++at;
      if (conversion == '%')
        {
          append_char ('%');
          continue;
        }
      // A conversion with no argument left is consumed and writes nothing.
      if (next >= count)
        continue;
      const argument &value = list[next++];
      switch (value.what)
        {
        case argument::kind::text:
          append (value.text);
          break;
        case argument::kind::number:
          append_decimal (value.number);
          break;
        case argument::kind::pointer:
          append_pointer (value.pointer);
          break;
        }
    }
}

void write_to_standard_error (const char *bytes, std::size_t count)
{
  while (count > 0)
    {
      const ssize_t written = write (STDERR_FILENO, bytes, count);
      if (written < 0)
        {
          if (errno == EINTR)
            continue;
          return;
        }
      // A short write moves past the bytes written and tries again with the rest.
      bytes += written;
      count -= static_cast<std::size_t> (written);
    }
}

void write_to_standard_error (const signal_safe_text &text)
{
  write_to_standard_error (text.c_str (), text.size ());
}
