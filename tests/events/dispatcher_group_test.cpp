#include <gtest/gtest.h>

#include "event_class_checks.h"
#include "events/dispatcher_group.h"

namespace
{

// The ids of the group, as the protocol assigns them.
std::set<int> expected_ids ()
{
  std::set<int> ids = {19, 63, 64, 69, 129, 130, 132, 145};
  for (int id = 30; id <= 54; id++)
    if (id != 41 && id != 49)
      ids.insert (id);
  for (int id = 71; id <= 73; id++)
    ids.insert (id);
  return ids;
}

}

TEST (dispatcher_group, creates_exactly_its_ids)
{
  EXPECT_EQ (event_test::created_ids (rmt_dispatcher_group_t ()), expected_ids ());
}
