#include "events/dispatcher_group.h"

#include "events/dispatcher_job_events.h"
#include "events/dispatcher_queue_events.h"

rmt_event_p rmt_dispatcher_group_t::create (int32_t id) const
{
  switch (id)
    {
    case rmt_event_get_calc_jobs::event_id:
      return rmt_event_get_calc_jobs::create ();
    case rmt_event_queue_job_ids::event_id:
      return rmt_event_queue_job_ids::create ();
    case rmt_event_qstat_job_name::event_id:
      return rmt_event_qstat_job_name::create ();
    case rmt_event_qstat_user_name::event_id:
      return rmt_event_qstat_user_name::create ();
    case rmt_event_qstat_mpi_nodes::event_id:
      return rmt_event_qstat_mpi_nodes::create ();
    case rmt_event_qstat_status::event_id:
      return rmt_event_qstat_status::create ();
    case rmt_event_qstat_queue::event_id:
      return rmt_event_qstat_queue::create ();
    case rmt_event_get_queues::event_id:
      return rmt_event_get_queues::create ();
    case rmt_event_queue_load_listen::event_id:
      return rmt_event_queue_load_listen::create ();
    case rmt_event_get_default_gpu_count::event_id:
      return rmt_event_get_default_gpu_count::create ();
    case rmt_event_get_job_manager_type::event_id:
      return rmt_event_get_job_manager_type::create ();
    case rmt_event_queue_total_nodes_listen::event_id:
      return rmt_event_queue_total_nodes_listen::create ();
    case rmt_event_get_start_script::event_id:
      return rmt_event_get_start_script::create ();
    case rmt_event_get_kill_script::event_id:
      return rmt_event_get_kill_script::create ();
    case rmt_event_get_change_queue_script::event_id:
      return rmt_event_get_change_queue_script::create ();
    case rmt_event_get_default_thread_count::event_id:
      return rmt_event_get_default_thread_count::create ();
    case rmt_event_get_custom_thread_count_for_queues::event_id:
      return rmt_event_get_custom_thread_count_for_queues::create ();
    case rmt_event_get_default_node_count::event_id:
      return rmt_event_get_default_node_count::create ();
    case rmt_event_get_default_queue::event_id:
      return rmt_event_get_default_queue::create ();
    case rmt_event_qstat_listen::event_id:
      return rmt_event_qstat_listen::create ();
    case rmt_event_get_dispatcher_updates::event_id:
      return rmt_event_get_dispatcher_updates::create ();
    case rmt_event_get_self_actor_id::event_id:
      return rmt_event_get_self_actor_id::create ();
    case rmt_event_start_job::event_id:
      return rmt_event_start_job::create ();
    case rmt_event_start_job_get_stdouterr::event_id:
      return rmt_event_start_job_get_stdouterr::create ();
    case rmt_event_launch_runorvn_sh::event_id:
      return rmt_event_launch_runorvn_sh::create ();
    case rmt_event_kill_job::event_id:
      return rmt_event_kill_job::create ();
    case rmt_event_change_queue_of_job::event_id:
      return rmt_event_change_queue_of_job::create ();
    case rmt_event_authenticate::event_id:
      return rmt_event_authenticate::create ();
    case rmt_event_authenticate_by_crypted_password::event_id:
      return rmt_event_authenticate_by_crypted_password::create ();
    case rmt_event_get_dispatcher_feature_list::event_id:
      return rmt_event_get_dispatcher_feature_list::create ();
    case rmt_event_get_version_suffix_list::event_id:
      return rmt_event_get_version_suffix_list::create ();
    case rmt_event_get_user_version_suffix_list::event_id:
      return rmt_event_get_user_version_suffix_list::create ();
    case rmt_event_get_version_ext_info::event_id:
      return rmt_event_get_version_ext_info::create ();
    case rmt_event_actor_finished::event_id:
      return rmt_event_actor_finished::create ();
    default:
      return nullptr;
    }
}

void register_dispatcher_event_group ()
{
  rmt_event_groups ().append (std::make_unique<rmt_dispatcher_group_t> ());
}
