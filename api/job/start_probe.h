#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "api/manager/client_link.h"
#include "protocol/connection/rmt_request_handle.h"

// One look at a job whose start notice has not come while the client waited
// for it (a wait for the start, or a request kept until the start): the
// notice may have been lost on the way, and the end notice with it. A small
// machine that never blocks: each step sends a question, or takes its
// answer once it has come, or gives up on it after
// own_question::dispatcher_answer_ms (or, for a caller's own wait, waits
// for each answer that long: look). The dispatcher is asked
//   1. its running jobs: a job they name has started, as its notice would
//      have said (the job tracker's take_running_job: the requests kept for
//      it go);
//   2. else (they do not name it, or gave no answer) its queue, which holds
//      every job it issued until the job ends: a job the queue names is
//      held (rmt_job_tracker_t::note_held); a job it does not name has
//      ended when the dispatcher is known to have held it (the requests
//      kept for it end with 33), and was never issued as far as the client
//      can tell otherwise (nothing changes).
//
// A probe is stepped by one thread at a time.
class start_probe_t
{
public:
  enum class outcome_t
  {
    // A question is on its way: step again after next_step_ms.
    asking,
    started,
    held,
    ended,
    // The dispatcher is not known to have ever held the job, and its queue
    // does not (rmt_job_tracker_t::not_held_t::never_held).
    never_held,
    // No answer in time, or nothing the client knows changed (the life is
    // no longer awaited, the connection was closed meanwhile).
    unknown,
  };
  // How long after a step that left a question on its way the next step is
  // due: as long as the question has been on its way, from poll_ms (most
  // answers come within microseconds) to max_poll_ms, so that a dispatcher
  // slow to answer costs a few looks.
  static constexpr int32_t poll_ms = 10;
  static constexpr int32_t max_poll_ms = 500;

  start_probe_t () = default;
  start_probe_t (const start_probe_t &) = delete;
  start_probe_t &operator= (const start_probe_t &) = delete;
  ~start_probe_t ();

  // One step; an answer on its way is waited for up to answer_wait_ms
  // (0: only looked for).
  outcome_t step (rmt_external_client_t &client, rmt_request_sender_t *sender, int32_t job,
                  int32_t answer_wait_ms = 0);
  // A whole look of a caller's own wait: steps, waiting for each answer
  // until it comes or has had its time; never `asking`.
  outcome_t look (rmt_external_client_t &client, rmt_request_sender_t *sender, int32_t job);
  // Whether the question on its way has had its time (the next step would
  // give it up).
  bool given_up (int64_t now_us) const;
  // When the next step is due, in milliseconds from now: after a step that
  // gave `asking`, as above; after any other, own_question::notice_recheck_ms.
  int32_t next_step_ms () const;

private:
  enum class stage_t
  {
    idle,
    running_asked,
    queue_asked,
  };
  // Whether the list asked for names the job: its answer applied, or
  // nothing in time (unknown); `asking` while neither.
  enum class answer_t
  {
    asking,
    names,
    omits,
    unknown,
  };

  stage_t stage = stage_t::idle;
  // Taken before the first question: what changes after its answer was
  // made comes after the mark.
  uint64_t asked_at = 0;
  int64_t sent_us = 0;
  std::vector<int32_t> listed;
  rmt_request_handle_t handle;

  // Sends the question of `next` (its send error gives `unknown`).
  outcome_t ask (rmt_request_sender_t *sender, stage_t next);
  answer_t take_answer (int32_t job, int32_t wait_ms);
  outcome_t after_queue (rmt_external_client_t &client, int32_t job, answer_t answer);
};

// The requests a client keeps for jobs' starts look at their jobs with one
// probe a job, stepped by the waits and tests of their handles through the
// job tracker's start checker (rmt_job_tracker_t::set_start_checker), while
// the link lives: a step holds the client for its own duration, as a job's
// operation does.
void install_start_probes (const client_link_p &link);
