/*
 * Runs the shared event pattern checks over the eight job-control classes, from stop to object
 * names, against the gui_con_ext_api group.
 */
#include <gtest/gtest.h>

#include "event_class_checks.h"
#include "events/gui_con_ext_api_group.h"
#include "events/job_control_events.h"

TEST (job_control_events, every_class_follows_the_event_pattern)
{
  event_test::check_group (rmt_gui_con_ext_api_group_t (), event_test::type_list<
    rmt_event_stop,
    rmt_event_run_to_date,
    rmt_event_current_step,
    rmt_event_total_steps,
    rmt_event_get_time_moment,
    rmt_event_state,
    rmt_event_get_objects_count,
    rmt_event_get_objects_names> {});
}
