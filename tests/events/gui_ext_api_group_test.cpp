#include <gtest/gtest.h>

#include "event_class_checks.h"
#include "events/gui_ext_api_events.h"

namespace
{

using group_classes = event_test::type_list<
  rmt_event_external_start_graphical_document,
  rmt_event_external_launch_job_on_cluster_in_remote_gui,
  rmt_event_external_is_job_on_cluster_in_remote_gui_finished,
  rmt_event_external_stop_job_in_remote_gui,
  rmt_event_is_document_closed,
  rmt_event_external_ask_to_close,
  rmt_event_external_run,
  rmt_event_external_pause>;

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
  event_test::check_group (rmt_gui_ext_api_group_t (), group_classes {});
}
