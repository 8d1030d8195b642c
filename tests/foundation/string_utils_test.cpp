/*
 * Table-driven checks of the string helpers: printf-style formatting into a std::string and
 * case-insensitive comparison with and without a length bound. They also cover suffix tests, ASCII
 * upper-casing, replace-all, splitting and joining.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/string_utils.h"

TEST (string_printf, formats_and_gives_empty_for_nothing)
{
  EXPECT_EQ (string_printf ("%d", 7), "7");
  EXPECT_EQ (string_printf ("%s", ""), "");
  // %05.1f rounds 2.25 to 2.2 and zero-pads it to five characters, giving 002.2.
  EXPECT_EQ (string_printf ("%s-%05.1f", "x", 2.25), "x-002.2");
  std::string long_text (5000, 'q');
  // A 5000-character argument checks a result far longer than its format.
  EXPECT_EQ (string_printf ("<%s>", long_text.c_str ()), "<" + long_text + ">");
  EXPECT_EQ (make_string (nullptr), "");
  EXPECT_EQ (make_string ("ab"), "ab");
}

struct compare_case
{
  const char *a;
  const char *b;
  int expected;
};

TEST (compare_no_case, table)
{
  // Each case is also checked reversed with the sign flipped, and a null text compares equal to an
  // empty one.
  const compare_case cases[] = {
    {"abc", "ABD", -1},
    {"ab", "AB", 0},
    {"ab", "a", 1},
    {"a", "ab", -1},
    {"", "", 0},
    {"\x80", "A", -1},  // bytes of 128 and above sort before ASCII
    {"A", "\xff", 1},
    {"a\x80", "a", -1}, // even before the end of the shorter text
    {"[", "a", 1},      // "a" folds to "A" (65), below "[" (91)
    {nullptr, "", 0},
  };
  for (const compare_case &c : cases)
    {
      EXPECT_EQ (compare_no_case (c.a, c.b), c.expected)
        << (c.a ? c.a : "(null)") << " vs " << c.b;
      EXPECT_EQ (compare_no_case (c.b, c.a), -c.expected)
        << c.b << " vs " << (c.a ? c.a : "(null)");
    }
}

TEST (compare_no_case_n, stops_after_n_bytes)
{
  // Only the first n bytes count: at 3 the differing fourth byte is ignored, and at 4 X (88) sorts
  // below the folded y (89).
  EXPECT_EQ (compare_no_case_n ("abcX", "ABCy", 3), 0);
  EXPECT_EQ (compare_no_case_n ("abcX", "ABCy", 4), -1);
  EXPECT_EQ (compare_no_case_n ("ab", "AB", 10), 0);
  EXPECT_EQ (compare_no_case_n ("x", "y", 0), 0);
}

TEST (ends_with, cases)
{
  // The third argument turns case sensitivity on; an empty suffix matches.
  EXPECT_TRUE (ends_with ("MODEL.DATA", ".data", false));
  EXPECT_FALSE (ends_with ("MODEL.DATA", ".data", true));
  EXPECT_TRUE (ends_with ("MODEL.DATA", ".DATA", true));
  EXPECT_FALSE (ends_with ("A", ".DATA", false));
  EXPECT_TRUE (ends_with ("abc", "", true));
  EXPECT_FALSE (ends_with ("abc", "b", false));
}

TEST (to_upper, folds_only_ascii_letters)
{
  // The byte above 127 and the brace stay as they are; only a to z change.
  std::string text = "ab-z\xe4{";
  to_upper_in_place (text);
  EXPECT_EQ (text, "AB-Z\xe4{");
  EXPECT_EQ (to_upper_copy ("mixed Case 1"), "MIXED CASE 1");
}

struct replace_case
{
  const char *text;
  const char *pattern;
  const char *replacement;
  const char *expected;
};

TEST (replace_all, table)
{
  // The replacement is not rescanned, so a to aa in aaa gives six a's. Matches do not overlap, so
  // aa in aaaa is replaced twice.
  const replace_case cases[] = {
    {"a/b/c", "/", "===", "a===b===c"},
    {"aaa", "a", "aa", "aaaaaa"},   // replacement holding the pattern ends
    {"abab", "ab", "", ""},
    {"xyz", "q", "r", "xyz"},
    {"xyz", "", "r", "xyz"},        // empty pattern: unchanged
    {"", "a", "b", ""},
    {"aaaa", "aa", "b", "bb"},
  };
  for (const replace_case &c : cases)
    EXPECT_EQ (replace_all (c.text, c.pattern, c.replacement), c.expected)
      << c.text << " / " << c.pattern;
}

TEST (split_text, keeps_empty_pieces_and_stops_at_nul)
{
  std::vector<std::string> out;
  // Pieces are appended to out, not replacing it. Each separator ends a piece, so a leading or
  // trailing comma yields an empty piece, and splitting stops at the first NUL byte.
  split_text ("a,,b", ',', out);
  EXPECT_EQ (out, (std::vector<std::string>{"a", "", "b"}));

  out.clear ();
  split_text ("", ',', out);
  EXPECT_EQ (out, (std::vector<std::string>{""}));

  out.assign ({"kept"});
  split_text (",x,", ',', out);
  EXPECT_EQ (out, (std::vector<std::string>{"kept", "", "x", ""}));

  out.clear ();
  split_text (std::string ("a,b\0,c", 6), ',', out);
  EXPECT_EQ (out, (std::vector<std::string>{"a", "b"}));
}

TEST (join_strings, separators_between_items)
{
  // The separator goes only between items, so two empty items give a lone comma and an empty list
  // gives an empty text.
  EXPECT_EQ (join_strings ({"a", "b", "c"}, ' '), "a b c");
  EXPECT_EQ (join_strings ({}, ' '), "");
  EXPECT_EQ (join_strings ({"only"}, ','), "only");
  EXPECT_EQ (join_strings ({"", ""}, ','), ",");
}
