/*
 * Runs simulator input type numbers and physics numbers through their text helpers, checking the
 * option text, display name, E1/E3 test and physics name for each value. Both tables step past the
 * ends of the named range to pin what out-of-range values give.
 */
#include <gtest/gtest.h>

#include <string>

#include "dispatcher/run_layout/simulator_input_types.h"

namespace
{
struct input_type_case
{
  int type;
  const char *option;
  const char *display;
  bool e1_or_e3;
};

// Values below -3 and above 8 give option e100 with no display name. Both -1 and 8 show Auto with
// an empty option, and only 0 and 1 count as E1 or E3.
const input_type_case input_type_cases[] = {
  { -100, "e100", "", false },
  { -4, "e100", "", false },
  { -3, "kq_studio", "KQ", false },
  { -2, "qn_studio", "QN", false },
  { -1, "", "Auto", false },
  { 0, "e1", "E1", true },
  { 1, "e3", "E3", true },
  { 2, "im", "IM", false },
  { 3, "ge", "GE", false },
  { 4, "st", "ST", false },
  { 5, "mo", "MO", false },
  { 6, "ne", "NE", false },
  { 7, "ix", "IX", false },
  { 8, "", "Auto", false },
  { 9, "e100", "", false },
};

struct physics_case
{
  int physics;
  const char *name;
};

// Only 0 to 3 have physics names; -1, 4 and 5 give the empty string.
const physics_case physics_cases[] = {
  { -1, "" }, { 0, "auto" }, { 1, "blackoil" }, { 2, "thermal" },
  { 3, "compositional" }, { 4, "" }, { 5, "" },
};
}

TEST (simulator_input_types, option_display_text_and_e1_e3_test_by_value)
{
  for (const input_type_case &c : input_type_cases)
    {
      SCOPED_TRACE (c.type);
      EXPECT_STREQ (simulator_input_type_option (c.type), c.option);
      EXPECT_STREQ (simulator_input_type_display_name (c.type), c.display);
      EXPECT_EQ (is_e1_or_e3_input (c.type), c.e1_or_e3);
    }
}

TEST (simulator_input_types, physics_option_text_by_value)
{
  for (const physics_case &c : physics_cases)
    {
      SCOPED_TRACE (c.physics);
      EXPECT_STREQ (simulator_physics_name (c.physics), c.name);
    }
}
