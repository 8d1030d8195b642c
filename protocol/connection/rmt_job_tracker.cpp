#include "protocol/connection/rmt_job_tracker.h"

#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

constexpr int notification_type_count = 9;

} // namespace

rmt_job_tracker_t::rmt_job_tracker_t () = default;

rmt_job_tracker_t::~rmt_job_tracker_t () = default;

void rmt_job_tracker_t::on_notification (rmt_actor_id_t peer, rmt_notification_type_t type)
{
  bool changed = false;
  std::vector<rmt_event_p> due;
  std::function<void (rmt_event_p)> sender;
  {
    spin_lock_guard hold (lock.get ());
    changed = on_notification_locked (peer, type, due);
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

bool rmt_job_tracker_t::on_notification_locked (rmt_actor_id_t peer, rmt_notification_type_t type,
                                                std::vector<rmt_event_p> &due)
{
  const int32_t job = rmt_job_id_of_actor (peer);
  // A launch counts until the job is known: it has registered or ended.
  if (type == RMT_NOTIFICATION_TASK_STARTED || type == RMT_NOTIFICATION_TASK_ENDED)
    launched_jobs.erase (job);
  if (type == RMT_NOTIFICATION_TASK_STARTED)
    {
      started_jobs.insert (job);
      ended_jobs.erase (job);
      notification_bits.try_emplace (job, notification_bits_t (0));
      if (auto kept = deferred.find (job); kept != deferred.end ())
        {
          due = std::move (kept.value ());
          deferred.erase (kept);
        }
    }
  else if (type == RMT_NOTIFICATION_TASK_ENDED)
    {
      // What was kept for a job that ends without starting goes with it
      // (the answer handler fails its requests).
      deferred.erase (job);
      if (!ended_jobs.count (job) && started_jobs.count (job))
        {
          auto bits = notification_bits.find (job);
          if (bits != notification_bits.end () && bits->second == 0)
            notification_bits.erase (bits);
          started_jobs.erase (job);
        }
      if (job >= 0)
        ended_jobs.insert (job);
    }
  else if (type > RMT_NOTIFICATION_TASK_ENDED && type < notification_type_count)
    {
      auto bits = notification_bits.find (job);
      if (bits == notification_bits.end ())
        return false;
      bits.value () |= notification_bits_t (1u << type);
    }
  else
    return false;
  return true;
}

void rmt_job_tracker_t::on_connection_lost ()
{
  {
    spin_lock_guard hold (lock.get ());
    if (connection_lost)
      return;
    connection_lost = true;
    ended_jobs.insert (started_jobs.begin (), started_jobs.end ());
    started_jobs.clear ();
    deferred.clear ();
  }
  event_condition_notify_all (condition.get ());
}

void rmt_job_tracker_t::reset ()
{
  spin_lock_guard hold (lock.get ());
  ended_jobs.clear ();
  launched_jobs.clear ();
  deferred.clear ();
  connection_lost = false;
}

bool rmt_job_tracker_t::is_job_ended (int32_t job)
{
  spin_lock_guard hold (lock.get ());
  return ended_jobs.count (job) != 0;
}

bool rmt_job_tracker_t::is_job_known (int32_t job)
{
  spin_lock_guard hold (lock.get ());
  return started_jobs.count (job) || ended_jobs.count (job);
}

void rmt_job_tracker_t::mark_job_launched (int32_t job)
{
  spin_lock_guard hold (lock.get ());
  launched_jobs.insert (job);
}

bool rmt_job_tracker_t::is_job_launched (int32_t job)
{
  spin_lock_guard hold (lock.get ());
  return launched_jobs.count (job) != 0;
}

rmt_job_tracker_t::deferral_t rmt_job_tracker_t::defer_until_started (int32_t job, rmt_event_p &event)
{
  spin_lock_guard hold (lock.get ());
  if (connection_lost || started_jobs.count (job) || ended_jobs.count (job) || !launched_jobs.count (job))
    return deferral_t::send_now;
  deferred[job].push_back (std::move (event));
  return deferral_t::kept;
}

std::vector<int32_t> rmt_job_tracker_t::take_back_deferred (int32_t job)
{
  std::vector<int32_t> numbers;
  spin_lock_guard hold (lock.get ());
  auto kept = deferred.find (job);
  if (kept == deferred.end ())
    return numbers;
  for (const rmt_event_p &event : kept->second)
    numbers.push_back (event->request_number);
  deferred.erase (kept);
  return numbers;
}

void rmt_job_tracker_t::set_deferred_sender (std::function<void (rmt_event_p)> sender)
{
  spin_lock_guard hold (lock.get ());
  deferred_sender = std::move (sender);
}

void rmt_job_tracker_t::mark_jobs_started (const std::vector<int32_t> &jobs)
{
  spin_lock_guard hold (lock.get ());
  for (int32_t job : jobs)
    {
      started_jobs.insert (job);
      notification_bits[job] = 0;
    }
}

template <class Check>
rmt_error_t rmt_job_tracker_t::wait_job_state (Check done)
{
  spin_lock_guard hold (lock.get ());
  for (;;)
    {
      if (connection_lost)
        return rmt_error_t (RMT_ERROR_CONNECTION_LOST);
      int result = 0;
      if (done (result))
        return rmt_error_t (result);
      event_condition_wait (condition.get (), lock.get (), -1);
    }
}

rmt_error_t rmt_job_tracker_t::wait_job_ended (int32_t job)
{
  return wait_job_state ([this, job] (int &) { return ended_jobs.count (job) != 0; });
}

rmt_error_t rmt_job_tracker_t::wait_job_started (int32_t job)
{
  return wait_job_state ([this, job] (int &) { return started_jobs.count (job) || ended_jobs.count (job); });
}

rmt_error_t rmt_job_tracker_t::wait_for_notification (rmt_notification_type_t type, int32_t job)
{
  const notification_bits_t bit =
    type >= 0 && type < notification_type_count ? notification_bits_t (1u << type) : notification_bits_t (0);
  return wait_job_state ([this, job, bit] (int &result) {
    if (ended_jobs.count (job))
      {
        result = RMT_ERROR_TASK_ENDED;
        return true;
      }
    auto bits = notification_bits.find (job);
    if (bits == notification_bits.end () || (bits->second & bit) == 0)
      return false;
    bits.value () &= notification_bits_t (~bit);
    return true;
  });
}
