/*
 * Runs every shared event-class check over twelve job, authentication and version-query classes of
 * the dispatcher group.
 */
#include <gtest/gtest.h>

#include "event_class_checks.h"
#include "events/dispatcher_group.h"
#include "events/dispatcher_job_events.h"

TEST (dispatcher_job_events, every_class_follows_the_event_pattern)
{
  // check_group creates each listed class through this group, so a class the group cannot create
  // fails.
  event_test::check_group (rmt_dispatcher_group_t (), event_test::type_list<
    rmt_event_start_job,
    rmt_event_start_job_get_stdouterr,
    rmt_event_launch_runorvn_sh,
    rmt_event_kill_job,
    rmt_event_change_queue_of_job,
    rmt_event_authenticate,
    rmt_event_authenticate_by_crypted_password,
    rmt_event_get_dispatcher_feature_list,
    rmt_event_get_version_suffix_list,
    rmt_event_get_user_version_suffix_list,
    rmt_event_get_version_ext_info,
    rmt_event_actor_finished> {});
}
