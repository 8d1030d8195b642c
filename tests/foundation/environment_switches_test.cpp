/*
 * Checks the switch table that maps an index to an environment variable name, and that a switch
 * reads as on only when its variable holds exactly "yes" in any letter case. Unset, empty, padded
 * or otherwise truthy values read as off.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/environment_switches.h"

namespace
{

struct switch_value_case
{
  const char *value;  // null: variable unset
  bool on;
};

const switch_value_case value_cases[] = {
  {"yes", true}, {"YES", true}, {"Yes", true}, {"yEs", true},
  {"1", false},  {"true", false}, {"yes ", false}, {" yes", false},
  {"", false},   {"no", false},   {nullptr, false},
};

}

TEST (environment_switches, names_by_index)
{
  EXPECT_STREQ (switch_name (0), "Orvane_INTERNALS_ENABLE_PROFILER");
  EXPECT_STREQ (switch_name (internal_switch_enable_call_stack),
                "Orvane_INTERNALS_ENABLE_CALL_STACK");
  EXPECT_STREQ (switch_name (8), "Orvane_INTERNALS_FATAL_DEBUG_PAUSE");
  EXPECT_STREQ (switch_name (10), "Orvane_SKIP_MANUALS_CHECK");
  // Index 11 is one past the last listed name and -1 is below the first; both give an empty string
  // instead of failing.
  EXPECT_STREQ (switch_name (11), "");
  EXPECT_STREQ (switch_name (-1), "");
}

TEST (environment_switches, on_only_for_yes_in_any_case)
{
  const char *name = switch_name (internal_switch_enable_call_stack);
  for (const switch_value_case &c : value_cases)
    {
      SCOPED_TRACE (c.value ? c.value : "(unset)");
      if (c.value)
        setenv (name, c.value, 1);
      else
        unsetenv (name);
      EXPECT_EQ (internal_switch_on (internal_switch_enable_call_stack), c.on);
    }
  // Unsetting at the end keeps the last case's value from leaking into later tests in the same
  // process.
  unsetenv (name);
}

TEST (environment_switches, index_outside_the_table_is_off)
{
  EXPECT_FALSE (internal_switch_on (11));
  EXPECT_FALSE (internal_switch_on (-1));
}
