#include "protocol/connection/rmt_job_tracker.h"

#include "foundation/vocabulary/rmt_error_codes.h"

rmt_job_tracker_t::rmt_job_tracker_t () = default;

rmt_job_tracker_t::~rmt_job_tracker_t () = default;

void rmt_job_tracker_t::on_notification (rmt_actor_id_t peer, rmt_notification_type_t type)
{
  bool changed = false;
  std::vector<rmt_event_p> due;
  std::function<void (rmt_event_p)> sender;
  {
    spin_lock_guard hold (lock.get ());
    changed = on_notification_locked (rmt_job_id_of_actor (peer), type, due);
    if (!due.empty ())
      sender = deferred_sender;
  }
  // Outside the lock, so that the woken waiters find it free.
  if (changed)
    event_condition_notify_all (condition.get ());
  if (sender)
    for (rmt_event_p &event : due)
      sender (std::move (event));
}

bool rmt_job_tracker_t::on_notification_locked (int32_t job, rmt_notification_type_t type,
                                                std::vector<rmt_event_p> &due)
{
  // Documents and the main window raise notifications too; they are no jobs.
  if (job < 0)
    return false;
  if (type == RMT_NOTIFICATION_TASK_STARTED)
    {
      job_entry_t &entry = jobs[job];
      // Whatever starts under the id of a job seen ended is another job.
      if (entry.ended)
        end_life_locked (job);
      // A launch counts until the job is known.
      entry.launched = false;
      entry.started = true;
      entry.ended = false;
      entry.set_aside = false;
      due = std::move (entry.deferred);
      entry.deferred.clear ();
    }
  else if (type == RMT_NOTIFICATION_TASK_ENDED)
    // What was kept for a job that ends without starting goes with it (the
    // answer handler fails its requests).
    end_locked (jobs[job]);
  else if (type > RMT_NOTIFICATION_TASK_ENDED && type < notification_type_count)
    {
      auto entry = jobs.find (job);
      if (entry == jobs.end () || !entry->second.started)
        return false;
      entry->second.last_raised[type] = ++last_mark;
    }
  else
    return false;
  return true;
}

void rmt_job_tracker_t::end_locked (job_entry_t &entry)
{
  entry.launched = false;
  entry.started = false;
  entry.set_aside = false;
  entry.deferred.clear ();
  entry.ended = true;
  entry.last_end = ++last_mark;
}

void rmt_job_tracker_t::end_life_locked (int32_t job)
{
  life_ended[job] = ++last_mark;
}

void rmt_job_tracker_t::close_on_purpose ()
{
  spin_lock_guard hold (lock.get ());
  closing_on_purpose = true;
}

void rmt_job_tracker_t::on_connection_lost ()
{
  {
    spin_lock_guard hold (lock.get ());
    if (connection_lost)
      return;
    connection_lost = true;
    const bool lost = !closing_on_purpose;
    for (auto &[job, entry] : jobs)
      {
        entry.deferred.clear ();
        if (!entry.started)
          continue;
        if (lost)
          end_locked (entry);
        else
          {
            entry.started = false;
            entry.set_aside = true;
          }
      }
    last_closed = ++last_mark;
    // The dispatcher may have gone and come back meanwhile: whatever job
    // has an id from now on is another one.
    if (lost)
      {
        every_life_ended = last_closed;
        life_ended.clear ();
      }
  }
  event_condition_notify_all (condition.get ());
}

void rmt_job_tracker_t::reset ()
{
  spin_lock_guard hold (lock.get ());
  for (auto entry = jobs.begin (); entry != jobs.end ();)
    {
      job_entry_t &kept = entry->second;
      kept.launched = false;
      kept.deferred.clear ();
      if (kept.ended)
        end_life_locked (entry->first);
      if (kept.started || kept.set_aside)
        ++entry;
      else
        entry = jobs.erase (entry);
    }
  connection_lost = false;
  closing_on_purpose = false;
}

void rmt_job_tracker_t::forget_all ()
{
  {
    spin_lock_guard hold (lock.get ());
    for (const auto &[job, entry] : jobs)
      if (entry.ended)
        end_life_locked (job);
    jobs.clear ();
    last_closed = ++last_mark;
  }
  event_condition_notify_all (condition.get ());
}

const rmt_job_tracker_t::job_entry_t *rmt_job_tracker_t::find_locked (int32_t job) const
{
  auto entry = jobs.find (job);
  return entry == jobs.end () ? nullptr : &entry->second;
}

void rmt_job_tracker_t::drop_if_empty_locked (std::map<int32_t, job_entry_t>::iterator entry)
{
  const job_entry_t &kept = entry->second;
  if (!kept.launched && !kept.started && !kept.ended && !kept.set_aside && kept.deferred.empty ())
    jobs.erase (entry);
}

bool rmt_job_tracker_t::is_job_ended (int32_t job)
{
  spin_lock_guard hold (lock.get ());
  const job_entry_t *entry = find_locked (job);
  return entry && entry->ended;
}

bool rmt_job_tracker_t::is_job_known (int32_t job)
{
  spin_lock_guard hold (lock.get ());
  const job_entry_t *entry = find_locked (job);
  return entry && (entry->started || entry->ended);
}

void rmt_job_tracker_t::mark_job_launched (int32_t job)
{
  spin_lock_guard hold (lock.get ());
  jobs[job].launched = true;
}

bool rmt_job_tracker_t::is_job_launched (int32_t job)
{
  spin_lock_guard hold (lock.get ());
  const job_entry_t *entry = find_locked (job);
  return entry && entry->launched;
}

rmt_job_tracker_t::deferral_t rmt_job_tracker_t::defer_until_started (int32_t job, rmt_event_p &event)
{
  spin_lock_guard hold (lock.get ());
  auto entry = jobs.find (job);
  if (connection_lost || entry == jobs.end () || entry->second.started || entry->second.ended
      || !entry->second.launched)
    return deferral_t::send_now;
  entry->second.deferred.push_back (std::move (event));
  return deferral_t::kept;
}

std::vector<int32_t> rmt_job_tracker_t::take_back_deferred (int32_t job)
{
  std::vector<int32_t> numbers;
  spin_lock_guard hold (lock.get ());
  auto entry = jobs.find (job);
  if (entry == jobs.end ())
    return numbers;
  for (const rmt_event_p &event : entry->second.deferred)
    numbers.push_back (event->request_number);
  entry->second.deferred.clear ();
  drop_if_empty_locked (entry);
  return numbers;
}

void rmt_job_tracker_t::set_deferred_sender (std::function<void (rmt_event_p)> sender)
{
  spin_lock_guard hold (lock.get ());
  deferred_sender = std::move (sender);
}

void rmt_job_tracker_t::mark_jobs_started (const std::vector<int32_t> &listed)
{
  bool changed = false;
  {
    spin_lock_guard hold (lock.get ());
    for (int32_t job : listed)
      {
        job_entry_t &entry = jobs[job];
        if (entry.ended || entry.started)
          continue;
        entry.started = true;
        entry.set_aside = false;
        changed = true;
      }
    for (auto &[job, entry] : jobs)
      if (entry.set_aside)
        {
          end_locked (entry);
          changed = true;
        }
  }
  if (changed)
    event_condition_notify_all (condition.get ());
}

rmt_job_tracker_t::mark_t rmt_job_tracker_t::mark ()
{
  spin_lock_guard hold (lock.get ());
  return last_mark;
}

bool rmt_job_tracker_t::is_life_over (int32_t job, mark_t since)
{
  spin_lock_guard hold (lock.get ());
  if (every_life_ended > since)
    return true;
  auto ended = life_ended.find (job);
  return ended != life_ended.end () && ended->second > since;
}

bool rmt_job_tracker_t::was_closed_since (mark_t since)
{
  spin_lock_guard hold (lock.get ());
  return last_closed > since;
}

template <class Check>
rmt_error_t rmt_job_tracker_t::wait_job_state (mark_t since, Check done)
{
  spin_lock_guard hold (lock.get ());
  for (;;)
    {
      // Counted, not only flagged: a connect may have come between the end
      // and the waiter's look.
      if (connection_lost || last_closed > since)
        return rmt_error_t (RMT_ERROR_CONNECTION_LOST);
      int result = 0;
      if (done (result))
        return rmt_error_t (result);
      event_condition_wait (condition.get (), lock.get (), -1);
    }
}

rmt_error_t rmt_job_tracker_t::wait_job_ended (int32_t job, mark_t since)
{
  return wait_job_state (since, [this, job, since] (int &) {
    const job_entry_t *entry = find_locked (job);
    return entry && (entry->ended || entry->last_end > since);
  });
}

rmt_error_t rmt_job_tracker_t::wait_job_started (int32_t job, mark_t since)
{
  return wait_job_state (since, [this, job] (int &) {
    const job_entry_t *entry = find_locked (job);
    return entry && (entry->started || entry->ended);
  });
}

rmt_error_t rmt_job_tracker_t::wait_for_notification (rmt_notification_type_t type, int32_t job, mark_t since)
{
  const bool counted = type >= 0 && type < notification_type_count;
  return wait_job_state (since, [this, job, type, since, counted] (int &result) {
    const job_entry_t *entry = find_locked (job);
    if (!entry)
      return false;
    if (entry->ended)
      {
        result = RMT_ERROR_TASK_ENDED;
        return true;
      }
    return counted && entry->last_raised[type] > since;
  });
}
