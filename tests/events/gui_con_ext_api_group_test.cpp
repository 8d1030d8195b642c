#include <gtest/gtest.h>

#include "event_class_checks.h"
#include "events/gui_con_ext_api_group.h"

namespace
{

// The ids of the group, as the protocol assigns them.
std::set<int> expected_ids ()
{
  std::set<int> ids = {2, 11, 14, 15, 16, 17, 20, 21, 70, 133, 156, 157, 170};
  for (int id = 74; id <= 127; id++)
    ids.insert (id);
  return ids;
}

}

TEST (gui_con_ext_api_group, creates_exactly_its_ids)
{
  EXPECT_EQ (event_test::created_ids (rmt_gui_con_ext_api_group_t ()), expected_ids ());
}
