#pragma once

#include <chrono>
#include <string>

// Switches in the environment that the tests use to make the stand-in
// misbehave, and to set its pace:
//   ORVANE_STAND_IN_FAULT = "exit_before_register": exits at once with code 3;
//                           "never_register": stays up without connecting,
//                           until killed (at most a minute);
//                           "refuse_version_check": answers every version
//                           check with result 0;
//                           "die_in_run": the process dies after the first
//                           step of a run (answers already given are sent
//                           first).
//   ORVANE_STAND_IN_STEP_MS = pause between two steps of a run in ms
//                           (default 10, at most 10000).
// Read once at start-up; a plain value.

enum class stand_in_fault_t
{
  none,
  exit_before_register,
  never_register,
  refuse_version_check,
  die_in_run,
};

struct stand_in_switches_t
{
  stand_in_fault_t fault = stand_in_fault_t::none;
  std::chrono::milliseconds step_pause {10};
  // Empty when every switch was understood; else what was not.
  std::string error;
};

stand_in_switches_t read_stand_in_switches ();
