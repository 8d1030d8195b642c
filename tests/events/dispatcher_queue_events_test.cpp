#include <gtest/gtest.h>

#include "event_class_checks.h"
#include "events/dispatcher_group.h"
#include "events/dispatcher_queue_events.h"

TEST (dispatcher_queue_events, every_class_follows_the_event_pattern)
{
  event_test::check_group (rmt_dispatcher_group_t (), event_test::type_list<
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
    rmt_event_get_self_actor_id> {});
}
