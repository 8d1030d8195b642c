#pragma once

#include <cstddef>
#include <string>

// Conversions between UTF-8 byte strings, wide strings and legacy code pages.
// wchar_t holds one Unicode scalar value (UTF-32). Decoding and encoding are
// strict: overlong forms, surrogates, values above U+10FFFF and truncated
// sequences are refused, and a refused text converts to the empty string.
// Legacy code pages are converted by the C library's iconv. Every function
// is free of shared state and safe to call from any thread; a null text
// counts as the empty text.

// Code-page numbers as texts from Windows hosts name them. ANSI stands for
// Windows-1252 and OEM for code page 437, the code pages of the Western
// systems where such texts come from; any other number n is code page n.
using code_page_t = unsigned int;
inline constexpr code_page_t code_page_ansi = 0;
inline constexpr code_page_t code_page_oem = 1;
inline constexpr code_page_t code_page_utf8 = 65001;

// Whether the bytes form valid UTF-8 in the strict sense above.
bool is_valid_utf8 (const char *text, size_t length);

std::wstring utf8_to_wide (const char *text);
std::wstring to_wide (code_page_t code_page, const char *text);

std::string wide_to_utf8 (const wchar_t *text);
// Writes the UTF-8 text and its NUL into buffer, whose last byte is always
// NUL. Gives the length without the NUL, or -1 (buffer left holding "", or
// untouched when size is 0) when the text is invalid or does not fit.
int wide_to_utf8_buffer (const wchar_t *text, char *buffer, size_t size);

// The text read in the code page, as UTF-8; "" when it does not convert.
std::string code_page_to_utf8 (const char *text, code_page_t code_page);

// The text as UTF-8: a copy when it already is valid UTF-8; otherwise its
// OEM reading (when try_oem is set and that converts), else its ANSI
// reading, else a plain copy.
std::string to_utf8_text (const char *text, bool try_oem);
