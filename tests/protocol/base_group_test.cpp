#include <gtest/gtest.h>

#include "events/event_class_checks.h"
#include "protocol/events/base_events.h"
#include "support/event_class_lists.h"

namespace
{

// The ids of the group, as the protocol assigns them.
std::set<int> expected_ids ()
{
  return {0, 1, 12, 13, 18, 49, 131};
}

}

TEST (base_group, creates_exactly_its_ids)
{
  EXPECT_EQ (event_test::created_ids (rmt_base_group_t ()), expected_ids ());
}

TEST (base_group, every_class_follows_the_event_pattern)
{
  event_test::check_group (rmt_base_group_t (), event_classes::base {});
}
