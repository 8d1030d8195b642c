/*
 * Instantiates the listed dispatcher queue event classes and defines how each of the three
 * listening events folds a later answer into the one it keeps: the queue load and total-node
 * counts are overwritten, job updates appended. Every merge goes through merge_same_class, which
 * refuses an answer of another id or class with RMT_ERROR_WRONG_ANSWER and leaves the stored event
 * untouched.
 */
#include "events/dispatcher_queue_events.h"

#include "events/dispatcher_classes.h"
#include "protocol/events/event_class_impl.h"

RMT_DISPATCHER_QUEUE_EVENT_CLASSES (RMT_INSTANTIATE_EVENT_CLASS)

namespace
{

// The checks every merge makes: the later answer is of this answer's class.
template <class Event, class Merge>
rmt_error_t merge_same_class (Event &stored, rmt_event_t &later_answer, Merge merge)
{
  // The id is compared first, so the dynamic_cast runs only for an answer claiming this event's
  // id; an answer with that id but another class still yields null and is refused.
  Event *later = later_answer.id == stored.id ? dynamic_cast<Event *> (&later_answer) : nullptr;
  if (!later)
    return rmt_error_t (RMT_ERROR_WRONG_ANSWER);
  merge (*later);
  return rmt_error_t ();
}

}

rmt_error_t rmt_event_queue_load_listen::merge_answer (rmt_event_t &later_answer)
{
  // Only the four counts are copied; queue_name and the output pointers stay as in the stored
  // event.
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
