/*
 * Checks both name functions of rmt_actor_type_t over integers cast to the type; a value without a
 * name must give an empty string from each.
 */
#include <gtest/gtest.h>

#include "protocol/wire/actor_type.h"

namespace
{

struct actor_type_case
{
  int value;
  const char *name;
  const char *display_name;
};

// 4 is a gap inside the named range, 10 lies just past it, and -1 and 1000 are far outside.
const actor_type_case cases[] = {
  {0, "DISPATCHER", "dispatcher"},
  {1, "JOB", "job"},
  {2, "CLIENT", "client"},
  {3, "EXTERNAL_CLIENT", "external client"},
  {4, "", ""},
  {5, "JOB_WITH_GUI", "document"},
  {6, "MAIN_WINDOW", "main window"},
  {7, "MULTIMODEL_PROJECT", "queue"},
  {8, "VX", "designer"},
  {9, "PROJECT_MANAGER", "project manager"},
  {10, "", ""},
  {-1, "", ""},
  {1000, "", ""},
};

}

TEST (actor_type, names_and_display_names)
{
  for (const actor_type_case &c : cases)
    {
      SCOPED_TRACE (c.value);
      rmt_actor_type_t type = static_cast<rmt_actor_type_t> (c.value);
      EXPECT_STREQ (rmt_actor_type_name (type), c.name);
      EXPECT_STREQ (rmt_actor_type_display_name (type), c.display_name);
    }
}
