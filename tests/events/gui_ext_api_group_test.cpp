#include <gtest/gtest.h>

#include "event_class_checks.h"
#include "support/event_class_lists.h"

namespace
{

// The ids of the group, as the protocol assigns them.
std::set<int> expected_ids ()
{
  return {158, 159, 162, 164, 166, 167, 168, 169};
}

}

TEST (gui_ext_api_group, creates_exactly_its_ids)
{
  EXPECT_EQ (event_test::created_ids (rmt_gui_ext_api_group_t ()), expected_ids ());
}

TEST (gui_ext_api_group, every_class_follows_the_event_pattern)
{
  event_test::check_group (rmt_gui_ext_api_group_t (), event_classes::gui_ext {});
}
