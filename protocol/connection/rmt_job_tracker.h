#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "foundation/error_record.h"
#include "foundation/event_condition.h"
#include "foundation/spin_lock.h"
#include "protocol/wire/actor_type.h"
#include "protocol/events/rmt_event.h"
#include "protocol/wire/api_enumerations.h"

// What a connection knows of the jobs its dispatcher runs, learnt from the
// dispatcher's notifications (which the answer handler passes on) and from
// the dispatcher's job list, kept in one entry per job: whether the job was
// launched by this side, has started, has ended, when it last raised each
// notification, and the requests kept for it until it starts. Callers test
// a job's state or wait for it to change.
//
// A job is known once it has started or ended. A new connection (reset)
// forgets the ended jobs and the launches; a connection to another
// dispatcher (forget_all) forgets every job, since its job ids name other
// jobs.
//
// Losing the connection and closing it on purpose differ. A loss (the
// transport failed, or the dispatcher went) ends every started job: the
// dispatcher may have gone and come back, and its job ids then name other
// jobs. A close that the owner announces (close_on_purpose) only sets the
// started jobs aside: the next job list of the same dispatcher tells which
// of them still run (they run on as the same jobs) and which ended
// meanwhile. Both fail every job wait that began before them with
// RMT_ERROR_CONNECTION_LOST (5), however late its thread looks, and every
// job wait begun while the connection is down, until reset.
//
// Lives: what the client knew by one job id, from when it first heard of
// the job until it saw it end for good, is one life of that id. A life ends
// with a connection loss (every life at once), and when the client, having
// seen a job end, forgets it (reset, forget_all) or hears of a start under
// its id again. An object made for a job at mark M belongs to the life its
// id had then; is_life_over tells whether that life has ended since, so that
// the object never acts on whatever job has the id later.
//
// A job this side launched (its id came from a launch answer) is issued
// before it is known: it registers with the dispatcher some time later.
// A request that must reach such a job (a stop) is kept until the job's
// start notification arrives, then handed to the deferred sender; kept
// requests go when the job ends without starting, when the connection is
// lost or closed, and when taken back.
//
// Waits and marks: every notification the tracker takes, every loss or
// close of the connection and every end of a life gets the next number of
// one counter that only grows (never reset, not even by forget_all). A
// waiter takes a mark (the counter now) before it looks at what it waits
// for, and waits for a change numbered after the mark: so every waiter
// sees every change that happens after it began, however many wait for the
// same job, and nothing is used up by the first to wake.
//
// Thread safety: every operation takes `lock` for its whole duration (the
// waits release it while they sleep on `condition`). Every change a waiter
// may wait for wakes every waiter once `lock` is released.
//
// Ownership: shared by the connection, which asks it about jobs, and the
// connection's answer handler, which tells it what the dispatcher says.
class rmt_job_tracker_t
{
public:
  // A point in the order of the notifications the tracker took.
  using mark_t = uint64_t;

  rmt_job_tracker_t ();
  rmt_job_tracker_t (const rmt_job_tracker_t &) = delete;
  rmt_job_tracker_t &operator= (const rmt_job_tracker_t &) = delete;
  ~rmt_job_tracker_t ();

  // What notification `type` from actor `peer` says about the peer's job:
  // it started, it ended, or (any later type) it raised that notification,
  // which counts for a running job only. Other types, notifications of
  // actors that are no jobs, and the notifications of a job not running
  // change nothing. A start of a job seen ended begins another life of its
  // id.
  void on_notification (rmt_actor_id_t peer, rmt_notification_type_t type);
  // The owner is about to close the connection itself: until the next
  // reset, the connection's end is a close, not a loss.
  void close_on_purpose ();
  // The connection has ended (lost, or closed after close_on_purpose): every
  // job wait that began before ends with 5, kept requests go, and the
  // started jobs end (a loss, which also ends every life) or are set aside
  // until the next job list (a close). Acts once per connect.
  void on_connection_lost ();
  // At every connect: forgets the ended jobs (ending their lives), the
  // launches, the connection's end and a close on purpose. Jobs set aside
  // by a close stay aside for the job list.
  void reset ();
  // Before a connect to another dispatcher than the last one: forgets every
  // job (started and set-aside ones too, with their kept requests) and the
  // connection's end; a job wait that began before ends with 5. Marks keep
  // growing.
  void forget_all ();

  bool is_job_ended (int32_t job);
  bool is_job_known (int32_t job);
  // The job's id came from one of this side's launches and the job is not
  // known yet (its start or end forgets the launch).
  void mark_job_launched (int32_t job);
  bool is_job_launched (int32_t job);

  // What defer_until_started did with a request.
  enum class deferral_t
  {
    // The job has started, has ended, or is not launched: send it now.
    send_now,
    // Kept until the job starts.
    kept,
  };
  // A request for `job`: kept (the event is taken) while the job is
  // launched and neither started nor ended; send_now otherwise (the event
  // stays with the caller).
  deferral_t defer_until_started (int32_t job, rmt_event_p &event);
  // Drops the requests kept for a job that has not started and gives their
  // request numbers (none when nothing was kept), so that their callers
  // can be told.
  std::vector<int32_t> take_back_deferred (int32_t job);
  // Where kept requests go once their job has started: called with each, on
  // the thread that delivers the start notification, outside the lock.
  // Set before the connection's threads start.
  void set_deferred_sender (std::function<void (rmt_event_p)> sender);
  // Records the jobs the dispatcher lists as running: a job set aside by a
  // close that is listed runs on (the same job, the same life); one that is
  // not listed ended meanwhile. A listed job whose end arrived after the
  // connect stays ended (the list is older than its end).
  void mark_jobs_started (const std::vector<int32_t> &jobs);

  // The mark of now: every notification taken later has a later one.
  mark_t mark ();
  // Whether the life that `job` had at mark `since` has ended since.
  bool is_life_over (int32_t job, mark_t since);
  // Whether the connection was lost or closed, or every job forgotten,
  // after mark `since`.
  bool was_closed_since (mark_t since);
  // The job waits. Each waits without time-out, from mark `since` (taken
  // before the caller looked at the job): RMT_ERROR_CONNECTION_LOST (5)
  // while the connection is down and once it has been lost or closed, or
  // every job forgotten, after `since`, whether or not a connect followed.
  //
  // OK once the job has started or ended.
  rmt_error_t wait_job_started (int32_t job, mark_t since);
  // OK once the job has ended: it is ended now, or it ended after `since`
  // and has started again since.
  rmt_error_t wait_job_ended (int32_t job, mark_t since);
  // OK once the job has raised the notification after `since`,
  // RMT_ERROR_TASK_ENDED (33) when the job has ended.
  rmt_error_t wait_for_notification (rmt_notification_type_t type, int32_t job, mark_t since);

private:
  static constexpr int notification_type_count = 9;

  // All the tracker keeps of one job.
  struct job_entry_t
  {
    bool launched = false;
    bool started = false;
    bool ended = false;
    // Started when the connection was closed on purpose: neither started
    // nor ended until the next job list says which.
    bool set_aside = false;
    // The mark of its last end, and of the last notification of each type
    // it raised while running (0: never).
    mark_t last_end = 0;
    std::array<mark_t, notification_type_count> last_raised {};
    // Requests kept until it starts.
    std::vector<rmt_event_p> deferred;
  };

  spin_lock_p lock = make_spin_lock ();
  event_condition_p condition = make_event_condition ();
  bool connection_lost = false;
  bool closing_on_purpose = false;
  mark_t last_mark = 0;
  // The mark of the connection's last loss or close, or of the last
  // forget_all (0: none).
  mark_t last_closed = 0;
  // The mark of the last loss, which ended every life, and of the end of
  // the last life of each job id since (0: none).
  mark_t every_life_ended = 0;
  std::map<int32_t, mark_t> life_ended;
  std::map<int32_t, job_entry_t> jobs;
  std::function<void (rmt_event_p)> deferred_sender;

  // The job's entry, or null.
  const job_entry_t *find_locked (int32_t job) const;
  // Whether the notification changed anything a waiter may wait for. The
  // requests kept for a job that starts move to `due`.
  bool on_notification_locked (int32_t job, rmt_notification_type_t type, std::vector<rmt_event_p> &due);
  // Ends the job's entry: no longer started, launched or set aside, ended
  // at a new mark.
  void end_locked (job_entry_t &entry);
  // The life of the job id ends now.
  void end_life_locked (int32_t job);
  // Drops entries that hold nothing a caller may ask about.
  void drop_if_empty_locked (std::map<int32_t, job_entry_t>::iterator entry);
  // Sleeps on `condition` until `done` gives a result: the result, or 5
  // while the connection is down or once it has ended after `since`.
  template <class Check>
  rmt_error_t wait_job_state (mark_t since, Check done);
};
