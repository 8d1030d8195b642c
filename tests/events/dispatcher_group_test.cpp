#include <gtest/gtest.h>

#include "event_class_checks.h"
#include "events/dispatcher_group.h"
#include "events/dispatcher_job_events.h"
#include "events/dispatcher_queue_events.h"

namespace
{

using group_classes = event_test::type_list<
  rmt_event_get_calc_jobs,
  rmt_event_queue_job_ids,
  rmt_event_qstat_job_name,
  rmt_event_qstat_user_name,
  rmt_event_qstat_mpi_nodes,
  rmt_event_qstat_status,
  rmt_event_qstat_queue,
  rmt_event_get_queues,
  rmt_event_queue_load_listen,
  rmt_event_get_default_gpu_count,
  rmt_event_get_job_manager_type,
  rmt_event_queue_total_nodes_listen,
  rmt_event_get_start_script,
  rmt_event_get_kill_script,
  rmt_event_get_change_queue_script,
  rmt_event_get_default_thread_count,
  rmt_event_get_custom_thread_count_for_queues,
  rmt_event_get_default_node_count,
  rmt_event_get_default_queue,
  rmt_event_qstat_listen,
  rmt_event_get_dispatcher_updates,
  rmt_event_get_self_actor_id,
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
  rmt_event_actor_finished>;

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

TEST (dispatcher_group, every_class_follows_the_event_pattern)
{
  event_test::check_group (rmt_dispatcher_group_t (), group_classes {});
}
