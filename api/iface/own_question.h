#pragma once

#include <cstdint>
#include <utility>

#include "foundation/error_record.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/connection/rmt_job_tracker.h"
#include "protocol/connection/rmt_request_handle.h"

// Questions the library asks on its own behalf inside a caller's operation,
// not ones the caller asked for (the dispatcher's queue before a wait for a
// job's start, a job's component count before an array is sized by it, a
// kill when a job object is freed, ...). A silent peer must not turn one of
// them into a wait the caller cannot end, nor keep the connection from the
// caller's other threads: each is sent with a handle of its own, so the
// connection is held only while it is queued, and its answer is waited for
// at most a set time.
//
// `send` is a peer-interface call given the handle to fill
// (rmt_error_t send (rmt_request_handle_t *)); outputs bound into it are
// written only when the answer is applied, in the calling thread, within
// the time. A late answer is dropped and writes nothing.
namespace own_question
{

// The most the library waits for a question of its own: to the dispatcher
// (it answers from its own tables at once), and to a simulator's actor (a
// job, the main window or a document, which may be in the middle of a
// time step).
constexpr int32_t dispatcher_answer_ms = 3000;
constexpr int32_t simulator_answer_ms = 30000;
// How long a wait for a change of a job's life goes without the notice of
// it before it asks for what that notice would have told
// (rmt_job_tracker_t::notice_recheck_ms).
constexpr int32_t notice_recheck_ms = rmt_job_tracker_t::notice_recheck_ms;

// The answer's outcome; RMT_ERROR_WAIT_TIMEOUT (100) "<what>: no answer
// within <n> ms" when none came in time; the send's error when nothing was
// sent.
rmt_error_t timed_out (const char *what, int32_t timeout_ms);

template <class Send>
rmt_error_t ask_within (const char *what, int32_t timeout_ms, Send &&send)
{
  rmt_request_handle_t handle;
  rmt_error_t sent = std::forward<Send> (send) (&handle);
  if (!sent.ok ())
    return sent;
  rmt_error_t answered = handle.wait (timeout_ms);
  handle.release ();
  return answered.code == RMT_ERROR_WAIT_TIMEOUT ? timed_out (what, timeout_ms) : answered;
}

// Sends without waiting for the answer, which is dropped: for a question
// whose outcome changes nothing for the caller (a kill of a job that may
// have gone). The send's error, else 0.
template <class Send>
rmt_error_t tell (Send &&send)
{
  rmt_request_handle_t handle;
  rmt_error_t sent = std::forward<Send> (send) (&handle);
  handle.release ();
  return sent;
}

}
