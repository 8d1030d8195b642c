#include "events/dispatcher_queue_events.h"

#include "protocol/event_class_impl.h"

template class rmt_event_class<rmt_event_get_calc_jobs>;
template class rmt_event_class<rmt_event_queue_job_ids>;
template class rmt_event_class<rmt_event_qstat_job_name>;
template class rmt_event_class<rmt_event_qstat_user_name>;
template class rmt_event_class<rmt_event_qstat_mpi_nodes>;
template class rmt_event_class<rmt_event_qstat_status>;
template class rmt_event_class<rmt_event_qstat_queue>;
template class rmt_event_class<rmt_event_get_queues, rmt_event_t, rmt_with_callback>;
template class rmt_event_class<rmt_event_queue_load_listen>;
template class rmt_event_class<rmt_event_get_default_gpu_count, rmt_answer_flag_event_t>;
template class rmt_event_class<rmt_event_get_job_manager_type, rmt_answer_flag_event_t>;
template class rmt_event_class<rmt_event_queue_total_nodes_listen, rmt_answer_flag_event_t>;
template class rmt_event_class<rmt_event_get_start_script>;
template class rmt_event_class<rmt_event_get_kill_script>;
template class rmt_event_class<rmt_event_get_change_queue_script>;
template class rmt_event_class<rmt_event_get_default_thread_count>;
template class rmt_event_class<rmt_event_get_custom_thread_count_for_queues>;
template class rmt_event_class<rmt_event_get_default_node_count>;
template class rmt_event_class<rmt_event_get_default_queue, rmt_event_t, rmt_with_callback>;
template class rmt_event_class<rmt_event_qstat_listen>;
template class rmt_event_class<rmt_event_get_dispatcher_updates>;
template class rmt_event_class<rmt_event_get_self_actor_id, rmt_answer_flag_event_t>;

namespace
{

// The checks every merge makes: the later answer is of this answer's class.
template <class Event, class Merge>
rmt_error_t merge_same_class (Event &stored, rmt_event_t &later_answer, Merge merge)
{
  Event *later = later_answer.id == stored.id ? dynamic_cast<Event *> (&later_answer) : nullptr;
  if (!later)
    return rmt_error_t (RMT_ERROR_WRONG_ANSWER);
  merge (*later);
  return rmt_error_t ();
}

}

rmt_error_t rmt_event_queue_load_listen::merge_answer (rmt_event_t &later_answer)
{
  return merge_same_class (*this, later_answer, [this] (const rmt_event_queue_load_listen &later) {
    n_waiting_jobs = later.n_waiting_jobs;
    n_running_jobs = later.n_running_jobs;
    n_occupied_nodes = later.n_occupied_nodes;
    n_requested_nodes = later.n_requested_nodes;
  });
}

rmt_error_t rmt_event_queue_total_nodes_listen::merge_answer (rmt_event_t &later_answer)
{
  return merge_same_class (*this, later_answer, [this] (const rmt_event_queue_total_nodes_listen &later) {
    n_total_nodes = later.n_total_nodes;
  });
}

rmt_error_t rmt_event_qstat_listen::merge_answer (rmt_event_t &later_answer)
{
  return merge_same_class (*this, later_answer, [this] (const rmt_event_qstat_listen &later) {
    qstat_updates.insert (qstat_updates.end (), later.qstat_updates.begin (), later.qstat_updates.end ());
  });
}
