#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/error_record.h"
#include "protocol/connection/rmt_job_tracker.h"
#include "protocol/connection/rmt_request_handle.h"

class rmt_external_client_t;

// Looks at jobs whose start notice has not come while the client waited
// for it (a wait for a job's start, or a request kept until the start): the
// notice may have been lost on the way, and the end notice with it. A look
// asks the dispatcher two questions at once, without the connection's lock
// (rmt_connection_t::ask_dispatcher): its running jobs, and its queue,
// which holds every job it issued until the job ends.
//
// An answer may come late, or never (lost on the way, or sent under
// another request number), so a look whose answers have not come does not
// hold up the next: the caller asks again when its next look is due, and
// the looks asked stay on their way beside it, at most max_on_way of them
// (a look asked beyond drops the oldest, whose answers are then dropped
// when they come). Every answer counts however late it comes, each as what
// the dispatcher said when its look was asked, in the order the looks were
// asked: a queue that named a job tells that the dispatcher held it,
// whatever a later look says, and a job is gone only when the latest look
// that tells anything of it says so. What the answers say of a job:
//   started     a running-jobs answer names it: it has started, as its
//               notice would have said (rmt_job_tracker_t::take_running_job:
//               the requests kept for it go), whether or not the queue
//               answer of that look has come;
//   held        a queue answer names it: the dispatcher holds it
//               (rmt_job_tracker_t::note_held);
//   ended       both answers of one look have come and neither names it,
//               and the dispatcher is known to have held it: it has ended
//               (the requests kept for it end with 33);
//   never_held  both answers of one look have come and neither names it,
//               and the dispatcher is not known to have ever held it: the
//               id may never have been issued (nothing changes);
//   unknown     no answer that has come tells of the job, a question
//               failed, or nothing the client knows changed (the life is
//               no longer awaited, the connection was closed since the
//               look was asked).
// Nothing is concluded of an end, or of an id never issued, from one answer
// of a look alone.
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

  // The looks kept on their way at once.
  static constexpr size_t max_on_way = 3;

  start_look_t () = default;
  start_look_t (const start_look_t &) = delete;
  start_look_t &operator= (const start_look_t &) = delete;
  ~start_look_t ();

  // Asks both questions anew, beside the looks still on their way (past
  // max_on_way the oldest is dropped); the send's error (the connection's
  // send rules) when they could not be sent.
  rmt_error_t ask (rmt_external_client_t &client);
  // Takes every answer that has come, waiting up to wait_ms (0: only
  // looks) for those of the newest look still on their way; whether both
  // of the newest look's have come (answered, or failed: a loss or close of
  // the connection ends them). An earlier look's answers are taken when
  // they have come, never waited for.
  bool take (int32_t wait_ms);
  // What the answers taken say of `job`, applied to what the client knows
  // (see the class comment).
  outcome_t apply (rmt_external_client_t &client, int32_t job);

private:
  // One of the two questions of a look. The answer writes the list it
  // binds, so a question stays where it is while asked.
  struct question_t
  {
    std::vector<int32_t> listed;
    rmt_request_handle_t handle;
    rmt_error_t result;
    bool answered = false;

    bool names (int32_t job) const;
    bool told () const { return answered && result.ok (); }
    // Takes the answer, waiting up to wait_ms for it; whether it came.
    bool take (int32_t wait_ms);
    void drop ();
  };
  struct look_t
  {
    // Taken before the questions: what changes after their answers were
    // made comes after the mark.
    rmt_job_tracker_t::mark_t asked_at = 0;
    question_t running;
    question_t queued;

    bool answered () const { return running.answered && queued.answered; }
    void drop ();
  };
  // What the answers of one look say of one job.
  enum class fact_t
  {
    none,
    running,
    held,
    gone,
  };

  // The looks asked (both questions sent), oldest first from `oldest`.
  std::array<look_t, max_on_way> looks;
  size_t oldest = 0;
  size_t count = 0;

  look_t &nth (size_t n) { return looks[(oldest + n) % max_on_way]; }
  static fact_t fact_of (const look_t &look, int32_t job);
};
