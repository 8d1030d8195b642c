/*
 * Runs one simulation over a session_link_t. serve loops on the owner thread. It flushes the log,
 * gives memory back, waits for a request until wait_deadline and passes each request it gets to
 * handle. When a wait ends empty, it runs a step that has come due. Meanwhile the receiver thread
 * serves schedule-neutral requests through serve_while_waiting, which calls the same handle.
 * handle checks the numbers, applies the once-refused switch, answers version requests or calls
 * serve_request, falsifies successful answers and sends them. start_run, run_one_step and
 * change_state move current_state, target and next_step.
 */
#include "stand_in/simulation_session.h"

#include <unistd.h>

#include <algorithm>

#include "events/gui_ext_api_events.h"
#include "events/job_control_events.h"
#include "foundation/build_info.h"
#include "protocol/events/base_events.h"
#include "protocol/connection/protocol_versions.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "stand_in/calendar.h"
#include "stand_in/false_answers.h"
#include "stand_in/job_answers.h"
#include "stand_in/request_numbers.h"

// The answer is written into the request object itself; the return only says whether it was a
// version request.
bool answer_version_request (rmt_event_t &request, const stand_in_switches_t &switches)
{
  switch (request.id)
    {
    case RMT_EVENT_CHECK_API_VERSION:
      {
        auto &check = static_cast<rmt_event_check_api_version &> (request);
        // Both bounds must hold: the sender's current version is at least 0.8, and its minimum is
        // at most the switches' version.
        bool accepted
          = Orvapi_version_t (0, 8) <= check.cur_api_version && check.min_api_version <= switches.api_version;
        // The refuse_version_check switch answers 0 even when the versions match; the request
        // still counts as answered.
        check.result = accepted && switches.fault != stand_in_fault_t::refuse_version_check ? 1 : 0;
        return true;
      }
    case RMT_EVENT_API_VERSION:
      static_cast<rmt_event_api_version &> (request).version = switches.api_version;
      return true;
    case RMT_EVENT_ORVN_VERSION:
      static_cast<rmt_event_orvn_version &> (request).version = orvn_string (get_build_version (false));
      return true;
    default:
      return false;
    }
}

simulation_session_t::simulation_session_t (session_link_t &link_, tank_simulation_t simulation,
                                            const stand_in_switches_t &switches_, std::FILE *log_)
  : link (link_), tank (std::move (simulation)), switches (switches_), false_answers (switches_.fault), log (log_)
{
}

void simulation_session_t::serve (const std::atomic<bool> &cancel)
{
  // Passes through OPENING before PAUSED, so the dispatcher is notified of both.
  change_state (ORVN_STATE_OPENING);
  change_state (ORVN_STATE_PAUSED);
  link.serve_while_waiting ([this] (rmt_event_p &request) { return serve_while_waiting (request); });
  while (!cancel && link.connected ())
    {
      flush_log_now_and_then ();
      give_memory_back_when_idle ();
      // Null when the deadline passed or the receiver thread served what came.
      if (rmt_event_p request = link.next_request (wait_deadline ()))
        {
          // handle returns false after answering a stop or a close.
          if (!handle (std::move (request)))
            break;
          continue;
        }
      // The wait ended without a request: whatever the receiver thread
      // answered in the meantime shows now.
      flush_log ();
      // A wait that ended at the flush interval before next_step just loops again.
      if (current_state == ORVN_STATE_CALCULATING && std::chrono::steady_clock::now () >= next_step)
        run_one_step ();
    }
  // What comes after the session is left for nobody, as before it began.
  link.serve_while_waiting (nullptr);
  std::fflush (log);
}

std::chrono::steady_clock::time_point simulation_session_t::wait_deadline () const
{
  const std::chrono::steady_clock::time_point latest = std::chrono::steady_clock::now () + log_flush_interval;
  if (current_state != ORVN_STATE_CALCULATING)
    return latest;
  // While a run goes, the sooner of the two: a step due in 30 ms gives a 30 ms wait, one due in 2
  // s gives 100 ms.
  return std::min (next_step, latest);
}

void simulation_session_t::give_memory_back_when_idle ()
{
  if (memory.return_when_idle (link.last_large_traffic ()))
    std::fprintf (log, "free memory given back to the system: %.1f MiB resident\n",
                  double (resident_bytes ()) / (1024 * 1024));
}

void simulation_session_t::flush_log_now_and_then ()
{
  // Checked on every turn, so a steady stream of requests still gets the log flushed about once
  // per interval.
  if (std::chrono::steady_clock::now () - log_flushed >= log_flush_interval)
    flush_log ();
}

void simulation_session_t::flush_log ()
{
  std::fflush (log);
  log_flushed = std::chrono::steady_clock::now ();
}

bool simulation_session_t::serve_while_waiting (rmt_event_p &request)
{
  switch (request->id)
    {
    case RMT_EVENT_RUN_TO_DATE:
    case RMT_EVENT_EXTERNAL_RUN:
    case RMT_EVENT_EXTERNAL_PAUSE:
    case RMT_EVENT_STOP:
    case RMT_EVENT_EXTERNAL_ASK_TO_CLOSE:
      // These change the run's schedule or end the session; false leaves them for serve's own
      // thread.
      return false;
    default:
      // None of the others ends the session.
      (void) handle (std::move (request));
      return true;
    }
}

void simulation_session_t::run_one_step ()
{
  tank.advance_one_step ();
  std::fprintf (log, "step %d of %d done\n", tank.current_step (), tank.total_steps ());
  std::fflush (log);
  if (switches.fault == stand_in_fault_t::die_in_run)
    {
      std::fprintf (log, "dying in the middle of the run\n");
      std::fflush (log);
      // Answers already given still go out, so that the test sees the run
      // start before the process dies.
      link.close ();
      // _exit ends the process at once, without destructors or atexit handlers.
      _exit (9);
    }
  // The pause is measured from the end of the step.
  next_step = std::chrono::steady_clock::now () + switches.step_pause;
  // Finishing comes before reaching the target, so a run to the end date ends CALCULATED, not
  // PAUSED.
  if (tank.finished ())
    change_state (ORVN_STATE_CALCULATED);
  else if (seconds_between (tank.current_date (), target) <= 0)
    change_state (ORVN_STATE_PAUSED);
}

rmt_error_t simulation_session_t::start_run (const time_moment_record &date)
{
  if (tank.finished ())
    return rmt_error_t (RMT_ERROR_CANNOT_RUN_BEYOND_LAST_TIMESTEP);
  // A date past the end is refused before its distance from the current date is looked at.
  if (seconds_between (tank.end_date (), date) > 0)
    return rmt_error_t (RMT_ERROR_CANNOT_RUN_BEYOND_LAST_TIMESTEP);
  std::int64_t ahead = seconds_between (tank.current_date (), date);
  if (ahead < 0)
    return rmt_error_t (RMT_ERROR_CANNOT_RUN_TO_PAST);
  // A run to the current date succeeds without a change of state or a notification.
  if (ahead == 0)
    return rmt_error_t ();
  target = date;
  // A run that is already going only gets a new target and keeps its step's due time; a new run
  // waits one pause before its first step.
  if (current_state != ORVN_STATE_CALCULATING)
    {
      next_step = std::chrono::steady_clock::now () + switches.step_pause;
      change_state (ORVN_STATE_CALCULATING);
    }
  return rmt_error_t ();
}

bool simulation_session_t::handle (rmt_event_p request)
{
  rmt_error_t result;
  bool goes_on = true;
  // The numbers check comes first, so neither the once-refused switch nor a version answer sees a
  // non-finite value.
  if (rmt_error_t numbers = check_request_numbers (*request); !numbers.ok ())
    result = std::move (numbers);
  else if (request->id == once_refused_event (switches.fault) && !first_refusal_given)
    {
      first_refusal_given = true;
      result = rmt_error_t (RMT_ERROR_UNAVAILABLE_BEFORE_OPEN,
                            request->id == RMT_EVENT_STOP ? "the first stop fails (a test switch)"
                                                          : "the first API version request fails (a test switch)");
    }
  else if (!answer_version_request (*request, switches))
    result = serve_request (*request, goes_on);
  // Only successful answers go through false_answers; refusals go out as they are.
  if (result.ok ())
    request = false_answers.falsify (std::move (request));
  // Sent even for a stop or a close, before serve's loop ends.
  link.answer (std::move (request), result, log);
  return goes_on;
}

rmt_error_t simulation_session_t::serve_request (rmt_event_t &request, bool &goes_on)
{
  rmt_error_t result;
  switch (request.id)
    {
    case RMT_EVENT_STATE:
      static_cast<rmt_event_state &> (request).state = current_state;
      break;
    case RMT_EVENT_RUN_TO_DATE:
      {
        auto &run = static_cast<rmt_event_run_to_date &> (request);
        // An invalid date's error becomes the answer, and start_run is not reached.
        result = run.date.is_valid ();
        if (result.ok ())
          result = start_run (run.date.record ());
        break;
      }
    case RMT_EVENT_EXTERNAL_RUN:
      result = start_run (tank.end_date ());
      break;
    case RMT_EVENT_EXTERNAL_PAUSE:
      // A pause while not calculating is answered with success and changes nothing.
      if (current_state == ORVN_STATE_CALCULATING)
        change_state (ORVN_STATE_PAUSED);
      break;
    case RMT_EVENT_STOP:
    case RMT_EVENT_EXTERNAL_ASK_TO_CLOSE:
      goes_on = false;
      break;
    default:
      // Data requests that the configured API version does not know are refused as unsupported.
      if (job_version_knows_event (switches.api_version, request.id))
        result = answer_job_request (tank, request);
      else
        result = rmt_error_t (RMT_ERROR_UNSUPPORTED_EVENT);
      break;
    }
  return result;
}

void simulation_session_t::change_state (orvn_state_t state)
{
  // Each call logs and notifies, whether or not the state differs from before.
  current_state = state;
  std::fprintf (log, "state %s at step %d\n", orvn_state_name (state), tank.current_step ());
  std::fflush (log);
  link.notify (RMT_NOTIFICATION_TASK_STATUS_CHANGED);
}
