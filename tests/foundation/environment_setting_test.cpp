/*
 * Tests how environment settings are read. A whole number setting takes only plain digits within
 * its range; any other text gives the default and a problem text naming the variable and a
 * shortened, escaped copy of the value. yes_no_of maps common spellings to yes, no, neither or
 * unset. A last test starts this test program anew as a child with each watchdog value and checks
 * what the child prints on standard error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/environment_setting.h"

namespace
{

// The setting's variable name, lowest value, highest value and default, in that order, as the
// problem texts below show.
const whole_number_setting_t timeout {"ORVAPI_SOME_TIMEOUT_MS", 1, 86400000, 10000};

struct whole_number_case
{
  // Null: unset.
  const char *text;
  int64_t value;
  // The problem's text; empty for none.
  const char *problem;
};

// A leading blank or "+", units and decimals are "not a whole number", while "-1", "0" and digits
// too large for any integer type are "outside" the range. Values are cut after 40 characters and
// marked with "...".
const whole_number_case whole_number_cases[] = {
  {nullptr, 10000, ""},
  {"", 10000, ""},
  {"1", 1, ""},
  {"86400000", 86400000, ""},
  {"2s", 10000, "ORVAPI_SOME_TIMEOUT_MS='2s' is not a whole number from 1 to 86400000; 10000 is used instead"},
  {"abc", 10000, "ORVAPI_SOME_TIMEOUT_MS='abc' is not a whole number from 1 to 86400000; 10000 is used instead"},
  {" 5", 10000, "ORVAPI_SOME_TIMEOUT_MS=' 5' is not a whole number from 1 to 86400000; 10000 is used instead"},
  {"+5", 10000, "ORVAPI_SOME_TIMEOUT_MS='+5' is not a whole number from 1 to 86400000; 10000 is used instead"},
  {"1.5", 10000, "ORVAPI_SOME_TIMEOUT_MS='1.5' is not a whole number from 1 to 86400000; 10000 is used instead"},
  {"0", 10000, "ORVAPI_SOME_TIMEOUT_MS='0' is outside 1 to 86400000; 10000 is used instead"},
  {"-1", 10000, "ORVAPI_SOME_TIMEOUT_MS='-1' is outside 1 to 86400000; 10000 is used instead"},
  {"86400001", 10000, "ORVAPI_SOME_TIMEOUT_MS='86400001' is outside 1 to 86400000; 10000 is used instead"},
  {"99999999999999999999999", 10000,
   "ORVAPI_SOME_TIMEOUT_MS='99999999999999999999999' is outside 1 to 86400000; 10000 is used instead"},
  // What comes from outside is shown escaped and cut short.
  {"1\n\x1b[2J", 10000,
   "ORVAPI_SOME_TIMEOUT_MS='1\\x0A\\x1B[2J' is not a whole number from 1 to 86400000; 10000 is used instead"},
  {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 10000,
   "ORVAPI_SOME_TIMEOUT_MS='xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'... is not a whole number from 1 to 86400000; "
   "10000 is used instead"},
};

} // namespace

TEST (environment_setting, a_whole_number_setting_takes_whole_numbers_in_its_range_only_and_names_the_rest)
{
  for (const whole_number_case &c : whole_number_cases)
    {
      SCOPED_TRACE (c.text ? std::string ("'") + c.text + "'" : "unset");
      // The text is passed directly, so no environment variable has to be set.
      const whole_number_reading_t reading = whole_number_setting_from (timeout, c.text);
      EXPECT_EQ (reading.value, c.value);
      EXPECT_EQ (reading.problem, c.problem);
    }
}

TEST (environment_setting, yes_and_no_have_their_usual_spellings_in_any_letter_case)
{
  for (const char *yes : {"yes", "YES", "True", "1", "on", "ON"})
    EXPECT_EQ (yes_no_of (yes), yes_no_t::yes) << yes;
  for (const char *no : {"no", "No", "FALSE", "0", "off", "Off"})
    EXPECT_EQ (yes_no_of (no), yes_no_t::no) << no;
  // Any extra character, such as a trailing blank or a leading zero, makes the word neither yes
  // nor no.
  for (const char *neither : {"y", "maybe", "yes ", "2", "enabled", "01"})
    EXPECT_EQ (yes_no_of (neither), yes_no_t::neither) << neither;
  // Unset and empty both count as unset.
  EXPECT_EQ (yes_no_of (nullptr), yes_no_t::unset);
  EXPECT_EQ (yes_no_of (""), yes_no_t::unset);
}

// Every test program's hang watchdog reads ORVAPI_TEST_WATCHDOG_SECONDS as
// it starts: a child process started with each value names the ones it
// does not take on standard error ("5m" is not 5 s, "-1" does not switch
// the watchdog off).
TEST (environment_setting, the_test_watchdog_names_a_value_it_does_not_take)
{
  // The threadsafe style starts the child as a fresh run of the program, so the watchdog reads the
  // variable set just before.
  GTEST_FLAG_SET (death_test_style, "threadsafe");
  const struct
  {
    const char *value;
    const char *told;
  } cases[] = {
    {"5m", "hang watchdog: ORVAPI_TEST_WATCHDOG_SECONDS='5m' is not a whole number from 0 to 86400; 280 is used "
           "instead"},
    {"abc", "hang watchdog: ORVAPI_TEST_WATCHDOG_SECONDS='abc' is not a whole number from 0 to 86400; 280 is "
            "used instead"},
    {"-1", "hang watchdog: ORVAPI_TEST_WATCHDOG_SECONDS='-1' is outside 0 to 86400; 280 is used instead"},
    {"0", nullptr},
    {"300", nullptr},
  };
  const char *saved = std::getenv ("ORVAPI_TEST_WATCHDOG_SECONDS");
  // The value is copied because setenv may invalidate the pointer getenv returned.
  const std::string kept = saved ? saved : "";
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.value);
      setenv ("ORVAPI_TEST_WATCHDOG_SECONDS", c.value, 1);
      // The child is this program started anew, with the value.
      EXPECT_EXIT (std::exit (0), ::testing::ExitedWithCode (0), c.told ? c.told : "^$");
    }
  // Put the variable back as it was, so later tests and children see the original setting.
  if (saved)
    setenv ("ORVAPI_TEST_WATCHDOG_SECONDS", kept.c_str (), 1);
  else
    unsetenv ("ORVAPI_TEST_WATCHDOG_SECONDS");
}
