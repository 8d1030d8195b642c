#include "api/job/job_impl.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <fmt/format.h>

#include "api/iface/own_question.h"
#include "api/requesters/static_data_requester_impl.h"
#include "api/requesters/well_data_requester_impl.h"

Orvapi_job_t *job_impl_t::make_job (int32_t job_id, const client_link_p &client)
{
  auto impl = std::make_unique<job_impl_t> ();
  impl->job_id = job_id;
  impl->client = client;
  impl->record
    = client->client ().get_job_records ().record_of (impl->handler_job (), client->client ().get_job_tracker ());
  impl->job_interface = std::make_unique<rmt_iface_to_job_for_external_client_t> (client->sender (), job_id);
  impl->well_data_requester = well_data_requester_impl_t::create (impl.get ());
  impl->static_data_requester = static_data_requester_impl_t::create (impl.get ());
  Orvapi_job_t *job = new Orvapi_job_t ();
  job->impl = impl.release ();
  return job;
}

namespace
{

// Why a stop kept for a job that never registered is not sent: the job is
// ended through the dispatcher instead. `own`: the stop was asked through
// the object being freed, not through another object of the job.
rmt_error_t stop_taken_back (bool own)
{
  if (own)
    return rmt_error_t (RMT_ERROR_TASK_ENDED,
                        "Task already ended: the job object was freed before the job registered, so its stop was "
                        "taken back and the job is ended through the dispatcher");
  return rmt_error_t (RMT_ERROR_TASK_ENDED,
                      "Task already ended: another object of the job was freed before the job registered, so the "
                      "stop kept for the job was taken back and the job is ended through the dispatcher");
}

// Waits for the answers of the look while the job is not known, applying
// each as it comes: what they told. The job's start ends the wait at once,
// told by its notice or by a running-jobs answer alone; so do both
// answers, the job's end, the connection's loss and the time limit.
start_look_t::outcome_t look_while_unknown (rmt_external_client_t &client, start_look_t &look, int32_t job)
{
  constexpr int32_t slice_ms = 20;
  const auto deadline = std::chrono::steady_clock::now () + std::chrono::milliseconds (own_question::dispatcher_answer_ms);
  start_look_t::outcome_t told = start_look_t::outcome_t::unknown;
  while (!client.get_job_tracker ().is_job_known (job))
    {
      const bool answered = look.take (slice_ms);
      told = look.apply (client, job);
      if (answered || std::chrono::steady_clock::now () >= deadline)
        break;
    }
  return told;
}

// Whole milliseconds from now to `moment` (rounded up; 0 once passed).
int32_t ms_until (std::chrono::steady_clock::time_point moment)
{
  const auto left = moment - std::chrono::steady_clock::now ();
  if (left <= std::chrono::steady_clock::duration::zero ())
    return 0;
  return static_cast<int32_t> (std::chrono::ceil<std::chrono::milliseconds> (left).count ());
}

// 35: the dispatcher holds no such job, and is not known to have held one.
rmt_error_t not_issued_error (int32_t job)
{
  return rmt_error_t (RMT_ERROR_TASK_NOT_STARTED, fmt::format ("Task is not started: the dispatcher holds no job {}", job));
}

}

void job_impl_t::free_job (Orvapi_job_t *job)
{
  if (!job)
    return;
  job_impl_t *impl = job->impl;
  // Freeing goes on whether or not the client is still there to wait with.
  (void) impl->with_client_held ([impl] (rmt_external_client_t &client,
                                         rmt_iface_to_job_for_external_client_t &job_interface) {
    rmt_job_tracker_t &jobs = client.get_job_tracker ();
    const int32_t job = impl->handler_job ();
    // The free begins: a loss or close from now on ends its wait.
    const rmt_job_tracker_t::mark_t since = jobs.mark ();
    // A job that has ended for the object is nothing to wait for or end.
    const rmt_job_tracker_t::life_view_t seen = impl->look (client);
    if (!client.is_connected () || seen.state == rmt_job_tracker_t::life_state_t::over)
      return rmt_error_t ();
    auto why = [impl] (int32_t number) {
      const std::vector<int32_t> &own = impl->stops_with_request;
      return stop_taken_back (std::find (own.begin (), own.end (), number) != own.end ());
    };
    if (client.take_back_held (job, why))
      {
        // Its stop never reached it. The job may have gone meanwhile: the
        // dispatcher's answer changes nothing, and is not waited for.
        rmt_iface_to_remote_queue_manager_for_external_client_t queue (job_interface.get_client ());
        (void) own_question::tell ([&] (rmt_request_handle_t *handle) { return queue.kill_job (job, handle); });
      }
    else if (seen.state == rmt_job_tracker_t::life_state_t::running
             || seen.state == rmt_job_tracker_t::life_state_t::ended)
      (void) impl->wait_ended (client, since);
    return rmt_error_t ();
  });
  well_data_requester_impl_t::free (impl->well_data_requester);
  static_data_requester_impl_t::free (impl->static_data_requester);
  impl->job_interface.reset ();
  impl->job_id = -1;
  delete impl;
  job->impl = nullptr;
  delete job;
}

rmt_error_t job_impl_t::check_issued (rmt_external_client_t &client, start_look_t &look) const
{
  rmt_job_tracker_t &jobs = client.get_job_tracker ();
  const int32_t job = handler_job ();
  if (jobs.is_job_known (job) || jobs.is_job_launched (job))
    return rmt_error_t ();
  if (look.ask (client).ok () && look_while_unknown (client, look, job) == start_look_t::outcome_t::never_held)
    return not_issued_error (job);
  return rmt_error_t ();
}

rmt_error_t job_impl_t::wait_started (rmt_external_client_t &client, rmt_job_tracker_t::mark_t since,
                                      start_look_t &look)
{
  rmt_job_tracker_t &jobs = client.get_job_tracker ();
  const int32_t job = handler_job ();
  const auto period = std::chrono::milliseconds (own_question::notice_recheck_ms);
  auto next_look = std::chrono::steady_clock::now () + period;
  // Both notices may have been lost: the job may run, or may have come and
  // gone between two looks.
  for (;;)
    {
      rmt_error_t waited = jobs.wait_life_started (record->life, since, ms_until (next_look));
      if (waited.code != RMT_ERROR_WAIT_TIMEOUT)
        return waited;
      // Asked whether or not the looks before have been answered: an
      // answer may never come. Theirs still count, and this one's are
      // waited for until the next look is due. A look that cannot be sent
      // leaves the wait to the connection's loss or close.
      (void) look.ask (client);
      next_look = std::chrono::steady_clock::now () + period;
      (void) look.take (ms_until (next_look));
      if (look.apply (client, job) == start_look_t::outcome_t::never_held)
        return not_issued_error (job);
    }
}

rmt_error_t job_impl_t::wait_ended (rmt_external_client_t &client, rmt_job_tracker_t::mark_t since)
{
  rmt_job_tracker_t &jobs = client.get_job_tracker ();
  for (;;)
    {
      rmt_error_t waited = jobs.wait_life_ended (record->life, since, own_question::notice_recheck_ms);
      if (waited.code != RMT_ERROR_WAIT_TIMEOUT)
        return waited;
      int32_t state = 0;
      (void) own_question::ask_within ("the job's state", own_question::simulator_answer_ms,
                                       [&] (rmt_request_handle_t *handle) { return job_interface->state (&state, handle); });
    }
}

rmt_error_t job_impl_t::may_act (rmt_external_client_t &client) const
{
  using life_state_t = rmt_job_tracker_t::life_state_t;
  const rmt_job_tracker_t::life_view_t seen = look (client);
  if (seen.end == rmt_job_tracker_t::life_end_t::left)
    return other_dispatcher_error ();
  rmt_error_t connected = client.check_connected (true);
  if (!connected.ok ())
    return connected;
  if (seen.state == life_state_t::over)
    return ended_for_object_error (seen.end);
  if (seen.stop_taken)
    return stopped_job_error ();
  return rmt_error_t ();
}

rmt_error_t job_impl_t::manager_freed_error ()
{
  return rmt_error_t (RMT_ERROR_DISPATCHER_IS_DOWN, "the manager of this job has been freed");
}

rmt_error_t job_impl_t::other_dispatcher_error ()
{
  return rmt_error_t (RMT_ERROR_DISPATCHER_IS_DOWN,
                      "Dispatcher is down: the job ran on a dispatcher that its manager has left for another one");
}

rmt_error_t job_impl_t::ended_for_object_error (rmt_job_tracker_t::life_end_t why) const
{
  using life_end_t = rmt_job_tracker_t::life_end_t;
  const char *seen = why == life_end_t::superseded ? "its end was seen, and another job has started under its id since"
                     : why == life_end_t::lost
                       ? "the connection to its dispatcher was lost, and the dispatcher may have been started again "
                         "since, numbering its jobs anew"
                       : "its end was seen";
  return rmt_error_t (RMT_ERROR_TASK_ENDED,
                      fmt::format ("Task already ended: the job this object was made for has ended for this client "
                                   "({}); job {} may name another job now: get a new object for it",
                                   seen, job_id));
}

rmt_error_t job_impl_t::stopped_job_error ()
{
  return rmt_error_t (RMT_ERROR_TASK_ENDED, "Task already ended: the job has been stopped");
}

void Orvapi::orvn_free_job (Orvapi_job_t *job)
{
  job_impl_t::free_job (job);
}
