#include "api/job/start_look.h"

#include <algorithm>

#include "api/client/rmt_external_client.h"
#include "events/dispatcher_queue_events.h"
#include "foundation/clock_services.h"
#include "foundation/vocabulary/rmt_error_codes.h"

start_look_t::~start_look_t ()
{
  running.handle.release ();
  queued.handle.release ();
}

bool start_look_t::question_t::names (int32_t job) const
{
  return result.ok () && std::binary_search (listed.begin (), listed.end (), job);
}

rmt_error_t start_look_t::ask (rmt_external_client_t &client)
{
  stage = stage_t::idle;
  for (question_t *question : {&running, &queued})
    {
      question->handle.release ();
      question->listed.clear ();
      question->result = rmt_error_t ();
      question->answered = false;
    }
  asked_at = client.get_job_tracker ().mark ();
  auto running_jobs = std::make_unique<rmt_event_get_calc_jobs> ();
  running_jobs->calc_jobs_out = &running.listed;
  rmt_error_t sent = client.ask_dispatcher (std::move (running_jobs), running.handle);
  if (!sent.ok ())
    return sent;
  auto queue = std::make_unique<rmt_event_queue_job_ids> ();
  queue->queue_job_ids_out = &queued.listed;
  sent = client.ask_dispatcher (std::move (queue), queued.handle);
  if (!sent.ok ())
    {
      running.handle.release ();
      return sent;
    }
  stage = stage_t::asked;
  return rmt_error_t ();
}

bool start_look_t::take_one (question_t &question, int32_t wait_ms)
{
  if (question.answered)
    return true;
  const rmt_error_t answered = question.handle.wait (wait_ms);
  if (answered.code == RMT_ERROR_WAIT_TIMEOUT)
    return false;
  question.result = answered;
  question.answered = true;
  question.handle.release ();
  // Sorted once: a look may be asked about many jobs.
  std::sort (question.listed.begin (), question.listed.end ());
  return true;
}

bool start_look_t::take (int32_t wait_ms)
{
  if (stage != stage_t::asked)
    return stage == stage_t::answered;
  const int64_t deadline_us = monotonic_microseconds () + int64_t (wait_ms) * 1000;
  auto left_ms = [wait_ms, deadline_us] {
    if (wait_ms <= 0)
      return wait_ms;
    return static_cast<int32_t> (std::max<int64_t> (0, (deadline_us - monotonic_microseconds () + 999) / 1000));
  };
  if (take_one (running, left_ms ()) && take_one (queued, left_ms ()))
    stage = stage_t::answered;
  return stage == stage_t::answered;
}

start_look_t::outcome_t start_look_t::apply (rmt_external_client_t &client, int32_t job)
{
  if (stage != stage_t::answered)
    return outcome_t::unknown;
  rmt_job_tracker_t &jobs = client.get_job_tracker ();
  if (running.names (job))
    {
      (void) jobs.take_running_job (job, asked_at);
      return outcome_t::started;
    }
  if (queued.names (job))
    {
      jobs.note_held (job, asked_at);
      return outcome_t::held;
    }
  if (!running.result.ok () || !queued.result.ok ())
    return outcome_t::unknown;
  switch (client.end_job_not_held (job, asked_at))
    {
    case rmt_job_tracker_t::not_held_t::ended:
      return outcome_t::ended;
    case rmt_job_tracker_t::not_held_t::never_held:
      return outcome_t::never_held;
    case rmt_job_tracker_t::not_held_t::unchanged:
      break;
    }
  return outcome_t::unknown;
}
