/*
 * Takes a launched job from launch to one outcome by polling. The constructor starts a timer whose
 * ticks call tick, and tick reduces the manager's connection and the job's started, ended and
 * overdue flags to one step through next_step. Any step but wait stops the timer and clears the
 * job pointer. It then calls one of ready or failed with the job and schedules the watch's
 * deletion. A watch destroyed while still holding the job stops a running job and passes it to
 * job_reaper_t.
 */
#include "core/job_start_watch.h"

#include "core/job_reaper.h"

// The order of the tests settles ties: a lost connection beats everything, and a job seen both
// started and ended counts as ended before start. For example, (true, true, true, false) gives
// ended_before_start, not check_compatibility.
job_start_watch_t::step_t job_start_watch_t::next_step (bool connected, bool started, bool ended, bool overdue)
{
  if (!connected)
    return step_t::connection_lost;
  if (started && !ended)
    return step_t::check_compatibility;
  if (ended)
    return step_t::ended_before_start;
  // overdue is consulted only when the job has neither started nor ended, so a start seen on the
  // deadline tick still goes to the compatibility check.
  if (overdue)
    return step_t::timed_out;
  return step_t::wait;
}

job_start_watch_t::job_start_watch_t (Orvapi_manager_t *manager_, Orvapi_job_t *job_, ready_t ready_, failed_t failed_,
                                      QObject *parent, int timeout_ms_, int interval_ms)
  : QObject (parent), manager (manager_), job (job_), ready (std::move (ready_)), failed (std::move (failed_)),
    timeout_ms (timeout_ms_), deadline (timeout_ms_)
{
  connect (&timer, &QTimer::timeout, this, &job_start_watch_t::tick);
  timer.start (interval_ms);
}

job_start_watch_t::~job_start_watch_t ()
{
  // A null job means tick has already given the job to ready or failed, which took it over.
  if (job == nullptr)
    return;
  if (job->is_job_started () && !job->is_job_ended ())
    (void) job->stop ();
  // No model path is passed, so holds_job_of never reports a job handed over from here.
  job_reaper_t::instance ().hand_over (job);
}

void job_start_watch_t::tick ()
{
  if (job == nullptr)
    return;
  const step_t step = next_step (manager->is_connected () != 0, job->is_job_started () != 0, job->is_job_ended () != 0,
                                 deadline.hasExpired ());
  if (step == step_t::wait)
    return;
  // The timer stops and the job pointer is cleared before any callback runs, so a later tick or
  // the destructor finds no job and does nothing.
  timer.stop ();
  Orvapi_job_t *const taken = job;
  job = nullptr;
  switch (step)
    {
    case step_t::check_compatibility:
      if (const Orvapi_error_t error = taken->check_compatibility (); !error.ok ())
        {
          (void) taken->stop (); // a refused job must not run on unseen
          failed ("Compatibility check failed", error, taken);
        }
      else
        ready (taken);
      break;
    case step_t::ended_before_start:
      failed ("Error while waiting job to start", Orvapi_error_t (33), taken);
      break;
    case step_t::timed_out:
      // Whoever takes the job over hands it to the reaper, which stops it
      // without waiting for it to register.
      failed ("Error while waiting job to start",
              Orvapi_error_t (100, QString ("the job did not start within %1 s (setting job_start_timeout_s) and "
                                            "was given up; it is stopped should it start later")
                                     .arg (timeout_ms / 1000.0)
                                     .toUtf8 ()
                                     .constData ()),
              taken);
      break;
    case step_t::connection_lost:
    default:
      failed ("Error while waiting job to start", Orvapi_error_t (5), taken);
      break;
    }
  // deleteLater is used because the watch is still inside its timer's signal; the deferred
  // destructor then sees a null job and hands nothing over.
  deleteLater ();
}
