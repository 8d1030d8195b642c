#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>

#include "protocol/wire/api_enumerations.h"
#include "stand_in/false_answers.h"
#include "stand_in/fault_switch.h"
#include "stand_in/memory_pool.h"
#include "stand_in/session_link.h"
#include "stand_in/tank_simulation.h"

// One simulation served on one registered link: a console job, or a
// graphical document of the main window. It answers the version events,
// the state, run to a date, stop, the document's run, pause and close, and
// every data request of its model (job_answers.h). A run goes step by step
// with a pause between steps (stand_in_switches_t); requests are answered
// between steps. Every change of state is sent to the dispatcher as
// RMT_NOTIFICATION_TASK_STATUS_CHANGED and written to the log. The log is
// flushed at every change of state and every step, whenever serve's wait
// for a request ends without one (at least every log_flush_interval while
// idle), and at least every log_flush_interval while requests keep coming:
// the line of an answered request shows within about that time.
//
// States: OPENING until serve starts, then PAUSED; CALCULATING while a run
// goes; PAUSED when the run reaches its date or is paused; CALCULATED after
// the last step. A stop or a close is answered and ends serve.
//
// Requests that leave the run's schedule alone (data requests, version
// requests, the state) are served on the link's receiver thread while serve
// waits for the next request or step (session_link_t::serve_while_waiting):
// the waiting thread is not woken for them. A run, a pause, a stop and a
// close are served by serve's own thread.
//
// While a run goes, serve waits for requests until the next step's due
// time itself (the pause after the step before), through every request it
// serves meanwhile, and runs the step as that wait ends: it neither
// wakes before the step to look again nor sleeps past it. Between long
// steps it wakes every log_flush_interval too.
//
// The memory the job freed is given back to the system idle_time after
// the link's traffic was last large (idle_memory_return_t), with a line in
// the log that tells the job's resident memory after it.
//
// The owner's thread runs serve; `cancel` may be set from any thread.
class simulation_session_t
{
public:
  static constexpr std::chrono::milliseconds log_flush_interval {100};

  simulation_session_t (session_link_t &link, tank_simulation_t simulation, const stand_in_switches_t &switches,
                        std::FILE *log);

  // Serves until a stop or a close, the loss of the link, or `cancel`.
  void serve (const std::atomic<bool> &cancel);

  orvn_state_t state () const { return current_state; }
  const tank_simulation_t &simulation () const { return tank; }

private:
  // Answers one request; false when it ends the session. A request that
  // brings a number that is not finite is refused before anything else
  // (check_request_numbers).
  bool handle (rmt_event_p request);
  // The receiver thread's share: serves a request that leaves the schedule
  // alone and returns true; false (request untouched) for the others.
  bool serve_while_waiting (rmt_event_p &request);
  // The answer to a request other than a version request; clears goes_on
  // for a stop or a close.
  rmt_error_t serve_request (rmt_event_t &request, bool &goes_on);
  rmt_error_t start_run (const time_moment_record &date);
  void change_state (orvn_state_t state);
  // When serve's wait for a request is to end: the next step's due time
  // while a run goes, log_flush_interval from now at the latest.
  std::chrono::steady_clock::time_point wait_deadline () const;
  void run_one_step ();
  void give_memory_back_when_idle ();
  // Flushes the log when log_flush_interval has passed since it was last.
  void flush_log_now_and_then ();
  void flush_log ();

  session_link_t &link;
  tank_simulation_t tank;
  stand_in_switches_t switches;
  false_answers_t false_answers;
  std::FILE *log;
  orvn_state_t current_state = ORVN_STATE_OPENING;
  // The date the run goes to.
  time_moment_record target;
  std::chrono::steady_clock::time_point next_step;
  // The request a fault switch refuses once has been refused.
  bool first_refusal_given = false;
  std::chrono::steady_clock::time_point log_flushed = std::chrono::steady_clock::now ();
  // The memory freed by the link's traffic, given back once it is no
  // longer large.
  idle_memory_return_t memory;
};

// Fills the answer of a version request (the version check, the API
// version, the build version) and returns true; false for other requests.
// The check accepts a sender of version 0.8 or later that requires at most
// the version the switches give (the library's own unless set), unless the
// switches say to refuse; the API version answered is that version too.
bool answer_version_request (rmt_event_t &request, const stand_in_switches_t &switches);
