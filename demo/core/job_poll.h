#pragma once

#include <QString>

#include "Orvapi.h"
#include "core/job_access.h"

// What the job window learns from the job on one tick of its poll, without
// widgets: a small state machine
//   waiting -> started -> running <-> paused
// with one end, `finished`, reached once: when the job ends (on its own, or
// a call's failure says so: means_job_ended), when a call fails, or when the connection goes (the
// job, known as started, is no longer known as started or ended). After
// that every tick answers nothing, so each end is reported exactly once.
// While paused a tick makes no request but watches the job's end and the
// connection. Not thread-safe; GUI thread.
class job_poll_t
{
public:
  enum event_t
  {
    NOTHING,     // nothing new
    RUNNING,     // state and step read, the job is not paused
    PAUSED,      // the job has just been seen paused (or calculated)
    STAY_PAUSED, // still paused, nothing asked
    ENDED,       // the job ended: "Job ended"
    FAILED,      // a call failed or the connection went: error()
  };

  // job: not owned, outlives the poll.
  explicit job_poll_t (job_access_t *job);

  // One poll. started_now (may be null) is set when this tick saw the job
  // start.
  event_t tick (bool *started_now = nullptr);

  // The job was asked to run on: the next ticks read its state again.
  void resume () { paused = false; }
  // Ends the poll from outside (a failure seen elsewhere): later ticks do
  // nothing.
  void finish () { finished = true; }

  bool is_started () const { return started; }
  bool is_paused () const { return paused; }
  bool is_finished () const { return finished; }
  int state () const { return job_state; }
  int current_step () const { return step; }
  // The failure of the last FAILED tick.
  const Orvapi_error_t &error () const { return failure; }

private:
  event_t fail (const Orvapi_error_t &error);

  job_access_t *job;
  bool started = false;
  bool paused = false;
  bool finished = false;
  int job_state = ORVN_STATE_OPENING;
  int step = 0;
  Orvapi_error_t failure;
};

// Whether a call's failure means that the job has ended: 33; or, for a job
// seen started, 35 (the dispatcher no longer serves it) or 5 while the job
// is still known to our connection (is_job_started: the job's own link went,
// ours is up).
bool means_job_ended (int code, bool seen_started, bool connected_to_it);

// Whether a call's failure says that a started job can no longer be
// reached: it has ended (33), the dispatcher no longer serves it (35), or
// the link to it is gone (5). Nothing more can be asked of the job or
// changed in it, and what it kept cannot be known. The dialogs of a job
// take it as the end of the job and leave it to the job's window to tell
// (means_job_ended: ended, or a failure of the connection).
bool means_job_lost (int code);
