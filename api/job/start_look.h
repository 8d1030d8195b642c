#pragma once

#include <cstdint>
#include <vector>

#include "foundation/error_record.h"
#include "protocol/connection/rmt_job_tracker.h"
#include "protocol/connection/rmt_request_handle.h"

class rmt_external_client_t;

// One look at jobs whose start notice has not come while the client waited
// for it (a wait for a job's start, or a request kept until the start): the
// notice may have been lost on the way, and the end notice with it. It asks
// the dispatcher two questions at once, without the connection's lock
// (rmt_connection_t::ask_dispatcher): its running jobs, and its queue,
// which holds every job it issued until the job ends. Once both have been
// answered, what they say of a job is:
//   started     the running jobs name it: it has started, as its notice
//               would have said (rmt_job_tracker_t::take_running_job: the
//               requests kept for it go);
//   held        the queue names it: the dispatcher holds it
//               (rmt_job_tracker_t::note_held);
//   ended       neither names it, and the dispatcher is known to have held
//               it: it has ended (the requests kept for it end with 33);
//   never_held  neither names it, and the dispatcher is not known to have
//               ever held it: the id may never have been issued (nothing
//               changes);
//   unknown     a question failed, or nothing the client knows changed
//               (the life is no longer awaited, the connection was closed
//               since the look was asked).
// An answer counts however late it comes: a look whose answers have not
// come is taken later, not asked again.
//
// A look is used by one thread at a time.
class start_look_t
{
public:
  enum class outcome_t
  {
    started,
    held,
    ended,
    never_held,
    unknown,
  };

  start_look_t () = default;
  start_look_t (const start_look_t &) = delete;
  start_look_t &operator= (const start_look_t &) = delete;
  ~start_look_t ();

  // Asks both questions anew (a look on its way is dropped); the send's
  // error (the connection's send rules) when they could not be sent.
  rmt_error_t ask (rmt_external_client_t &client);
  // Questions asked and not both answered yet.
  bool asking () const { return stage == stage_t::asked; }
  // Takes the answers that have come, waiting up to wait_ms (-1: no limit,
  // 0: only looks) for those still on their way; whether both have come
  // (answered, or failed: a loss or close of the connection ends them).
  bool take (int32_t wait_ms);
  // What the answers taken say of `job`, applied to what the client knows
  // (see the class comment); unknown while they have not both come.
  outcome_t apply (rmt_external_client_t &client, int32_t job);

private:
  enum class stage_t
  {
    idle,
    asked,
    answered,
  };
  // One of the two questions.
  struct question_t
  {
    std::vector<int32_t> listed;
    rmt_request_handle_t handle;
    rmt_error_t result;
    bool answered = false;

    bool names (int32_t job) const;
  };

  stage_t stage = stage_t::idle;
  // Taken before the questions: what changes after their answers were
  // made comes after the mark.
  rmt_job_tracker_t::mark_t asked_at = 0;
  question_t running;
  question_t queued;

  static bool take_one (question_t &question, int32_t wait_ms);
};
