#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

// The library's byte-string toolbox: printf-style formatting, ASCII case
// folding and comparisons, suffix tests, replacing, splitting and joining.
// Every function is free of shared state and safe to call from any thread.
// A null C text counts as the empty text.

// The text that printf would print; the empty string when formatting fails
// or produces nothing.
std::string string_printf (const char *format, ...)
  __attribute__ ((format (printf, 1, 2)));
std::string string_vprintf (const char *format, va_list arguments)
  __attribute__ ((format (printf, 1, 0)));

// A copy of the text; null gives the empty string.
std::string make_string (const char *text);

// Compare with "a" to "z" folded to "A" to "Z"; other bytes compare as signed
// 8-bit values (so bytes of 128 and above sort before ASCII). -1, 0 or 1.
int compare_no_case (const char *a, const char *b);
// The same over at most n bytes.
int compare_no_case_n (const char *a, const char *b, size_t n);

// Whether the text ends with the suffix: exact bytes when case_sensitive,
// ASCII case-insensitive otherwise. A suffix longer than the text gives false.
bool ends_with (const char *text, const char *suffix, bool case_sensitive);

// Folds "a" to "z" to upper case; leaves every other byte alone.
void to_upper_in_place (std::string &text);
// An upper-cased copy made with the C runtime's per-byte toupper.
std::string to_upper_copy (std::string text);

// Every occurrence of pattern replaced, left to right; the search goes on
// after each inserted replacement, so replaced text is never scanned again.
// An empty pattern leaves the text unchanged.
std::string replace_all (std::string text, const std::string &pattern,
                         const std::string &replacement);

// Appends the pieces of text between separators to out, empty pieces
// included; the text ends at its first NUL.
void split_text (const std::string &text, char separator,
                 std::vector<std::string> &out);

// The items with the separator between them; no items give "".
std::string join_strings (const std::vector<std::string> &items, char separator);
