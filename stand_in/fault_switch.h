#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "orvapi/Orvapi_version.h"
#include "protocol/connection/protocol_versions.h"

// Switches in the environment that the tests use to make the stand-in
// misbehave, and to set its pace:
//   ORVANE_STAND_IN_FAULT = "exit_before_register": exits at once with code 3;
//                           "never_register": stays up without connecting,
//                           until killed (at most a minute);
//                           "refuse_version_check": answers every version
//                           check with result 0;
//                           "die_in_run": the process dies after the first
//                           step of a run (answers already given are sent
//                           first);
//                           "fail_first_api_version": a job or document
//                           answers its first API version request with
//                           RMT_ERROR_UNAVAILABLE_BEFORE_OPEN, the later
//                           ones as usual;
//                           "refuse_first_stop": the same for the first
//                           stop (the job runs on; a later stop ends it);
//                           "long_answers" / "negative_counts" /
//                           "growing_counts" / "huge_name_list" /
//                           "zero_code_errors": answers that lie
//                           (stand_in/false_answers.h).
//   ORVANE_STAND_IN_STEP_MS = pause between two steps of a run in ms
//                           (default 10, at most 10000).
//   ORVANE_STAND_IN_REGISTER_MS = pause in ms before a job or document
//                           connects to its dispatcher (default 0, at most
//                           10000): a job that is slow to register.
//   ORVANE_STAND_IN_CLOSED_QUESTION_MS = pause in ms before the main window
//                           answers whether a document is closed (default
//                           0, at most 10000): a main window slow to answer.
//   ORVANE_STAND_IN_API_VERSION = "MAJOR.MINOR": the job API version the
//                           stand-in reports (version events and checks),
//                           from the lowest a dispatcher accepts (0.3) to
//                           the library's own (the default); below 0.9 it
//                           refuses the requests newer jobs know (the
//                           densities and composition of maximal rates)
//                           with RMT_ERROR_UNSUPPORTED_EVENT, as an older
//                           job does. Its registration keeps the library's
//                           own version.
//   ORVANE_STAND_IN_GUI_WINDOWS = "yes": the main window asks its dispatcher
//                           to start each document as a GUI window, and
//                           hosts it only when that fails; "no" (the
//                           default): it hosts every document itself. The
//                           library gives a main window a dispatcher that
//                           starts no program, so only a dispatcher made
//                           otherwise can take the request.
// Read once at start-up; a plain value.

enum class stand_in_fault_t
{
  none,
  exit_before_register,
  never_register,
  refuse_version_check,
  die_in_run,
  fail_first_api_version,
  refuse_first_stop,
  long_answers,
  negative_counts,
  growing_counts,
  huge_name_list,
  zero_code_errors,
};

struct stand_in_switches_t
{
  stand_in_fault_t fault = stand_in_fault_t::none;
  std::chrono::milliseconds step_pause {10};
  std::chrono::milliseconds register_pause {0};
  std::chrono::milliseconds closed_question_pause {0};
  Orvapi_version_t api_version = rmt_api_version ();
  bool gui_windows = false;
  // Empty when every switch was understood; else what was not, naming the
  // variable and its value (quoted, control and non-ASCII bytes escaped, cut
  // short, as the library's setting texts show values): it reaches the
  // client in the text of a launch that failed.
  std::string error;
};

stand_in_switches_t read_stand_in_switches ();

// Whether a job of that API version knows the request: every request but
// the maximal rates' densities and composition, which came with 0.9.
bool job_version_knows_event (const Orvapi_version_t &api_version, int32_t event_id);

// The request that the fault refuses the first time it comes (with
// RMT_ERROR_UNAVAILABLE_BEFORE_OPEN); -1 for a fault that refuses none.
int32_t once_refused_event (stand_in_fault_t fault);
