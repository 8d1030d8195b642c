/*
 * Tracks the lives of job ids the dispatcher reports, under one spin lock, and wakes waiters
 * through an event condition on each change. Notifications, job lists and launch answers move each
 * life between awaited, running, set_aside, ended and over. A running count keeps jobs within
 * max_running_jobs, and ended_order caps ended lives at max_ended_jobs. Between begin_trial and
 * settle_trial, reports are queued and then replayed in order once the outcome is known. Requests
 * kept until a job starts are released to deferred_sender or dropped outside the lock, and marks
 * from last_mark let waiters ignore what came before their own look.
 */
#include "protocol/connection/rmt_job_tracker.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundation/clock_services.h"
#include "foundation/vocabulary/rmt_error_codes.h"

// One life of a job id (see the class comment). Read and written under the
// tracker's lock, but for `holders`, which a hold gives back without it.
struct rmt_job_tracker_t::life_t
{
  // A new life waits for its job to start; only move_locked changes state, which keeps running and
  // ended_order in step with it.
  life_state_t state = life_state_t::awaited;
  life_end_t end = life_end_t::none;
  // Issued by one of this side's launches, not known yet.
  bool launched = false;
  // Named by the dispatcher's queue while awaited (note_held).
  bool held = false;
  // Set by take_stop and only read back through look.
  bool stop_taken = false;
  // The holds taken on it (hold_life); only hold_life adds one, under the
  // lock, so a 0 read under the lock stays 0.
  std::atomic<int> holders {0};
  // The mark of the last end under its id (handed on to the id's next
  // life), and of the last notification of each type raised while running
  // (0: never).
  mark_t last_end = 0;
  std::array<mark_t, notification_type_count> last_raised {};
  // Requests kept until it starts, and since when the first of them has
  // been kept (monotonic microseconds).
  std::vector<rmt_event_p> deferred;
  int64_t kept_since_us = 0;
};

namespace
{

using life_state_t = rmt_job_tracker_t::life_state_t;

// A set-aside life was running when a close on purpose came, and it counts against the running
// bound until a job list or a loss ends it.
bool counts_as_running (life_state_t state)
{
  return state == life_state_t::running || state == life_state_t::set_aside;
}

// Moves rather than copies, and empties the source so the life no longer owns what was moved.
void take_all (std::vector<rmt_event_p> &from, std::vector<rmt_event_p> &into)
{
  for (rmt_event_p &event : from)
    into.push_back (std::move (event));
  from.clear ();
}

// Hands the requests that became due to the sender, outside the lock (no
// sender: nothing became due).
void send_due (const std::function<void (rmt_event_p)> &sender, std::vector<rmt_event_p> &due)
{
  if (sender)
    for (rmt_event_p &event : due)
      sender (std::move (event));
}

}

rmt_job_tracker_t::rmt_job_tracker_t () = default;

rmt_job_tracker_t::~rmt_job_tracker_t ()
{
  // A kept request may hold, through its answer step, a hold on its own
  // life.
  for (auto &[job, life] : jobs)
    life->deferred.clear ();
}

// Used both for counts the dispatcher reported and for counts a start or a list would reach.
rmt_error_t rmt_job_tracker_t::too_many_running (size_t told)
{
  return rmt_error_t (RMT_ERROR_WRONG_ANSWER,
                      fmt::format ("the dispatcher told of {} jobs running at once; a client keeps at most {}: a "
                                   "faulty dispatcher",
                                   told, max_running_jobs));
}

rmt_job_tracker_t::life_t *rmt_job_tracker_t::find_locked (int32_t job) const
{
  auto entry = jobs.find (job);
  return entry == jobs.end () ? nullptr : entry->second.get ();
}

// Returns the current life of the id. An over life, or none, is replaced by a fresh awaited life
// that inherits last_end, so waiters comparing last_end with their mark still see the earlier end.
rmt_job_tracker_t::life_t &rmt_job_tracker_t::current_locked (int32_t job)
{
  std::shared_ptr<life_t> &slot = jobs[job];
  if (slot && slot->state != life_state_t::over)
    return *slot;
  auto fresh = std::make_shared<life_t> ();
  if (slot)
    fresh->last_end = slot->last_end;
  slot = std::move (fresh);
  return *slot;
}

// Keeps the bookkeeping in step with state. Leaving running or set_aside lowers running, leaving
// ended drops the ended_order entry, and entering ended takes a fresh mark. Example: running to
// ended with last_mark 7 gives running-1, last_end 8 and ended_order[8]=job.
void rmt_job_tracker_t::move_locked (int32_t job, life_t &life, life_state_t to)
{
  if (counts_as_running (life.state))
    running--;
  if (life.state == life_state_t::ended)
    ended_order.erase (life.last_end);
  life.state = to;
  if (counts_as_running (to))
    running++;
  if (to == life_state_t::ended)
    {
      life.last_end = ++last_mark;
      ended_order.emplace (life.last_end, job);
    }
}

void rmt_job_tracker_t::end_life_locked (int32_t job, life_t &life, life_end_t why,
                                         std::vector<rmt_event_p> &dropped)
{
  // The life is over but stays in jobs until it is replaced or erased; its holders can still read
  // why it ended.
  move_locked (job, life, life_state_t::over);
  life.end = why;
  life.launched = false;
  take_all (life.deferred, dropped);
}

void rmt_job_tracker_t::on_notification (rmt_actor_id_t peer, rmt_notification_type_t type)
{
  take_notification (peer, type, false);
}

void rmt_job_tracker_t::on_end_answered (rmt_actor_id_t peer)
{
  take_notification (peer, RMT_NOTIFICATION_TASK_ENDED, true);
}

void rmt_job_tracker_t::take_notification (rmt_actor_id_t peer, rmt_notification_type_t type, bool of_running_only)
{
  // Declared first, so that what goes is freed outside the lock.
  std::vector<rmt_event_p> due, dropped;
  bool changed = false;
  std::function<void (rmt_event_p)> sender;
  std::function<void (const rmt_error_t &)> faulted;
  rmt_error_t fault;
  {
    spin_lock_guard hold (lock.get ());
    // Once the connection is lost, nothing is applied until reset clears the flag.
    if (connection_lost)
      return;
    const int32_t job = rmt_job_id_of_actor (peer);
    if (of_running_only)
      {
        // on_end_answered counts only for a life that is running now, and never during a trial.
        const life_t *life = in_trial ? nullptr : find_locked (job);
        if (!life || life->state != life_state_t::running)
          return;
      }
    if (in_trial)
      {
        // In a trial, only starts and ends of jobs are kept for replay; other notification types
        // are dropped.
        if (job >= 0 && (type == RMT_NOTIFICATION_TASK_STARTED || type == RMT_NOTIFICATION_TASK_ENDED))
          fault = keep_report_locked (report_t {report_t::kind_t::notification, job, type, {}});
      }
    else
      {
        bool faulty = false;
        // Passing replaying false lets a start that pushes running past the bound be reported as a
        // fault.
        changed = on_notification_locked (job, type, due, dropped, false, faulty);
        if (faulty)
          fault = too_many_running (running);
      }
    // The sender and the fault handler are copied under the lock and called after it, so neither
    // runs while the spin lock is held.
    if (!due.empty ())
      sender = deferred_sender;
    if (!fault.ok ())
      faulted = fault_handler;
  }
  // Outside the lock, so that the woken waiters find it free.
  if (changed)
    event_condition_notify_all (condition.get ());
  send_due (sender, due);
  if (faulted)
    faulted (fault);
}

bool rmt_job_tracker_t::on_notification_locked (int32_t job, rmt_notification_type_t type,
                                                std::vector<rmt_event_p> &due, std::vector<rmt_event_p> &dropped,
                                                bool replaying, bool &faulty)
{
  // Documents and the main window raise notifications too; they are no jobs.
  if (job < 0)
    return false;
  if (type == RMT_NOTIFICATION_TASK_STARTED)
    {
      // A pointer, because current_locked replaces the slot's life when an ended one is
      // superseded.
      life_t *life = &current_locked (job);
      if (life->state == life_state_t::running)
        return false;
      // Whatever starts under the id of a job seen ended is another job.
      if (life->state == life_state_t::ended)
        {
          // Ending as superseded makes the old life over, so the next current_locked gives the id
          // a fresh life that inherits its last_end.
          end_life_locked (job, *life, life_end_t::superseded, dropped);
          life = &current_locked (job);
        }
      life->launched = false;
      move_locked (job, *life, life_state_t::running);
      take_all (life->deferred, due);
      // Replays never report a fault, since keep_report_locked already bounded the trial's starts.
      faulty = !replaying && running > max_running_jobs;
      return true;
    }
  if (type == RMT_NOTIFICATION_TASK_ENDED)
    {
      // What was kept for a job that ends without starting goes with it (the
      // answer handler fails its requests).
      life_t &life = current_locked (job);
      // Told again (an answer that said so came before the notice, or the
      // other way round): nothing changes.
      if (life.state == life_state_t::ended)
        return false;
      life.launched = false;
      take_all (life.deferred, dropped);
      move_locked (job, life, life_state_t::ended);
      // During replay, settle_trial applies the cap on ended lives once, after all reports.
      if (!replaying)
        bound_ended_locked ();
      return true;
    }
  // Other types are stamped only on a life that is running now; last_raised[type] takes the next
  // mark, which the notification waits compare with their since.
  if (type > RMT_NOTIFICATION_TASK_ENDED && type < notification_type_count)
    {
      life_t *life = find_locked (job);
      if (!life || life->state != life_state_t::running)
        return false;
      life->last_raised[type] = ++last_mark;
      return true;
    }
  return false;
}

rmt_error_t rmt_job_tracker_t::keep_report_locked (report_t report)
{
  if (report.kind == report_t::kind_t::notification)
    {
      // Every kept start or end counts, so a flood of reports stops the trial even when starts and
      // ends cancel out.
      if (++trial_notifications > max_trial_reports)
        return rmt_error_t (RMT_ERROR_WRONG_ANSWER,
                            fmt::format ("the dispatcher told of more than {} job starts and ends while the client "
                                         "connected: a faulty dispatcher",
                                         max_trial_reports));
      if (report.type == RMT_NOTIFICATION_TASK_STARTED)
        trial_started.insert (report.job);
    }
  else if (report.kind == report_t::kind_t::list)
    trial_started.insert (report.jobs.begin (), report.jobs.end ());
  // trial_started only grows during a trial, so a job id that starts twice counts once. More
  // distinct ids than max_running_jobs fail the trial.
  if (trial_started.size () > max_running_jobs)
    return too_many_running (trial_started.size ());
  // A report is kept only within both bounds; a refused one is never replayed.
  trial_reports.push_back (std::move (report));
  return rmt_error_t ();
}

void rmt_job_tracker_t::close_on_purpose ()
{
  spin_lock_guard hold (lock.get ());
  closing_on_purpose = true;
}

void rmt_job_tracker_t::close_locked (std::vector<rmt_event_p> &dropped)
{
  // On a close on purpose, running lives are set aside, not ended; a later job list or the same
  // dispatcher's replay decides whether they still run.
  for (auto &[job, life] : jobs)
    {
      take_all (life->deferred, dropped);
      if (life->state == life_state_t::running)
        move_locked (job, *life, life_state_t::set_aside);
    }
}

void rmt_job_tracker_t::lose_locked (std::vector<rmt_event_p> &dropped)
{
  // The dispatcher may have gone and come back meanwhile: whatever job has
  // an id from now on is another one. The lives stay as the ids' entries
  // (known as ended) until the next connect.
  for (auto &[job, life] : jobs)
    if (life->state != life_state_t::over)
      end_life_locked (job, *life, life_end_t::lost, dropped);
}

void rmt_job_tracker_t::on_connection_lost (const rmt_error_t &why)
{
  std::vector<rmt_event_p> dropped;
  {
    spin_lock_guard hold (lock.get ());
    // Only the first report of a loss counts until reset.
    if (connection_lost)
      return;
    connection_lost = true;
    const bool lost = !closing_on_purpose;
    if (in_trial)
      {
        // A loss during a trial is queued, so it is replayed after the reports that came before
        // it; a close on purpose queues nothing.
        if (lost)
          trial_reports.push_back (report_t {report_t::kind_t::loss, -1, RMT_NOTIFICATION_TASK_ENDED, {}});
      }
    else if (lost)
      lose_locked (dropped);
    else
      close_locked (dropped);
    // last_closed lets a waiter that looked before this point see the close even after a later
    // reset.
    last_closed = ++last_mark;
    closed_why = why;
  }
  event_condition_notify_all (condition.get ());
}

void rmt_job_tracker_t::forget_ended_locked ()
{
  // Ended lives become over, and every over life is erased, so only awaited, running and set-aside
  // lives remain.
  for (auto entry = jobs.begin (); entry != jobs.end ();)
    {
      life_t &life = *entry->second;
      if (life.state == life_state_t::ended)
        {
          move_locked (entry->first, life, life_state_t::over);
          life.end = life_end_t::forgotten;
        }
      if (life.state == life_state_t::over)
        entry = jobs.erase (entry);
      else
        ++entry;
    }
}

void rmt_job_tracker_t::end_all_locked (life_end_t why, std::vector<rmt_event_p> &dropped)
{
  for (auto &[job, life] : jobs)
    if (life->state != life_state_t::over)
      end_life_locked (job, *life, why, dropped);
  // Unlike lose_locked, this also erases the lives, so the next life of each id starts with
  // last_end 0.
  jobs.clear ();
}

void rmt_job_tracker_t::reset ()
{
  spin_lock_guard hold (lock.get ());
  // Neither flag lasts past a reconnect; ended lives are forgotten here unless a trial is open, in
  // which case settle_trial decides.
  connection_lost = false;
  closing_on_purpose = false;
  if (!in_trial)
    forget_ended_locked ();
}

void rmt_job_tracker_t::begin_trial ()
{
  spin_lock_guard hold (lock.get ());
  // From here until settle_trial, lists and job notifications are only recorded through
  // keep_report_locked.
  in_trial = true;
  trial_reports.clear ();
  trial_notifications = 0;
  trial_started.clear ();
}

void rmt_job_tracker_t::settle_trial (trial_outcome_t outcome)
{
  std::vector<rmt_event_p> due, dropped;
  std::vector<report_t> reports;
  std::function<void (rmt_event_p)> sender;
  {
    spin_lock_guard hold (lock.get ());
    in_trial = false;
    // The reports are swapped out under the lock, so the next trial starts with empty buffers.
    reports.swap (trial_reports);
    trial_notifications = 0;
    trial_started.clear ();
    switch (outcome)
      {
      case trial_outcome_t::failed:
        // Nothing stays connected.
        connection_lost = true;
        reports.clear ();
        break;
      case trial_outcome_t::same_dispatcher:
        // Same dispatcher: running and set-aside lives carry over, and only ended ones are
        // forgotten before the replay.
        forget_ended_locked ();
        break;
      case trial_outcome_t::other_dispatcher:
        // Another dispatcher: every life ends as left and is erased, and waiters whose mark comes
        // before this get a connection-lost error.
        end_all_locked (life_end_t::left, dropped);
        last_closed = ++last_mark;
        closed_why = rmt_error_t (RMT_ERROR_CONNECTION_LOST);
        break;
      }
    // In the order they came. The trial kept no more jobs running than a
    // connection may have, but a start may come before the list that ends
    // a job set aside: the bound holds at the end, not on the way.
    for (const report_t &report : reports)
      switch (report.kind)
        {
        case report_t::kind_t::notification:
          {
            bool faulty = false;
            (void) on_notification_locked (report.job, report.type, due, dropped, true, faulty);
            break;
          }
        case report_t::kind_t::list:
          // A replayed list also ends every set-aside life it does not name.
          mark_jobs_started_locked (report.jobs, due);
          break;
        case report_t::kind_t::loss:
          lose_locked (dropped);
          break;
        }
    // The cap on ended lives is applied once after all reports, since replayed ends skip it.
    bound_ended_locked ();
    if (!due.empty ())
      sender = deferred_sender;
  }
  event_condition_notify_all (condition.get ());
  send_due (sender, due);
}

void rmt_job_tracker_t::bound_ended_locked ()
{
  // Walks ended lives oldest mark first and forgets them until at most max_ended_jobs remain; a
  // life with holders is skipped and stays beyond the cap.
  for (auto order = ended_order.begin (); ended_order.size () > max_ended_jobs && order != ended_order.end ();)
    {
      const int32_t job = order->second;
      // The entry passed is erased below when its life is forgotten.
      ++order;
      auto entry = jobs.find (job);
      if (entry == jobs.end () || entry->second->holders.load () != 0)
        continue;
      move_locked (job, *entry->second, life_state_t::over);
      entry->second->end = life_end_t::forgotten;
      jobs.erase (entry);
    }
}

void rmt_job_tracker_t::sweep_locked ()
{
  // A sweep runs only once the map has grown to sweep_at, which spreads its cost over many calls.
  if (jobs.size () < sweep_at)
    return;
  for (auto entry = jobs.begin (); entry != jobs.end ();)
    {
      const life_t &life = *entry->second;
      // Only an awaited life that nothing refers to is erased: not launched, nothing deferred and
      // no holder.
      if (life.state == life_state_t::awaited && !life.launched && life.deferred.empty ()
          && life.holders.load () == 0)
        entry = jobs.erase (entry);
      else
        ++entry;
    }
  // The next sweep waits until the map has doubled, with a floor of 64; example: 40 lives left
  // gives sweep_at 80.
  sweep_at = std::max<size_t> (64, 2 * jobs.size ());
}

bool rmt_job_tracker_t::is_job_ended (int32_t job)
{
  spin_lock_guard hold (lock.get ());
  const life_t *life = find_locked (job);
  // An id with no entry is not ended, and an over life still in the map counts as ended.
  return life && (life->state == life_state_t::ended || life->state == life_state_t::over);
}

bool rmt_job_tracker_t::is_job_known (int32_t job)
{
  spin_lock_guard hold (lock.get ());
  const life_t *life = find_locked (job);
  // A set-aside life counts as unknown, because a close left open whether it still runs.
  return life && life->state != life_state_t::awaited && life->state != life_state_t::set_aside;
}

void rmt_job_tracker_t::mark_job_launched (int32_t job)
{
  if (job < 0)
    return;
  spin_lock_guard hold (lock.get ());
  // Each launch may add an entry, so the sweep runs here to keep awaited ids from piling up.
  sweep_locked ();
  life_t &life = current_locked (job);
  // A launch answer applied after the job's start or end changes nothing.
  if (life.state == life_state_t::awaited)
    life.launched = true;
}

bool rmt_job_tracker_t::is_job_launched (int32_t job)
{
  spin_lock_guard hold (lock.get ());
  const life_t *life = find_locked (job);
  return life && life->state == life_state_t::awaited && life->launched;
}

std::vector<int32_t> rmt_job_tracker_t::awaited_launches ()
{
  std::vector<int32_t> launches;
  spin_lock_guard hold (lock.get ());
  for (const auto &[job, life] : jobs)
    if (life->state == life_state_t::awaited && life->launched)
      launches.push_back (job);
  return launches;
}

void rmt_job_tracker_t::end_launches_not_in (const std::vector<int32_t> &queued, int32_t only)
{
  bool changed = false;
  {
    spin_lock_guard hold (lock.get ());
    for (auto &[job, life] : jobs)
      if ((only < 0 || job == only) && life->state == life_state_t::awaited && life->launched
          && life->deferred.empty () && std::find (queued.begin (), queued.end (), job) == queued.end ())
        {
          life->launched = false;
          move_locked (job, *life, life_state_t::ended);
          changed = true;
        }
    bound_ended_locked ();
  }
  if (changed)
    event_condition_notify_all (condition.get ());
}

rmt_job_tracker_t::life_t *rmt_job_tracker_t::awaited_since_locked (int32_t job, mark_t since) const
{
  // A close since the caller's mark, a lost connection or an open trial makes the caller's view
  // stale, so nothing changes.
  if (job < 0 || connection_lost || in_trial || last_closed > since)
    return nullptr;
  life_t *life = find_locked (job);
  return life && life->state == life_state_t::awaited ? life : nullptr;
}

void rmt_job_tracker_t::note_held (int32_t job, mark_t since)
{
  spin_lock_guard hold (lock.get ());
  if (life_t *life = awaited_since_locked (job, since))
    life->held = true;
}

rmt_job_tracker_t::not_held_t rmt_job_tracker_t::end_job_not_held (int32_t job, mark_t since,
                                                                   std::vector<int32_t> &numbers)
{
  std::vector<rmt_event_p> dropped;
  {
    spin_lock_guard hold (lock.get ());
    life_t *life = awaited_since_locked (job, since);
    if (!life)
      return not_held_t::unchanged;
    // A life neither launched here nor seen in the queue stays awaited, and the caller is told it
    // was never held.
    if (!life->launched && !life->held)
      return not_held_t::never_held;
    // The numbers of the dropped requests go to the caller, and the requests themselves are freed
    // after the lock is released.
    for (const rmt_event_p &event : life->deferred)
      numbers.push_back (event->request_number);
    take_all (life->deferred, dropped);
    life->launched = false;
    move_locked (job, *life, life_state_t::ended);
    bound_ended_locked ();
  }
  event_condition_notify_all (condition.get ());
  return not_held_t::ended;
}

rmt_job_tracker_t::deferral_t rmt_job_tracker_t::defer_until_started (int32_t job, rmt_event_p &event)
{
  std::function<void ()> listener;
  {
    spin_lock_guard hold (lock.get ());
    life_t *life = find_locked (job);
    // Only a launched life that is still awaited keeps requests; in every other case the event
    // stays with the caller, to be sent now.
    if (connection_lost || !life || life->state != life_state_t::awaited || !life->launched)
      return deferral_t::send_now;
    if (life->deferred.empty ())
      life->kept_since_us = monotonic_microseconds ();
    life->deferred.push_back (std::move (event));
    // holding names the jobs that may keep requests, and kept_jobs prunes it as it reads.
    holding.insert (job);
    listener = keep_listener;
  }
  // The listener runs outside the lock, after the event is stored.
  if (listener)
    listener ();
  return deferral_t::kept;
}

std::vector<int32_t> rmt_job_tracker_t::take_back_deferred (int32_t job)
{
  std::vector<rmt_event_p> dropped;
  std::vector<int32_t> numbers;
  // dropped is declared before the lock guard, so the requests are destroyed after the lock is
  // released.
  spin_lock_guard hold (lock.get ());
  life_t *life = find_locked (job);
  if (!life)
    return numbers;
  for (const rmt_event_p &event : life->deferred)
    numbers.push_back (event->request_number);
  // The life's state does not change; only its kept requests go.
  take_all (life->deferred, dropped);
  return numbers;
}

void rmt_job_tracker_t::set_deferred_sender (std::function<void (rmt_event_p)> sender)
{
  spin_lock_guard hold (lock.get ());
  deferred_sender = std::move (sender);
}

std::vector<rmt_job_tracker_t::kept_job_t> rmt_job_tracker_t::kept_jobs ()
{
  std::vector<kept_job_t> kept;
  spin_lock_guard hold (lock.get ());
  for (auto entry = holding.begin (); entry != holding.end ();)
    {
      // An entry whose life is gone or keeps nothing is pruned as it is found.
      const life_t *life = find_locked (*entry);
      if (!life || life->deferred.empty ())
        entry = holding.erase (entry);
      else
        kept.push_back (kept_job_t {*entry++, life->kept_since_us});
    }
  return kept;
}

void rmt_job_tracker_t::set_keep_listener (std::function<void ()> listener)
{
  {
    spin_lock_guard hold (lock.get ());
    std::swap (keep_listener, listener);
  }
  // The one before goes outside the lock.
}

void rmt_job_tracker_t::set_fault_handler (std::function<void (const rmt_error_t &)> handler)
{
  spin_lock_guard hold (lock.get ());
  fault_handler = std::move (handler);
}

rmt_error_t rmt_job_tracker_t::take_job_list (const std::vector<int32_t> &listed)
{
  // Checked before locking: a list longer than the bound is refused outright, whatever the current
  // state.
  if (listed.size () > max_running_jobs)
    return rmt_error_t (RMT_ERROR_WRONG_ANSWER,
                        fmt::format ("the dispatcher listed {} running jobs; a client keeps at most {}: a faulty "
                                     "dispatcher",
                                     listed.size (), max_running_jobs));
  std::vector<rmt_event_p> due;
  std::function<void (rmt_event_p)> sender;
  {
    spin_lock_guard hold (lock.get ());
    // A list that comes after the end of its connection is stale.
    if (connection_lost)
      return rmt_error_t ();
    if (in_trial)
      return keep_report_locked (report_t {report_t::kind_t::list, -1, RMT_NOTIFICATION_TASK_STARTED, listed});
    // Counted before anything changes: a list the tracker cannot keep
    // changes nothing.
    std::set<int32_t> starting;
    for (int32_t job : listed)
      {
        const life_t *life = find_locked (job);
        // Listed jobs that are already running, set aside or ended add nothing. Example: running 3
        // and a list naming those 3 plus 2 new ids checks 3+2 against the bound.
        const bool stays = life && (counts_as_running (life->state) || life->state == life_state_t::ended);
        if (job >= 0 && !stays)
          starting.insert (job);
      }
    if (running + starting.size () > max_running_jobs)
      return too_many_running (running + starting.size ());
    mark_jobs_started_locked (listed, due);
    bound_ended_locked ();
    if (!due.empty ())
      sender = deferred_sender;
  }
  event_condition_notify_all (condition.get ());
  send_due (sender, due);
  return rmt_error_t ();
}

void rmt_job_tracker_t::mark_jobs_started_locked (const std::vector<int32_t> &listed, std::vector<rmt_event_p> &due)
{
  for (int32_t job : listed)
    start_listed_locked (job, due);
  // Set-aside lives the list did not name are ended; those it named were already moved to running.
  for (auto &[job, life] : jobs)
    if (life->state == life_state_t::set_aside)
      move_locked (job, *life, life_state_t::ended);
}

void rmt_job_tracker_t::start_listed_locked (int32_t job, std::vector<rmt_event_p> &due)
{
  if (job < 0)
    return;
  life_t &life = current_locked (job);
  // A listed id that is ended stays ended; only a start notification begins a new life under it.
  if (life.state == life_state_t::ended || life.state == life_state_t::running)
    return;
  life.launched = false;
  move_locked (job, life, life_state_t::running);
  take_all (life.deferred, due);
}

rmt_error_t rmt_job_tracker_t::take_running_job (int32_t job, mark_t since)
{
  std::vector<rmt_event_p> due;
  std::function<void (rmt_event_p)> sender;
  {
    spin_lock_guard hold (lock.get ());
    // As in awaited_since_locked, a stale caller changes nothing and gets no error.
    if (job < 0 || connection_lost || in_trial || last_closed > since)
      return rmt_error_t ();
    const life_t *life = find_locked (job);
    // Only an awaited or absent life is started here; any other state is left as it is.
    if (life && life->state != life_state_t::awaited)
      return rmt_error_t ();
    if (running + 1 > max_running_jobs)
      return too_many_running (running + 1);
    start_listed_locked (job, due);
    if (!due.empty ())
      sender = deferred_sender;
  }
  event_condition_notify_all (condition.get ());
  send_due (sender, due);
  return rmt_error_t ();
}

rmt_job_tracker_t::life_p rmt_job_tracker_t::hold_life (int32_t job)
{
  std::shared_ptr<life_t> life;
  {
    spin_lock_guard hold (lock.get ());
    if (job >= 0)
      {
        sweep_locked ();
        current_locked (job);
        // current_locked makes sure the slot holds a life that is not over, and the hold then
        // shares it.
        life = jobs[job];
      }
    else
      // No job has such an id: a life that never starts.
      life = std::make_shared<life_t> ();
    // The count is raised under the lock, so sweep_locked and bound_ended_locked, which read it
    // under the same lock, cannot drop the life after this point.
    life->holders.fetch_add (1);
  }
  life_t *record = life.get ();
  // The deleter gives back the hold without the lock and releases its share, so the life can
  // outlive its entry in the map.
  return life_p (record, [owner = std::move (life)] (life_t *) mutable {
    owner->holders.fetch_sub (1);
    owner.reset ();
  });
}

rmt_job_tracker_t::life_view_t rmt_job_tracker_t::look (const life_p &life)
{
  spin_lock_guard hold (lock.get ());
  // launched is reported only while the life is still awaited.
  return life_view_t {life->state, life->end, life->stop_taken,
                      life->state == life_state_t::awaited && life->launched};
}

void rmt_job_tracker_t::take_stop (const life_p &life)
{
  spin_lock_guard hold (lock.get ());
  life->stop_taken = true;
}

rmt_job_tracker_t::mark_t rmt_job_tracker_t::mark ()
{
  spin_lock_guard hold (lock.get ());
  return last_mark;
}

bool rmt_job_tracker_t::was_closed_since (mark_t since)
{
  spin_lock_guard hold (lock.get ());
  return last_closed > since;
}

rmt_error_t rmt_job_tracker_t::closed_error ()
{
  spin_lock_guard hold (lock.get ());
  return closed_why;
}

template <class Check>
rmt_error_t rmt_job_tracker_t::wait_job_state (mark_t since, Check done, int32_t timeout_ms)
{
  // The deadline is fixed once, so waking early never makes the total wait longer.
  const int64_t deadline_us = monotonic_microseconds () + int64_t (timeout_ms) * 1000;
  spin_lock_guard hold (lock.get ());
  for (;;)
    {
      // Counted, not only flagged: a connect may have come between the end
      // and the waiter's look.
      if (connection_lost || last_closed > since)
        return closed_why;
      int result = 0;
      // done runs under the lock and may set result, which becomes the code of the returned error.
      if (done (result))
        return rmt_error_t (result);
      int wait_ms = -1;
      if (timeout_ms >= 0)
        {
          const int64_t left_us = deadline_us - monotonic_microseconds ();
          if (left_us <= 0)
            return rmt_error_t (RMT_ERROR_WAIT_TIMEOUT);
          // Rounded up, so a wait never ends before the deadline; example: 1500 us left waits 2
          // ms.
          wait_ms = static_cast<int> ((left_us + 999) / 1000);
        }
      event_condition_wait (condition.get (), lock.get (), wait_ms);
    }
}

rmt_error_t rmt_job_tracker_t::wait_job_ended (int32_t job, mark_t since)
{
  return wait_job_state (since, [this, job, since] (int &) {
    const life_t *life = find_locked (job);
    // last_end > since also catches a job that ended after the caller's mark and whose life was
    // then replaced by a fresh one.
    return life && (life->state == life_state_t::ended || life->last_end > since);
  });
}

rmt_error_t rmt_job_tracker_t::wait_job_started (int32_t job, mark_t since)
{
  return wait_job_state (since, [this, job] (int &) {
    const life_t *life = find_locked (job);
    // An ended life counts as started, so a job that started and ended between two looks does not
    // leave the waiter stuck.
    return life && (life->state == life_state_t::running || life->state == life_state_t::ended);
  });
}

rmt_error_t rmt_job_tracker_t::wait_for_notification (rmt_notification_type_t type, int32_t job, mark_t since)
{
  const bool counted = type >= 0 && type < notification_type_count;
  return wait_job_state (since, [this, job, type, since, counted] (int &result) {
    const life_t *life = find_locked (job);
    if (!life)
      return false;
    if (life->state == life_state_t::ended)
      {
        // An end wins over a pending notification, and the wait returns the task-ended code.
        result = RMT_ERROR_TASK_ENDED;
        return true;
      }
    // A type out of range is never satisfied; such a wait ends only through the job's end or a
    // close.
    return counted && life->last_raised[type] > since;
  });
}

rmt_error_t rmt_job_tracker_t::wait_life_started (const life_p &life, mark_t since, int32_t timeout_ms)
{
  return wait_job_state (
    since,
    [&life] (int &result) {
      // An over life counts as done but returns the task-ended code, while running or ended
      // returns success.
      if (life->state == life_state_t::over)
        result = RMT_ERROR_TASK_ENDED;
      return life->state == life_state_t::running || life->state == life_state_t::ended
             || life->state == life_state_t::over;
    },
    timeout_ms);
}

rmt_error_t rmt_job_tracker_t::wait_life_ended (const life_p &life, mark_t since, int32_t timeout_ms)
{
  return wait_job_state (
    since, [&life] (int &) { return life->state == life_state_t::ended || life->state == life_state_t::over; },
    timeout_ms);
}

rmt_error_t rmt_job_tracker_t::wait_life_notification (rmt_notification_type_t type, const life_p &life,
                                                       mark_t since, int32_t timeout_ms)
{
  const bool counted = type >= 0 && type < notification_type_count;
  return wait_job_state (
    since,
    [&life, type, since, counted] (int &result) {
      if (life->state == life_state_t::ended || life->state == life_state_t::over)
        {
          result = RMT_ERROR_TASK_ENDED;
          return true;
        }
      // Unlike wait_for_notification, only the stamp of a life that is running counts.
      return counted && life->state == life_state_t::running && life->last_raised[type] > since;
    },
    timeout_ms);
}
