#include "events/dispatcher_group.h"

#include "events/dispatcher_job_events.h"
#include "events/dispatcher_queue_events.h"

rmt_event_p rmt_dispatcher_group_t::create (int32_t id) const
{
  switch (id)
    {
    case rmt_event_get_calc_jobs::event_id:
      return std::make_unique<rmt_event_get_calc_jobs> ();
    case rmt_event_queue_job_ids::event_id:
      return std::make_unique<rmt_event_queue_job_ids> ();
    case rmt_event_qstat_job_name::event_id:
      return std::make_unique<rmt_event_qstat_job_name> ();
    case rmt_event_qstat_user_name::event_id:
      return std::make_unique<rmt_event_qstat_user_name> ();
    case rmt_event_qstat_mpi_nodes::event_id:
      return std::make_unique<rmt_event_qstat_mpi_nodes> ();
    case rmt_event_qstat_status::event_id:
      return std::make_unique<rmt_event_qstat_status> ();
    case rmt_event_qstat_queue::event_id:
      return std::make_unique<rmt_event_qstat_queue> ();
    case rmt_event_get_queues::event_id:
      return std::make_unique<rmt_event_get_queues> ();
    case rmt_event_queue_load_listen::event_id:
      return std::make_unique<rmt_event_queue_load_listen> ();
    case rmt_event_get_default_gpu_count::event_id:
      return std::make_unique<rmt_event_get_default_gpu_count> ();
    case rmt_event_get_job_manager_type::event_id:
      return std::make_unique<rmt_event_get_job_manager_type> ();
    case rmt_event_queue_total_nodes_listen::event_id:
      return std::make_unique<rmt_event_queue_total_nodes_listen> ();
    case rmt_event_get_start_script::event_id:
      return std::make_unique<rmt_event_get_start_script> ();
    case rmt_event_get_kill_script::event_id:
      return std::make_unique<rmt_event_get_kill_script> ();
    case rmt_event_get_change_queue_script::event_id:
      return std::make_unique<rmt_event_get_change_queue_script> ();
    case rmt_event_get_default_thread_count::event_id:
      return std::make_unique<rmt_event_get_default_thread_count> ();
    case rmt_event_get_custom_thread_count_for_queues::event_id:
      return std::make_unique<rmt_event_get_custom_thread_count_for_queues> ();
    case rmt_event_get_default_node_count::event_id:
      return std::make_unique<rmt_event_get_default_node_count> ();
    case rmt_event_get_default_queue::event_id:
      return std::make_unique<rmt_event_get_default_queue> ();
    case rmt_event_qstat_listen::event_id:
      return std::make_unique<rmt_event_qstat_listen> ();
    case rmt_event_get_dispatcher_updates::event_id:
      return std::make_unique<rmt_event_get_dispatcher_updates> ();
    case rmt_event_get_self_actor_id::event_id:
      return std::make_unique<rmt_event_get_self_actor_id> ();
    case rmt_event_start_job::event_id:
      return std::make_unique<rmt_event_start_job> ();
    case rmt_event_start_job_get_stdouterr::event_id:
      return std::make_unique<rmt_event_start_job_get_stdouterr> ();
    case rmt_event_launch_runorvn_sh::event_id:
      return std::make_unique<rmt_event_launch_runorvn_sh> ();
    case rmt_event_kill_job::event_id:
      return std::make_unique<rmt_event_kill_job> ();
    case rmt_event_change_queue_of_job::event_id:
      return std::make_unique<rmt_event_change_queue_of_job> ();
    case rmt_event_authenticate::event_id:
      return std::make_unique<rmt_event_authenticate> ();
    case rmt_event_authenticate_by_crypted_password::event_id:
      return std::make_unique<rmt_event_authenticate_by_crypted_password> ();
    case rmt_event_get_dispatcher_feature_list::event_id:
      return std::make_unique<rmt_event_get_dispatcher_feature_list> ();
    case rmt_event_get_version_suffix_list::event_id:
      return std::make_unique<rmt_event_get_version_suffix_list> ();
    case rmt_event_get_user_version_suffix_list::event_id:
      return std::make_unique<rmt_event_get_user_version_suffix_list> ();
    case rmt_event_get_version_ext_info::event_id:
      return std::make_unique<rmt_event_get_version_ext_info> ();
    case rmt_event_actor_finished::event_id:
      return std::make_unique<rmt_event_actor_finished> ();
    default:
      return nullptr;
    }
}

void register_dispatcher_event_group ()
{
  rmt_event_groups ().append (std::make_unique<rmt_dispatcher_group_t> ());
}
