#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "foundation/error_record.h"
#include "foundation/event_condition.h"
#include "foundation/spin_lock.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/wire/actor_type.h"
#include "protocol/events/rmt_event.h"
#include "protocol/wire/api_enumerations.h"

// What a connection knows of the jobs its dispatcher runs, learnt from the
// dispatcher's notifications (which the answer handler passes on) and from
// the dispatcher's job list. Callers test a job's state or wait for it to
// change; the connection's send checks ask by job id.
//
// Lives. What the client knows by one job id, from when it first hears of
// the job (or launches it, or holds the id for a job object before any job
// has it) until it loses sight of it for good, is one life of that id: one
// record, which the tracker keeps as the id's current life and which every
// job object of it holds (hold_life). The record answers, in one place,
// whether the job an object was made for is still the one it was made for
// and whether it runs (look):
//   awaited    no job has started under the id for the client yet (a job
//              this side launched may not have registered yet);
//   running    the job has started;
//   set_aside  the job ran when the connection was closed on purpose: the
//              next job list of the same dispatcher tells whether it runs
//              on (the same life) or ended meanwhile;
//   ended      the client saw the job end and still knows of it;
//   over       the client has lost sight of the job for good, and why:
//                forgotten   it had ended, and a connect forgot it;
//                superseded  another job started under its id after its
//                            end;
//                lost        the connection was lost (every life at once:
//                            the dispatcher may have died and been started
//                            again, numbering its jobs anew);
//                left        the owner went over to another dispatcher.
// A life that is over never comes back: whatever the id names later is
// another life. A stop the job took is kept in its life too (take_stop).
//
// Losing the connection and closing it on purpose differ. A loss ends every
// life. A close that the owner announces (close_on_purpose) sets the
// running jobs aside and keeps every other life, launches included, for a
// connect to the same dispatcher. Both fail every job wait that began
// before them with RMT_ERROR_CONNECTION_LOST (5), however late its thread
// looks, and every job wait begun while the connection is down, until the
// next connect. While the connection is down the tracker takes no
// notification (what a closed connection still delivers is stale).
//
// Connects on trial. An owner that connects to a dispatcher and learns only
// at the end whether the connect holds (registration, job list,
// authentication) opens a trial first (begin_trial). Until it settles the
// trial, nothing the tracker knows changes: what the dispatcher reports
// (job starts and ends, its job list, a loss) is kept aside in order. A
// failed connect drops it, and the tracker is as the close before left it.
// A connect that holds applies it: to the lives of the same dispatcher,
// after forgetting the ended jobs as every connect does; or, for another
// dispatcher, to a fresh start, every life before being over (left).
//
// Bounds on what a peer can make the tracker keep (job objects, which the
// program makes, are not bounded here):
//   - at most max_running_jobs jobs running (or set aside) at once; a
//     dispatcher that tells of more, or lists more, is a faulty peer: a
//     notification past it goes to the fault handler (the connection drops
//     the dispatcher), a job list past it is refused (mark_jobs_started);
//   - at most max_ended_jobs ended jobs that no object holds: past it the
//     one seen ending first is forgotten, as a connect forgets ended jobs
//     (a dispatcher tells every client of every end, without limit over a
//     long connection, so ends alone make no fault);
//   - a trial keeps at most max_trial_reports starts and ends, and at most
//     max_running_jobs jobs it was told started; past either, the fault
//     handler.
//
// A job this side launched (its id came from a launch answer) is awaited
// before it registers. A request that must reach such a job (a stop) is
// kept until the job's start notification arrives, then handed to the
// deferred sender; kept requests go when the job ends without starting,
// when the connection is lost or closed, and when taken back. Since a
// notice may be lost, the owner watches the jobs that keep requests
// (kept_jobs) and learns their start or end from the dispatcher once the
// notice is late.
//
// An id the dispatcher never issued is never ended for the silence of its
// queue: only a life the dispatcher is known to have held (launched by
// this side, or named by its queue: note_held) ends when the queue no
// longer names it.
//
// Waits and marks: every notification the tracker takes, every loss or
// close of the connection and every change of a life gets the next number
// of one counter that only grows. A waiter takes a mark (the counter now)
// before it looks at what it waits for, and waits for a change numbered
// after the mark: so every waiter sees every change that happens after it
// began, however many wait for the same job, and nothing is used up by the
// first to wake.
//
// Thread safety: every operation takes `lock` for its whole duration (the
// waits release it while they sleep on `condition`); the hold of a life is
// released without it. Every change a waiter may wait for wakes every
// waiter once `lock` is released. The deferred sender and the fault handler
// are called outside `lock`.
//
// Ownership: shared by the connection, which asks it about jobs, and the
// connection's answer handler, which tells it what the dispatcher says. A
// hold shares its life record, never the tracker: it may outlive both.
class rmt_job_tracker_t
{
public:
  // A point in the order of the notifications the tracker took.
  using mark_t = uint64_t;

  // The bounds above.
  static constexpr size_t max_running_jobs = 65536;
  static constexpr size_t max_ended_jobs = 65536;
  static constexpr size_t max_trial_reports = 2 * max_running_jobs;
  // How long a wait for a change of a job's life (its start, a change of
  // its state, its end), or a request kept for the job's start, goes
  // without the notice of it before its owner asks for what that notice
  // would have told: a notice may have been lost on the way (a dispatcher
  // keeps only so much for a client that reads late).
  static constexpr int32_t notice_recheck_ms = 2000;
  enum class life_state_t
  {
    awaited,
    running,
    set_aside,
    ended,
    over,
  };
  // Why a life is over (none while it is not).
  enum class life_end_t
  {
    none,
    forgotten,
    superseded,
    lost,
    left,
  };
  // A life as its holders see it.
  struct life_view_t
  {
    life_state_t state = life_state_t::awaited;
    life_end_t end = life_end_t::none;
    bool stop_taken = false;
    // Awaited, and issued by one of this side's launches.
    bool launched = false;
  };

  // The record of one life; only the tracker reads or writes it.
  struct life_t;
  // A hold on a life: what a job object keeps.
  using life_p = std::shared_ptr<life_t>;

  rmt_job_tracker_t ();
  rmt_job_tracker_t (const rmt_job_tracker_t &) = delete;
  rmt_job_tracker_t &operator= (const rmt_job_tracker_t &) = delete;
  ~rmt_job_tracker_t ();

  // What notification `type` from actor `peer` says about the peer's job:
  // it started, it ended, or (any later type) it raised that notification,
  // which counts for a running job only. Other types, notifications of
  // actors that are no jobs, and the notifications of a job not running
  // change nothing. A start under the id of a job seen ended supersedes its
  // life. Nothing while the connection is down.
  void on_notification (rmt_actor_id_t peer, rmt_notification_type_t type);
  // An answer 33 to a request sent to the peer's job: the job has gone, as
  // its end notice (which may have been lost on the way) says. Ends a
  // running job only: a life not running is not the one the request went
  // to (the end came before, and an object made since awaits the next job
  // under the id), and while the connect's trial lasts the job list tells.
  void on_end_answered (rmt_actor_id_t peer);
  // Records the jobs the dispatcher lists as running: a job set aside by a
  // close that is listed runs on (the same life); one that is not listed
  // ended meanwhile. A listed job whose end arrived after the connect stays
  // ended (the list is older than its end). A list that would make more
  // than max_running_jobs jobs run is refused with RMT_ERROR_WRONG_ANSWER
  // (113), a text that says why, and changes nothing. Nothing while the
  // connection is down.
  rmt_error_t take_job_list (const std::vector<int32_t> &jobs);
  // The dispatcher listed job `job` among its running jobs, answering a
  // question asked after mark `since` (a wait that may have missed the
  // start notice): an awaited job starts, as its notice would have said.
  // Nothing else changes (what the list does not name, a job set aside, a
  // job seen ended since the answer was made); nothing while the connect's
  // trial lasts or once the connection has been closed since `since`.
  // max_running_jobs as for take_job_list.
  rmt_error_t take_running_job (int32_t job, mark_t since);
  // take_job_list for a side that plays the dispatcher itself (tests,
  // benchmarks), whose lists are within the bound.
  void mark_jobs_started (const std::vector<int32_t> &jobs) { (void) take_job_list (jobs); }
  // The owner is about to close the connection itself: until the next
  // reset, the connection's end is a close, not a loss.
  void close_on_purpose ();
  // The connection has ended (lost, or closed after close_on_purpose): every
  // job wait that began before ends with 5, kept requests go, and the lives
  // end (a loss) or the running jobs are set aside until the next job list
  // (a close). Acts once per connect. `why` is what the waits get: 5, with
  // a text that says why when there is more to say (a faulty dispatcher
  // dropped).
  void on_connection_lost (const rmt_error_t &why = rmt_error_t (RMT_ERROR_CONNECTION_LOST));
  // At every connect: forgets the ended jobs (their lives are over) and the
  // connection's end. Within a trial the forgetting waits for the trial to
  // settle.
  void reset ();

  // A connect whose outcome the owner settles (see the class comment).
  void begin_trial ();
  enum class trial_outcome_t
  {
    // Nothing stays connected: what the dispatcher reported goes; the
    // connection counts as down.
    failed,
    // Connected to the dispatcher of the lives (or a first dispatcher).
    same_dispatcher,
    // Connected to another dispatcher than the one of the lives.
    other_dispatcher,
  };
  void settle_trial (trial_outcome_t outcome);

  bool is_job_ended (int32_t job);
  // Started or ended (a loss counts as an end until the next connect).
  bool is_job_known (int32_t job);
  // The job's id came from one of this side's launches and the job is not
  // known yet (its start or end, or a loss, forgets the launch; a close
  // does not).
  void mark_job_launched (int32_t job);
  bool is_job_launched (int32_t job);
  // The ids of those launches.
  std::vector<int32_t> awaited_launches ();
  // Ends the awaited launches that `queued` does not name (of them only job
  // `only`, when it is 0 or more), as if the dispatcher had told their
  // ends: for launches kept over a close, whose end may have come while the
  // connection was closed, and for a launch whose end notice may have been
  // lost.
  void end_launches_not_in (const std::vector<int32_t> &queued, int32_t only = -1);
  // The dispatcher holds job `job`: its queue, which holds every job it
  // issued until the job ends, named it in the answer to a question asked
  // after mark `since`. Kept by the job's awaited life, so that the queue's
  // later silence about the job tells its end (end_job_not_held). Nothing
  // for a life that is not awaited, while the connect's trial lasts, or
  // once the connection has been closed since `since`.
  void note_held (int32_t job, mark_t since);
  // What end_job_not_held did.
  enum class not_held_t
  {
    // The awaited life ended.
    ended,
    // Nothing changed: the dispatcher is not known to have ever held the
    // job (no launch of this side was answered with its id, and its queue
    // never named it), so its silence says nothing of an end: the id may
    // never have been issued, or a job may register under it later.
    never_held,
    // Nothing changed: the life is not awaited (its start came), the
    // connect's trial lasts, or the connection has been closed since.
    unchanged,
  };
  // The dispatcher holds job `job` no longer: its queue answered without
  // it a question asked after mark `since` (a wait that may have missed
  // both the start and the end notice). An awaited life that the
  // dispatcher is known to have held ends, as its end notice would have
  // ended it, whoever launched the job; the requests kept for it go, and
  // their request numbers are added to `numbers` so that their callers
  // can be told.
  not_held_t end_job_not_held (int32_t job, mark_t since, std::vector<int32_t> &numbers);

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
  // A job whose life keeps requests until its start, and since when
  // (monotonic microseconds) it has kept one.
  struct kept_job_t
  {
    int32_t job = -1;
    int64_t kept_since_us = 0;
  };
  // The jobs whose lives keep requests now. The owner's watch of kept
  // requests asks the dispatcher about them once their start notice is
  // notice_recheck_ms late, and tells the tracker what the notice would
  // have told (take_running_job: the kept requests go; end_job_not_held:
  // they end): so a kept request never rests on the start notice alone.
  std::vector<kept_job_t> kept_jobs ();
  // Called whenever a request is kept (defer_until_started), outside the
  // lock, on the thread of the send: the owner's watch then looks at the
  // kept requests. Set before the connection's threads start.
  void set_keep_listener (std::function<void ()> listener);
  // Told when the dispatcher goes past a bound (why, RMT_ERROR_WRONG_ANSWER
  // with a text), on the thread that delivered the notification, outside
  // the lock; it is to drop the connection. Set before the threads start.
  void set_fault_handler (std::function<void (const rmt_error_t &)> handler);

  // A hold on the life `job` has now; a new awaited life when the id has
  // none (or only one that is over). Never null.
  life_p hold_life (int32_t job);
  life_view_t look (const life_p &life);
  // The job of the life took a stop: it is ending.
  void take_stop (const life_p &life);

  // The mark of now: every notification taken later has a later one.
  mark_t mark ();
  // Whether the connection was lost or closed, or a trial settled for
  // another dispatcher, after mark `since`.
  bool was_closed_since (mark_t since);
  // What a wait gets for the connection's last loss or close: 5, with the
  // text on_connection_lost was given.
  rmt_error_t closed_error ();
  // The job waits. Each waits from mark `since` (taken before the caller
  // looked at the job): RMT_ERROR_CONNECTION_LOST (5) while the connection
  // is down and once it has been lost or closed after `since`, whether or
  // not a connect followed. The waits by id wait without time-out; those by
  // life give RMT_ERROR_WAIT_TIMEOUT (100) once timeout_ms milliseconds
  // have passed (-1: never), so that their callers can ask for what a lost
  // notice would have told.
  //
  // By id: OK once the job has started or ended.
  rmt_error_t wait_job_started (int32_t job, mark_t since);
  // By id: OK once the job has ended: it is ended now, or it ended after
  // `since` and has started again since.
  rmt_error_t wait_job_ended (int32_t job, mark_t since);
  // By id: OK once the job has raised the notification after `since`,
  // RMT_ERROR_TASK_ENDED (33) when the job has ended.
  rmt_error_t wait_for_notification (rmt_notification_type_t type, int32_t job, mark_t since);
  // By life: OK once it runs or has ended, 33 once it is over.
  rmt_error_t wait_life_started (const life_p &life, mark_t since, int32_t timeout_ms = -1);
  // By life: OK once it has ended or is over.
  rmt_error_t wait_life_ended (const life_p &life, mark_t since, int32_t timeout_ms = -1);
  // By life: OK once its job has raised the notification after `since`
  // while running, 33 once it has ended or is over.
  rmt_error_t wait_life_notification (rmt_notification_type_t type, const life_p &life, mark_t since,
                                      int32_t timeout_ms = -1);

private:
  static constexpr int notification_type_count = 9;
  using entry_map_t = std::map<int32_t, std::shared_ptr<life_t>>;

  // One report of a dispatcher kept by a trial: a start or an end, a job
  // list, or a loss.
  struct report_t
  {
    enum class kind_t
    {
      notification,
      list,
      loss,
    };
    kind_t kind = kind_t::notification;
    int32_t job = -1;
    rmt_notification_type_t type = RMT_NOTIFICATION_TASK_STARTED;
    std::vector<int32_t> jobs;
  };

  spin_lock_p lock = make_spin_lock ();
  event_condition_p condition = make_event_condition ();
  bool connection_lost = false;
  bool closing_on_purpose = false;
  mark_t last_mark = 0;
  // The mark of the connection's last loss or close, or of the last trial
  // settled for another dispatcher (0: none).
  mark_t last_closed = 0;
  // What the waits get for that loss or close.
  rmt_error_t closed_why {RMT_ERROR_CONNECTION_LOST};
  // The current life of every id the tracker keeps.
  entry_map_t jobs;
  // Lives running or set aside.
  size_t running = 0;
  // The ended lives by the mark of their end, oldest first.
  std::map<mark_t, int32_t> ended_order;
  // When the map is this large, the awaited lives that nobody holds any
  // more are swept out.
  size_t sweep_at = 64;
  bool in_trial = false;
  std::vector<report_t> trial_reports;
  size_t trial_notifications = 0;
  std::set<int32_t> trial_started;
  // The ids whose lives have kept requests: every id whose life keeps one
  // is here; kept_jobs drops the others.
  std::set<int32_t> holding;
  std::function<void (rmt_event_p)> deferred_sender;
  std::function<void (const rmt_error_t &)> fault_handler;
  std::function<void ()> keep_listener;

  // The id's entry, or null.
  life_t *find_locked (int32_t job) const;
  // The id's life when it is awaited and the dispatcher's answer to a
  // question asked after mark `since` may change it (no trial, no close
  // since); null otherwise.
  life_t *awaited_since_locked (int32_t job, mark_t since) const;
  // The id's current life: a new awaited one in place of none or of one
  // that is over.
  life_t &current_locked (int32_t job);
  // Moves a life of `job` to `to`, keeping the counts and the order of
  // ends; an end gets a new mark.
  void move_locked (int32_t job, life_t &life, life_state_t to);
  // The life of `job` is over for `why`, its kept requests go to
  // `dropped`; the caller takes it out of the map, but for a loss (an over
  // life in the map is one a loss ended, until the next reset).
  void end_life_locked (int32_t job, life_t &life, life_end_t why, std::vector<rmt_event_p> &dropped);
  // Whether the notification changed anything a waiter may wait for. The
  // requests kept for a job that starts move to `due`; `faulty` is set when
  // a start goes past max_running_jobs (unless replaying).
  // on_notification, or (of_running_only) on_end_answered.
  void take_notification (rmt_actor_id_t peer, rmt_notification_type_t type, bool of_running_only);
  bool on_notification_locked (int32_t job, rmt_notification_type_t type, std::vector<rmt_event_p> &due,
                               std::vector<rmt_event_p> &dropped, bool replaying, bool &faulty);
  // A listed job starts, unless it runs or is seen ended.
  void start_listed_locked (int32_t job, std::vector<rmt_event_p> &due);
  void mark_jobs_started_locked (const std::vector<int32_t> &listed, std::vector<rmt_event_p> &due);
  void close_locked (std::vector<rmt_event_p> &dropped);
  void lose_locked (std::vector<rmt_event_p> &dropped);
  // Every ended life is over (forgotten) and leaves, with the lives a loss
  // ended.
  void forget_ended_locked ();
  // Every life is over for `why` and leaves.
  void end_all_locked (life_end_t why, std::vector<rmt_event_p> &dropped);
  // Forgets the oldest ended lives that nobody holds while more than
  // max_ended_jobs are kept.
  void bound_ended_locked ();
  // Drops the awaited lives that nobody holds, launched nothing and keep
  // nothing, once the map has grown to sweep_at.
  void sweep_locked ();
  // A trial keeps a report; the fault when it goes past a bound.
  rmt_error_t keep_report_locked (report_t report);
  // Sleeps on `condition` until `done` gives a result: the result, or 5
  // while the connection is down or once it has ended after `since`, or 100
  // once timeout_ms have passed (-1: never).
  template <class Check>
  rmt_error_t wait_job_state (mark_t since, Check done, int32_t timeout_ms = -1);
  // The error of a dispatcher past max_running_jobs.
  static rmt_error_t too_many_running (size_t told);
};
