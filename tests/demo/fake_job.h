#pragma once

// A hand-made job for tests of the job window's poll and data without a
// job: every call that asks the job something is logged by name; state and
// current_step fail with their set codes, and a call named in `failing`
// fails with code 5 and writes nothing.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/job_access.h"

struct fake_job_t : job_access_t
{
  int started = 0;
  int ended = 0;
  Orvapi_job_state_t answered_state = ORVN_STATE_OPENING;
  int step = 0;
  int state_error = 0, step_error = 0;
  int steps = 0;
  std::map<Orvapi_time_moment_request_type_t, Orvapi_time_moment_t> moments;
  std::set<std::string> failing;
  std::vector<std::string> calls;

  int is_job_started () override { return started; }
  int is_job_ended () override { return ended; }
  Orvapi_error_t state (Orvapi_job_state_t *out) override
  {
    calls.push_back ("state");
    if (state_error != 0)
      return Orvapi_error_t (state_error);
    *out = answered_state;
    return Orvapi_error_t ();
  }
  Orvapi_error_t current_step (int *out) override
  {
    calls.push_back ("current_step");
    if (step_error != 0)
      return Orvapi_error_t (step_error);
    *out = step;
    return Orvapi_error_t ();
  }
  Orvapi_error_t total_steps (int *out) override
  {
    Orvapi_error_t error;
    if (call ("total_steps", &error))
      *out = steps;
    return error;
  }
  Orvapi_error_t get_time_moment (Orvapi_time_moment_request_type_t which, Orvapi_time_moment_t *out) override
  {
    Orvapi_error_t error;
    if (call ("get_time_moment " + std::to_string (int (which)), &error))
      *out = moments[which];
    return error;
  }
  Orvapi_error_t run (const Orvapi_time_moment_t &) override { return Orvapi_error_t (); }
  Orvapi_error_t stop () override { return Orvapi_error_t (); }

private:
  bool call (const std::string &name, Orvapi_error_t *error)
  {
    calls.push_back (name);
    if (failing.count (name) == 0)
      return true;
    *error = Orvapi_error_t (5, (name + " failed").c_str ());
    return false;
  }
};
