/*
 * Keeps up to max_on_way looks at the dispatcher in a ring, each asking for its running jobs and
 * its queue together, and turns their answers into what the client's job tracker learns. ask fills
 * the slot after the newest, take waits only on the newest look, and apply walks the looks oldest
 * first, each answer dated by its look's mark.
 */
#include "api/job/start_look.h"

#include <algorithm>

#include "api/client/rmt_external_client.h"
#include "events/dispatcher_queue_events.h"
#include "foundation/clock_services.h"
#include "foundation/vocabulary/rmt_error_codes.h"

start_look_t::~start_look_t ()
{
  for (look_t &look : looks)
    look.drop ();
}

bool start_look_t::question_t::names (int32_t job) const
{
  return told () && std::binary_search (listed.begin (), listed.end (), job);
}

bool start_look_t::question_t::take (int32_t wait_ms)
{
  if (answered)
    return true;
  // A timeout leaves the handle held so a later take can still collect the answer; any other
  // outcome, a failure included, counts as answered.
  const rmt_error_t outcome = handle.wait (wait_ms);
  if (outcome.code == RMT_ERROR_WAIT_TIMEOUT)
    return false;
  result = outcome;
  answered = true;
  handle.release ();
  // Sorted once: a look may be asked about many jobs.
  std::sort (listed.begin (), listed.end ());
  return true;
}

void start_look_t::question_t::drop ()
{
  handle.release ();
  listed.clear ();
  result = rmt_error_t ();
  answered = false;
}

void start_look_t::look_t::drop ()
{
  running.drop ();
  queued.drop ();
}

rmt_error_t start_look_t::ask (rmt_external_client_t &client)
{
  if (count == max_on_way)
    {
      // A full ring drops the oldest look so its slot can take the new one; that look's late
      // answers are then discarded.
      looks[oldest].drop ();
      oldest = (oldest + 1) % max_on_way;
      --count;
    }
  look_t &look = nth (count);
  look.drop ();
  look.asked_at = client.get_job_tracker ().mark ();
  auto running_jobs = std::make_unique<rmt_event_get_calc_jobs> ();
  running_jobs->calc_jobs_out = &look.running.listed;
  rmt_error_t sent = client.ask_dispatcher (std::move (running_jobs), look.running.handle);
  if (!sent.ok ())
    return sent;
  auto queue = std::make_unique<rmt_event_queue_job_ids> ();
  queue->queue_job_ids_out = &look.queued.listed;
  sent = client.ask_dispatcher (std::move (queue), look.queued.handle);
  if (!sent.ok ())
    {
      // The running-jobs question already went out, so it is released too; count stays, leaving
      // the slot free for the next ask.
      look.drop ();
      return sent;
    }
  ++count;
  return rmt_error_t ();
}

bool start_look_t::take (int32_t wait_ms)
{
  if (count == 0)
    return false;
  const int64_t deadline_us = monotonic_microseconds () + int64_t (wait_ms) * 1000;
  // Milliseconds left until the deadline, rounded up (1500 µs left gives 2); a wait_ms of 0 or
  // less is passed on unchanged, so 0 only looks.
  auto left_ms = [wait_ms, deadline_us] {
    if (wait_ms <= 0)
      return wait_ms;
    return static_cast<int32_t> (std::max<int64_t> (0, (deadline_us - monotonic_microseconds () + 999) / 1000));
  };
  look_t &newest = nth (count - 1);
  // The queue answer is waited for only once the running-jobs one has come, both within the same
  // deadline.
  const bool answered = newest.running.take (left_ms ()) && newest.queued.take (left_ms ());
  // The earlier looks' answers, which come before the newest's when they
  // come at all.
  for (size_t n = 0; n + 1 < count; ++n)
    {
      (void) nth (n).running.take (0);
      (void) nth (n).queued.take (0);
    }
  return answered;
}

start_look_t::fact_t start_look_t::fact_of (const look_t &look, int32_t job)
{
  if (look.running.names (job))
    return fact_t::running;
  if (look.queued.names (job))
    return fact_t::held;
  if (look.running.told () && look.queued.told ())
    return fact_t::gone;
  return fact_t::none;
}

start_look_t::outcome_t start_look_t::apply (rmt_external_client_t &client, int32_t job)
{
  rmt_job_tracker_t &jobs = client.get_job_tracker ();
  // In the order the looks were asked: a queue that held the job tells
  // that the dispatcher held it, whatever a later look says; only the
  // latest look that tells anything may tell that it is gone.
  fact_t latest = fact_t::none;
  rmt_job_tracker_t::mark_t since = 0;
  for (size_t n = 0; n < count; ++n)
    {
      const look_t &look = nth (n);
      const fact_t told = fact_of (look, job);
      if (told == fact_t::running)
        {
          (void) jobs.take_running_job (job, look.asked_at);
          return outcome_t::started;
        }
      if (told == fact_t::held)
        jobs.note_held (job, look.asked_at);
      if (told != fact_t::none)
        {
          latest = told;
          since = look.asked_at;
        }
    }
  // E.g. a first look telling held and a second telling gone leave latest at gone and since at the
  // second look's mark, so the tracker judges the end from then.
  if (latest != fact_t::gone)
    return latest == fact_t::held ? outcome_t::held : outcome_t::unknown;
  switch (client.end_job_not_held (job, since))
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
