#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <strings.h>

// Environment settings that hold a whole number or a yes or no. A variable
// that is unset or empty takes the setting's default. A value that is set
// and cannot be taken is never read as something near it ("5m" is not 5):
// the reading gives what is used instead and a one-line text, for wherever
// the setting's user looks (a log, the standard error stream), naming the
// variable, the value read and what is used instead. Values come from
// outside: the texts show them quoted, control and non-ASCII bytes escaped,
// cut after 40 bytes. Not for secrets, whose values must never be shown.
//
// Header only: the test programs that see nothing of the library but its
// exported classes read their own settings with it too. Stateless;
// thread-safe as far as the C runtime's environment is. The environment is
// ignored in set-user-id programs (secure_getenv).

// A whole-number setting: the variable, the values it takes and the one it
// has when unset, empty or not valid.
struct whole_number_setting_t
{
  const char *variable;
  int64_t smallest;
  int64_t largest;
  int64_t fallback;
};

// What a setting gave: the value to use and, for a value that is set and
// not taken, the text that says so (empty otherwise).
struct whole_number_reading_t
{
  int64_t value = 0;
  std::string problem;
};

// The value as a text shows it: quoted, escaped and cut after shown_bytes
// (a path is shown whole with a larger bound).
inline std::string shown_setting_value (std::string_view value, size_t shown_bytes = 40)
{
  std::string text = "'";
  for (size_t i = 0; i < value.size () && i < shown_bytes; ++i)
    {
      const auto byte = static_cast<unsigned char> (value[i]);
      if (byte < 0x20 || byte >= 0x7F || byte == '\\' || byte == '\'')
        {
          char escaped[8];
          std::snprintf (escaped, sizeof escaped, "\\x%02X", byte);
          text += escaped;
        }
      else
        text += static_cast<char> (byte);
    }
  return text + (value.size () > shown_bytes ? "'..." : "'");
}

// The setting read from `text` (null: the variable is unset). Only an
// optional "-" and decimal digits make a number: no sign "+", no spaces,
// no unit.
inline whole_number_reading_t whole_number_setting_from (const whole_number_setting_t &setting, const char *text)
{
  if (!text || !*text)
    return whole_number_reading_t {setting.fallback, {}};
  const std::string_view value (text);
  int64_t number = 0;
  const auto [end, error] = std::from_chars (value.data (), value.data () + value.size (), number);
  const bool is_number = error != std::errc::invalid_argument && end == value.data () + value.size ();
  if (is_number && error == std::errc () && number >= setting.smallest && number <= setting.largest)
    return whole_number_reading_t {number, {}};
  const std::string range = std::to_string (setting.smallest) + " to " + std::to_string (setting.largest);
  return whole_number_reading_t {setting.fallback,
                                 std::string (setting.variable) + "=" + shown_setting_value (value)
                                   + (is_number ? " is outside " + range : " is not a whole number from " + range)
                                   + "; " + std::to_string (setting.fallback) + " is used instead"};
}

// The setting read from the environment now.
inline whole_number_reading_t read_whole_number_setting (const whole_number_setting_t &setting)
{
  return whole_number_setting_from (setting, secure_getenv (setting.variable));
}

// A yes-or-no setting as read: unset (or empty), one of the usual
// spellings of yes (yes, true, 1, on) or of no (no, false, 0, off), in any
// letter case, or neither.
enum class yes_no_t
{
  unset,
  yes,
  no,
  neither,
};

inline yes_no_t yes_no_of (const char *text)
{
  if (!text || !*text)
    return yes_no_t::unset;
  for (const char *yes : {"yes", "true", "1", "on"})
    if (strcasecmp (text, yes) == 0)
      return yes_no_t::yes;
  for (const char *no : {"no", "false", "0", "off"})
    if (strcasecmp (text, no) == 0)
      return yes_no_t::no;
  return yes_no_t::neither;
}
