/*
 * Checks a formatter that writes into a fixed buffer given by the caller. Its %s, %p, %d and %%
 * conversions are compared with snprintf and to_string. It also checks unknown conversions,
 * missing arguments and truncation when the buffer runs out.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "foundation/signal_safe_text.h"

namespace
{

// Formats into a 256-byte stack buffer and also checks that size() agrees with the length of the
// terminated string.
template <class... A>
std::string formatted (const char *pattern, const A &...arguments)
{
  char buffer[256];
  signal_safe_text text (buffer, sizeof buffer);
  text.format (pattern, arguments...);
  EXPECT_EQ (text.size (), std::char_traits<char>::length (text.c_str ()));
  return text.c_str ();
}

// The expected %p text comes from the C library, so the comparison holds whatever form the
// platform prints pointers in.
std::string printed_pointer (const void *pointer)
{
  char buffer[64];
  std::snprintf (buffer, sizeof buffer, "%p", pointer);
  return buffer;
}

}

TEST (signal_safe_text, formats_like_printf_for_its_conversions)
{
  const void *address = reinterpret_cast<const void *> (0x7ffd1234abcdULL);
  EXPECT_EQ (formatted ("Details: %s (%p).\n", "write error", address),
             "Details: write error (" + printed_pointer (address) + ").\n");
  EXPECT_EQ (formatted ("%p", static_cast<const void *> (nullptr)), printed_pointer (nullptr));
  EXPECT_EQ (formatted ("Error code: %d\n", 256), "Error code: 256\n");
  // The most negative int and long long values must come out in full.
  EXPECT_EQ (formatted ("%d %d %d", 0, -1, INT_MIN), "0 -1 -2147483648");
  EXPECT_EQ (formatted ("%d", LLONG_MIN), std::to_string (LLONG_MIN));
  EXPECT_EQ (formatted ("%s|%s", "", static_cast<const char *> (nullptr)), "|(null)");
  EXPECT_EQ (formatted ("100%% %s", "sure"), "100% sure");
}

TEST (signal_safe_text, odd_patterns_never_read_a_missing_argument)
{
  // Conversions it does not know are copied and take no argument; one
  // without an argument left writes nothing; each argument is written as
  // what it is, whatever the conversion says.
  EXPECT_EQ (formatted ("%x %s", "a"), "%x a");
  EXPECT_EQ (formatted ("%s and %s", "one"), "one and ");
  EXPECT_EQ (formatted ("%d", "text"), "text");
  EXPECT_EQ (formatted ("trailing %"), "trailing %");
  EXPECT_EQ (formatted (nullptr), "");
}

TEST (signal_safe_text, cuts_what_does_not_fit)
{
  // An 8-byte buffer holds seven characters plus the terminator. Five letters leave room for only
  // 12 of 12345, and the pointer adds nothing.
  char buffer[8];
  signal_safe_text text (buffer, sizeof buffer);
  text.append ("abcde");
  text.append_decimal (12345);
  EXPECT_STREQ (text.c_str (), "abcde12");
  EXPECT_EQ (text.size (), 7u);
  text.append_pointer (buffer);
  EXPECT_STREQ (text.c_str (), "abcde12");

  // A one-byte buffer has room only for the terminator, so any format gives an empty string.
  char one[1];
  signal_safe_text empty (one, sizeof one);
  empty.format ("%s", "anything");
  EXPECT_STREQ (empty.c_str (), "");
}
