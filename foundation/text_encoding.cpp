/*
 * Converts between UTF-8 bytes and UTF-32 wide strings with a hand-written strict codec, and hands
 * legacy code pages to iconv with UTF-32LE as the wide side. to_utf8_text chains these steps: it
 * validates first, then tries code-page readings that pass through a wide string and back to
 * UTF-8.
 */
#include "foundation/text_encoding.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

// Together these let a wide string's storage be given to iconv as UTF-32LE bytes.
static_assert (sizeof (wchar_t) == 4, "wide strings hold UTF-32 here");
static_assert (std::endian::native == std::endian::little,
               "iconv is asked for little-endian UTF-32");

namespace
{

bool is_continuation (unsigned char byte)
{
  return (byte & 0xC0) == 0x80;
}

// Decodes one scalar value at text[*position], moving the position past it.
// Returns false for any sequence that strict UTF-8 refuses.
bool decode_one (const unsigned char *text, size_t length, size_t *position,
                 uint32_t *value)
{
  size_t at = *position;
  unsigned char lead = text[at];
  if (lead < 0x80)
    {
      *value = lead;
      *position = at + 1;
      return true;
    }
  size_t extra;
  uint32_t code;
  // The allowed range of the second byte excludes overlong forms,
  // surrogates and values above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  // Lead bytes 80 to C1 and F5 to FF are refused: lone continuations, overlong two-byte starts, or
  // values above U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF)
    extra = 1, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    {
      extra = 2, code = lead & 0x0F;
      // E0 needs a second byte of at least A0, since E0 80 would be an overlong form. ED stops at
      // 9F to keep out surrogates D800 to DFFF.
      if (lead == 0xE0)
        low = 0xA0;
      else if (lead == 0xED)
        high = 0x9F;
    }
  else if (lead >= 0xF0 && lead <= 0xF4)
    {
      extra = 3, code = lead & 0x07;
      if (lead == 0xF0)
        low = 0x90;
      else if (lead == 0xF4)
        high = 0x8F;
    }
  else
    return false;
  // at is below length, so this counts the bytes after the lead without underflow.
  if (length - at - 1 < extra)
    return false;
  unsigned char second = text[at + 1];
  if (second < low || second > high)
    return false;
  for (size_t i = 1; i <= extra; ++i)
    {
      unsigned char byte = text[at + i];
      if (!is_continuation (byte))
        return false;
      // Each continuation adds six bits, e.g. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      code = (code << 6) | (byte & 0x3F);
    }
  *value = code;
  *position = at + 1 + extra;
  return true;
}

bool decode_utf8 (const char *text, size_t length, std::wstring *out)
{
  const unsigned char *bytes = reinterpret_cast<const unsigned char *> (text);
  size_t position = 0;
  while (position < length)
    {
      uint32_t value;
      if (!decode_one (bytes, length, &position, &value))
        return false;
      if (out)
        out->push_back (static_cast<wchar_t> (value));
    }
  return true;
}

bool encode_utf8 (const wchar_t *text, std::string *out)
{
  for (; *text; ++text)
    {
      uint32_t value = static_cast<uint32_t> (*text);
      // One value UTF-8 cannot carry fails the whole text, and the callers drop what was already
      // appended.
      if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
      if (value < 0x80)
        out->push_back (static_cast<char> (value));
      else if (value < 0x800)
        {
          // For example, U+00E9 gives C3 A9, that is 0xC0|3 and 0x80|0x29.
          out->push_back (static_cast<char> (0xC0 | (value >> 6)));
          out->push_back (static_cast<char> (0x80 | (value & 0x3F)));
        }
      else if (value < 0x10000)
        {
          out->push_back (static_cast<char> (0xE0 | (value >> 12)));
          out->push_back (static_cast<char> (0x80 | ((value >> 6) & 0x3F)));
          out->push_back (static_cast<char> (0x80 | (value & 0x3F)));
        }
      else
        {
          out->push_back (static_cast<char> (0xF0 | (value >> 18)));
          out->push_back (static_cast<char> (0x80 | ((value >> 12) & 0x3F)));
          out->push_back (static_cast<char> (0x80 | ((value >> 6) & 0x3F)));
          out->push_back (static_cast<char> (0x80 | (value & 0x3F)));
        }
    }
  return true;
}

std::string iconv_name (code_page_t code_page)
{
  // The two special numbers map to the header's fixed code pages; any other number n becomes
  // "CPn".
  if (code_page == code_page_ansi)
    return "CP1252";
  if (code_page == code_page_oem)
    return "CP437";
  return fmt::format ("CP{}", code_page);
}

// Single- and double-byte code pages give at most one character per byte.
std::wstring legacy_to_wide (code_page_t code_page, const char *text)
{
  size_t length = std::strlen (text);
  if (length == 0)
    return std::wstring ();
  iconv_t converter = iconv_open ("UTF-32LE", iconv_name (code_page).c_str ());
  if (converter == reinterpret_cast<iconv_t> (-1))
    return std::wstring ();
  // One wide character per input byte gives enough room for these code pages; if iconv needs more,
  // it fails and the text is refused.
  std::wstring wide (length, L'\0');
  char *in = const_cast<char *> (text);
  size_t in_left = length;
  char *out = reinterpret_cast<char *> (wide.data ());
  size_t out_left = length * sizeof (wchar_t);
  size_t result = iconv (converter, &in, &in_left, &out, &out_left);
  iconv_close (converter);
  if (result == static_cast<size_t> (-1) || in_left != 0)
    return std::wstring ();
  // out_left counts unused bytes, e.g. a 4-byte double-byte text giving 2 characters leaves 8
  // bytes, so 4 - 8/4 = 2.
  wide.resize (length - out_left / sizeof (wchar_t));
  return wide;
}

}

bool is_valid_utf8 (const char *text, size_t length)
{
  return decode_utf8 (text, length, nullptr);
}

std::wstring utf8_to_wide (const char *text)
{
  if (!text)
    return std::wstring ();
  std::wstring wide;
  if (!decode_utf8 (text, std::strlen (text), &wide))
    return std::wstring ();
  return wide;
}

std::wstring to_wide (code_page_t code_page, const char *text)
{
  if (code_page == code_page_utf8)
    return utf8_to_wide (text);
  if (!text)
    return std::wstring ();
  return legacy_to_wide (code_page, text);
}

std::string wide_to_utf8 (const wchar_t *text)
{
  std::string utf8;
  if (!text || !encode_utf8 (text, &utf8))
    return std::string ();
  return utf8;
}

int wide_to_utf8_buffer (const wchar_t *text, char *buffer, size_t size)
{
  if (!buffer || size == 0)
    return -1;
  // The last byte is set first so the buffer ends in NUL even on the failing paths.
  buffer[size - 1] = '\0';
  std::string utf8;
  // size must exceed the UTF-8 length to hold its NUL, e.g. 4 bytes need a size of 5.
  if (!text || !encode_utf8 (text, &utf8) || utf8.size () >= size
      || utf8.size () > static_cast<size_t> (INT32_MAX))
    {
      buffer[0] = '\0';
      return -1;
    }
  std::memcpy (buffer, utf8.c_str (), utf8.size () + 1);
  return static_cast<int> (utf8.size ());
}

std::string code_page_to_utf8 (const char *text, code_page_t code_page)
{
  std::wstring wide = to_wide (code_page, text);
  if (wide.empty ())
    return std::string ();
  return wide_to_utf8 (wide.c_str ());
}

std::string to_utf8_text (const char *text, bool try_oem)
{
  if (!text)
    return std::string ();
  // Valid UTF-8, including all-ASCII text, is returned before any iconv call.
  if (is_valid_utf8 (text, std::strlen (text)))
    return std::string (text);
  if (try_oem)
    {
      std::string oem = code_page_to_utf8 (text, code_page_oem);
      if (!oem.empty ())
        return oem;
    }
  std::string ansi = code_page_to_utf8 (text, code_page_ansi);
  if (!ansi.empty ())
    return ansi;
  // If neither reading converts, the original bytes come back unchanged, not necessarily as UTF-8.
  return std::string (text);
}
