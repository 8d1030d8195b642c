#include "core/job_poll.h"

namespace
{
// Codes of the client library: the job ended, the connection was lost.
constexpr int task_ended = 33;
constexpr int connection_lost = 5;
constexpr int task_not_started = 35;
} // namespace

bool means_job_ended (int code, bool seen_started, bool connected_to_it)
{
  if (code == task_ended)
    return true;
  // The connection no longer knows the started job, or the job's own link
  // went while ours is up: the job has ended.
  return seen_started && (code == task_not_started || (code == connection_lost && connected_to_it));
}

bool means_job_lost (int code)
{
  return code == task_ended || code == task_not_started || code == connection_lost;
}

job_poll_t::job_poll_t (job_access_t *job_) : job (job_) {}

job_poll_t::event_t job_poll_t::fail (const Orvapi_error_t &error)
{
  finished = true;
  if (means_job_ended (error.id (), started, job->is_job_started () != 0))
    return ENDED;
  failure = error;
  return FAILED;
}

job_poll_t::event_t job_poll_t::tick (bool *started_now)
{
  if (started_now != nullptr)
    *started_now = false;
  if (finished)
    return NOTHING;
  if (job->is_job_ended ())
    {
      finished = true;
      return ENDED;
    }
  if (!started)
    {
      if (!job->is_job_started ())
        return NOTHING;
      started = true;
      if (started_now != nullptr)
        *started_now = true;
    }
  else if (!job->is_job_started ())
    // A started job is known as started until the connection goes.
    return fail (Orvapi_error_t (connection_lost, "the connection to the dispatcher was lost"));
  if (paused)
    return STAY_PAUSED;

  Orvapi_job_state_t answered = ORVN_STATE_INVALID;
  Orvapi_error_t error = job->state (&answered);
  if (!error.ok ())
    return fail (error);
  job_state = answered;
  if (answered != ORVN_STATE_OPENING)
    {
      int answered_step = step;
      error = job->current_step (&answered_step);
      if (!error.ok ())
        return fail (error);
      step = answered_step;
    }
  if (answered != ORVN_STATE_PAUSED && answered != ORVN_STATE_CALCULATED)
    return RUNNING;
  paused = true;
  return PAUSED;
}
