/*
 * Checks the conversions between UTF-8, wide strings and legacy code pages against strict UTF-8
 * rules. Each failing conversion gives an empty result. wide_to_utf8_buffer also returns -1 and
 * leaves an empty string in the buffer, and nullptr input gives an empty result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/text_encoding.h"

struct invalid_utf8_case
{
  const char *what;
  const char *bytes;
};

TEST (utf8_to_wide, refuses_what_strict_utf8_refuses)
{
  // Each row breaks one strict-UTF-8 rule: overlong forms, surrogate code points, values above
  // U+10FFFF, bytes that can never lead a sequence, cut-off sequences, and Latin-1 text. A bad
  // sequence after valid text, as in "a\xC3", still rejects the whole string.
  const invalid_utf8_case cases[] = {
    {"lone continuation", "\x80"},
    {"overlong two-byte NUL", "\xC0\x80"},
    {"overlong two-byte", "\xC1\xBF"},
    {"overlong three-byte", "\xE0\x9F\xBF"},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF"},
    {"high surrogate", "\xED\xA0\x80"},
    {"low surrogate", "\xED\xBF\xBF"},
    {"above U+10FFFF", "\xF4\x90\x80\x80"},
    {"lead byte F5", "\xF5\x80\x80\x80"},
    {"lead byte FF", "\xFF"},
    {"truncated two-byte", "a\xC3"},
    {"truncated four-byte", "\xF0\x9F\x98"},
    {"ASCII in place of continuation", "\xE2\x82" "A"},
    {"Latin-1 text", "caf\xE9"},
  };
  for (const invalid_utf8_case &c : cases)
    {
      EXPECT_EQ (utf8_to_wide (c.bytes), std::wstring ()) << c.what;
      EXPECT_FALSE (is_valid_utf8 (c.bytes, std::strlen (c.bytes))) << c.what;
    }
}

struct round_trip_case
{
  const char *utf8;
  std::wstring wide;
};

TEST (utf8_to_wide, boundary_values_round_trip)
{
  // The rows sit at the edges of the UTF-8 length classes, such as U+7FF, the last two-byte value,
  // and U+800, the first three-byte one, and on either side of the surrogate gap, so the round
  // trip shows that both directions choose the same byte count.
  const round_trip_case cases[] = {
    {"", L""},
    {"A", L"A"},
    {"\x7F", L"\x7F"},
    {"\xC2\x80", L"\x80"},
    {"\xDF\xBF", L"\x7FF"},
    {"\xE0\xA0\x80", L"\x800"},
    {"\xED\x9F\xBF", L"\xD7FF"},
    {"\xEE\x80\x80", L"\xE000"},
    {"\xEF\xBF\xBF", L"\xFFFF"},
    {"\xF0\x90\x80\x80", L"\x10000"},
    {"\xF4\x8F\xBF\xBF", L"\x10FFFF"},
    {"Z\xC3\xBC" "rich \xE2\x82\xAC", L"Z\xFCrich \x20AC"},
  };
  for (const round_trip_case &c : cases)
    {
      EXPECT_EQ (utf8_to_wide (c.utf8), c.wide) << c.utf8;
      EXPECT_EQ (wide_to_utf8 (c.wide.c_str ()), c.utf8) << c.utf8;
    }
  EXPECT_EQ (utf8_to_wide (nullptr), std::wstring ());
  EXPECT_EQ (wide_to_utf8 (nullptr), std::string ());
}

TEST (wide_to_utf8, refuses_values_that_are_not_characters)
{
  // A wchar_t here holds values no UTF-16 pair could, so 0x110000 and -5 are tried as well as
  // surrogates; a bad value after good text, as in the first array, still fails the whole string.
  const wchar_t surrogate_high[] = {L'a', static_cast<wchar_t> (0xD800), 0};
  const wchar_t surrogate_low[] = {static_cast<wchar_t> (0xDFFF), 0};
  const wchar_t too_large[] = {static_cast<wchar_t> (0x110000), 0};
  const wchar_t negative[] = {static_cast<wchar_t> (-5), 0};
  for (const wchar_t *text : {surrogate_high, surrogate_low, too_large, negative})
    {
      EXPECT_EQ (wide_to_utf8 (text), "");
      // The buffer starts non-empty, so the check proves that the failure wrote an empty string
      // over it.
      char buffer[16] = "untouched";
      EXPECT_EQ (wide_to_utf8_buffer (text, buffer, sizeof buffer), -1);
      EXPECT_STREQ (buffer, "");
    }
}

TEST (wide_to_utf8_buffer, fits_or_fails)
{
  char buffer[6];
  // The first character takes three bytes, so "ab" brings the text to 5 bytes and the NUL makes 6,
  // filling the buffer exactly; the return value counts bytes without the NUL.
  EXPECT_EQ (wide_to_utf8_buffer (L"\x20AC" L"ab", buffer, sizeof buffer), 5);
  EXPECT_STREQ (buffer, "\xE2\x82\xAC" "ab");

  // Text and NUL need 7 bytes.
  std::memset (buffer, 'x', sizeof buffer);
  EXPECT_EQ (wide_to_utf8_buffer (L"\x20AC" L"abc", buffer, sizeof buffer), -1);
  EXPECT_STREQ (buffer, "");
  EXPECT_EQ (buffer[5], '\0');

  // Nothing may be written into a buffer of no bytes.
  char guard = 'g';
  EXPECT_EQ (wide_to_utf8_buffer (L"a", &guard, 0), -1);
  EXPECT_EQ (guard, 'g');
  EXPECT_EQ (wide_to_utf8_buffer (L"a", nullptr, 4), -1);

  char one[1] = {'x'};
  // A one-byte buffer holds exactly the NUL of an empty string, so this succeeds and returns 0.
  EXPECT_EQ (wide_to_utf8_buffer (L"", one, 1), 0);
  EXPECT_EQ (one[0], '\0');
}

TEST (code_pages, legacy_texts_convert_through_their_code_page)
{
  // The same byte can convert differently by page: 0x81 gives a two-byte UTF-8 sequence under
  // code_page_oem, while a later test shows it has none under code_page_ansi. Invalid UTF-8 under
  // code_page_utf8 and an unknown page number both give an empty string.
  EXPECT_EQ (code_page_to_utf8 ("caf\xE9 \x80", code_page_ansi), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ (code_page_to_utf8 ("\x81", code_page_oem), "\xC3\xBC");
  EXPECT_EQ (code_page_to_utf8 ("\xC0", 1251), "\xD0\x90");
  EXPECT_EQ (code_page_to_utf8 ("\xC3\xA9", code_page_utf8), "\xC3\xA9");
  EXPECT_EQ (code_page_to_utf8 ("\xE9", code_page_utf8), "");
  EXPECT_EQ (code_page_to_utf8 ("abc", 4242424), "");
  EXPECT_EQ (to_wide (code_page_ansi, "\x80"), L"\x20AC");
  EXPECT_EQ (to_wide (code_page_ansi, nullptr), L"");
}

TEST (to_utf8_text, keeps_utf8_and_reads_other_texts_in_legacy_code_pages)
{
  // Null or empty input gives an empty string, and valid UTF-8 comes back unchanged whatever
  // try_oem says.
  EXPECT_EQ (to_utf8_text (nullptr, true), "");
  EXPECT_EQ (to_utf8_text ("", false), "");
  EXPECT_EQ (to_utf8_text ("\xC3\xA9t\xC3\xA9", true), "\xC3\xA9t\xC3\xA9");
  // Invalid UTF-8: the ANSI reading without try_oem, the OEM one with it.
  EXPECT_EQ (to_utf8_text ("\xE9", false), "\xC3\xA9");
  EXPECT_EQ (to_utf8_text ("\x82", true), "\xC3\xA9");
  // 0x81 has no character in the ANSI code page: the bytes are kept.
  EXPECT_EQ (to_utf8_text ("\x81\xE9", false), "\x81\xE9");
}
