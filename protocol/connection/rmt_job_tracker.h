#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include <tsl/robin_map.h>

#include "foundation/error_record.h"
#include "foundation/event_condition.h"
#include "foundation/spin_lock.h"
#include "protocol/wire/actor_type.h"
#include "protocol/events/rmt_event.h"
#include "protocol/wire/api_enumerations.h"

// What a connection knows of the jobs its dispatcher runs, learnt from the
// dispatcher's notifications (which the answer handler passes on) and from
// the dispatcher's job list: which jobs have started, which have ended, and
// which notifications each running job has raised since they were last
// waited for. Callers test a job's state or wait for it to change.
//
// A job is known once it has started or ended. A job that starts again after
// it ended is started again. A new connection (reset) forgets the ended jobs
// and the launched ones, not the started ones. Connection loss ends every
// started job and makes every job wait return RMT_ERROR_CONNECTION_LOST (5)
// until reset.
//
// A job this side launched (its id came from a launch answer) is issued
// before it is known: it registers with the dispatcher some time later.
// A request that must reach such a job (a stop) is kept until the job's
// start notification arrives, then handed to the deferred sender; kept
// requests go when the job ends without starting, when the connection is
// lost, and when taken back.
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
  rmt_job_tracker_t ();
  rmt_job_tracker_t (const rmt_job_tracker_t &) = delete;
  rmt_job_tracker_t &operator= (const rmt_job_tracker_t &) = delete;
  ~rmt_job_tracker_t ();

  // What notification `type` from actor `peer` says about the peer's job:
  // it started, it ended, or (any later type) it raised that notification,
  // which is kept for a running job until waited for. Other types, and the
  // notifications of a job not running, change nothing.
  void on_notification (rmt_actor_id_t peer, rmt_notification_type_t type);
  // Ends every started job and fails every job wait with 5; acts once per
  // connect.
  void on_connection_lost ();
  // At every connect: forgets the ended jobs and the connection loss.
  void reset ();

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
  // Records jobs the dispatcher lists as running, each with no notification
  // raised. Wakes nobody.
  void mark_jobs_started (const std::vector<int32_t> &jobs);
  // Each waits without time-out. RMT_ERROR_CONNECTION_LOST (5) while the
  // connection is lost.
  rmt_error_t wait_job_ended (int32_t job);
  rmt_error_t wait_job_started (int32_t job);
  // RMT_ERROR_OK once the job has raised the notification since it was last
  // waited for (the notification is used up), RMT_ERROR_TASK_ENDED (33)
  // when the job has ended.
  rmt_error_t wait_for_notification (rmt_notification_type_t type, int32_t job);

private:
  using notification_bits_t = uint16_t;

  spin_lock_p lock = make_spin_lock ();
  event_condition_p condition = make_event_condition ();
  bool connection_lost = false;
  tsl::robin_map<int32_t, notification_bits_t> notification_bits;
  std::set<int32_t> started_jobs;
  std::set<int32_t> ended_jobs;
  std::set<int32_t> launched_jobs;
  tsl::robin_map<int32_t, std::vector<rmt_event_p>> deferred;
  std::function<void (rmt_event_p)> deferred_sender;

  // Whether the notification changed anything a waiter may wait for. The
  // requests kept for a job that starts move to `due`.
  bool on_notification_locked (rmt_actor_id_t peer, rmt_notification_type_t type, std::vector<rmt_event_p> &due);
  // Sleeps on `condition` until `done` gives a result: the result, or 5
  // once the connection is lost.
  template <class Check>
  rmt_error_t wait_job_state (Check done);
};
