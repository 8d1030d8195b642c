/*
 * Matches the answers that arrive on the receiver thread with the pending clones of their
 * requests, stores them by request number, and wakes the callers blocked in wait. The pending,
 * answers and released maps and the connection-loss flag are guarded by one spin lock, and every
 * wake happens after it is released. handle sends notifications to on_notification and detects a
 * job's end through ended_job_of before settling the answer in handle_answer_locked.
 * register_pending must precede sending, since an answer whose number is not pending is not
 * stored.
 */
#include "protocol/connection/rmt_answer_handler.h"

#include "foundation/clock_services.h"
#include "protocol/events/base_events.h"
#include "protocol/wire/event_ids.h"
#include "protocol/connection/rmt_connection_log.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/connection/rmt_job_tracker.h"

namespace
{

// The first id the dispatcher hands out to an actor that is not a job; the
// ids below it follow.
constexpr rmt_actor_id_t first_counter_actor_id = -4;
// What a waiting caller of wait waits for: one of these request numbers.
struct awaited_numbers_t
{
  // Borrowed from wait's arguments; it is valid only while that wait runs.
  const int32_t *numbers;
  int32_t count;
};

// The predicate given to event_condition_notify_interested: `interest` is a waiter's awaited
// numbers and `context` is the stored number. A waiter for {7, 9} is woken by 9 but not by 8.
bool awaits_number (const void *interest, const void *context)
{
  const auto &awaited = *static_cast<const awaited_numbers_t *> (interest);
  const int32_t number = *static_cast<const int32_t *> (context);
  for (int32_t n = 0; n < awaited.count; ++n)
    if (awaited.numbers[n] == number)
      return true;
  return false;
}

} // namespace

// Examples: a request sent to 12 and answered by 12 is accepted. A request sent to -3, with the
// main window unknown, accepts an answer from -5 (-5 <= -4) and rejects one from -2. The
// dispatcher test comes before the main-window branch, so it applies to every request.
bool rmt_answer_peer_accepted (rmt_actor_id_t sent_to, rmt_actor_id_t answered_by, bool error_event,
                               rmt_actor_id_t main_window)
{
  if (answered_by == sent_to)
    return true;
  if (error_event && answered_by == rmt_dispatcher_actor_id)
    return true;
  if (sent_to != rmt_main_window_actor_id)
    return false;
  if (error_event && answered_by == rmt_no_actor_id)
    return true;
  if (main_window != rmt_no_actor_id)
    return answered_by == main_window;
  return answered_by <= first_counter_actor_id;
}

rmt_answer_handler_t::rmt_answer_handler_t (rmt_connection_log_t *log_, std::shared_ptr<rmt_job_tracker_t> jobs_)
  : log (log_), jobs (std::move (jobs_))
{
}

rmt_answer_handler_t::~rmt_answer_handler_t () = default;

void rmt_answer_handler_t::wake (const wake_t &woken)
{
  // The count rises only when someone is to be woken; its release order pairs with the acquire in
  // wait, so a caller that is spinning sees the change without sleeping.
  if (woken.everyone || woken.number >= 0)
    wakes.fetch_add (1, std::memory_order_release);
  if (woken.everyone)
    event_condition_notify_all (condition.get ());
  else if (woken.number >= 0)
    event_condition_notify_interested (condition.get (), awaits_number, &woken.number);
}

void rmt_answer_handler_t::handle (rmt_event_p event)
{
  if (!event)
    return;
  if (event->id == RMT_EVENT_NOTIFICATION)
    {
      on_notification (*event);
      return;
    }
  // An answer that says its job has ended tells what the job's end notice
  // tells, whether or not that notice comes: the job's state first, as for
  // the notice.
  const rmt_actor_id_t ended = ended_job_of (*event);
  if (ended != rmt_no_actor_id && jobs)
    jobs->on_end_answered (ended);
  wake_t woken;
  {
    spin_lock_guard hold (lock.get ());
    // A released number's late answer is not stored, and erasing it frees the number, once.
    if (released.erase (event->request_number) == 0)
      woken = handle_answer_locked (std::move (event));
    // The ended job's other pending requests fail too, and everybody is woken because several
    // callers may be waiting on them.
    if (ended != rmt_no_actor_id)
      {
        fail_pending_locked (ended, rmt_error_t (RMT_ERROR_TASK_ENDED));
        woken = wake_t::everybody ();
      }
  }
  // Outside the lock, so that the woken caller finds it free.
  wake (woken);
}

rmt_actor_id_t rmt_answer_handler_t::ended_job_of (const rmt_event_t &answer)
{
  if (answer.id != RMT_EVENT_ERROR)
    return rmt_no_actor_id;
  // The cast guards against an event that carries the error id but is of another class.
  const auto *error = dynamic_cast<const rmt_event_error *> (&answer);
  if (!error || error->error.code != RMT_ERROR_TASK_ENDED)
    return rmt_no_actor_id;
  spin_lock_guard hold (lock.get ());
  auto found = pending.find (answer.request_number);
  if (found == pending.end () || released.count (answer.request_number))
    return rmt_no_actor_id;
  const rmt_event_t &request = *found->second;
  // Only requests sent to a job (job id 0 or more) count, and a 33 from an actor that may not
  // answer this request cannot end the job.
  if (rmt_job_id_of_actor (request.peer_actor_id) < 0
      || !rmt_answer_peer_accepted (request.peer_actor_id, answer.peer_actor_id, true, main_window_actor_id))
    return rmt_no_actor_id;
  return request.peer_actor_id;
}

void rmt_answer_handler_t::limit_answer (int32_t request_number, rmt_event_t &answer)
{
  spin_lock_guard hold (lock.get ());
  auto found = pending.find (request_number);
  // With no pending request, for example one that was released or already settled, the answer is
  // read without limits.
  if (found != pending.end ())
    answer.take_answer_limits (*found->second);
}

rmt_answer_handler_t::wake_t rmt_answer_handler_t::handle_answer_locked (rmt_event_p event)
{
  const int32_t number = event->request_number;
  auto found = pending.find (number);
  // An answer under a number that is not pending, such as one already settled, is not stored and
  // wakes nobody.
  if (found == pending.end ())
    return wake_t ();
  const rmt_event_t &request = *found->second;
  if (!rmt_answer_peer_accepted (request.peer_actor_id, event->peer_actor_id, event->id == RMT_EVENT_ERROR,
                                 main_window_actor_id))
    {
      if (log)
        log->error ("dropping %s from actor %d for request %d: the request went to actor %d\n",
                    rmt_event_name (event->id), event->peer_actor_id, number, request.peer_actor_id);
      return wake_t ();
    }

  // Binds the answer to the request's outputs; if that fails, the caller gets an error answer
  // built from the request.
  rmt_error_t result = event->take_answer_target (request);
  auto stored = answers.find (number);
  if (!result.ok ())
    store_answer_locked (number, request.make_error_answer (result));
  else if (stored != answers.end () && stored->second.event)
    {
      // A further answer to a listening request merges into the stored one; value () gives the
      // mutable reference that a robin_map iterator's second does not. A failed merge replaces the
      // stored answer with an error.
      rmt_error_t merged = stored.value ().event->merge_answer (*event);
      if (!merged.ok ())
        store_answer_locked (number, request.make_error_answer (merged));
    }
  else
    store_answer_locked (number, std::move (event));

  // Listening requests stay pending so that later answers merge; other requests leave pending, so
  // a duplicate answer finds nothing.
  if (!found->second->keeps_listening ())
    pending.erase (number);
  return wake_t::caller_of (number);
}

void rmt_answer_handler_t::store_answer_locked (int32_t request_number, rmt_event_p answer)
{
  // Overwrites any answer already stored under the number; the arrival time feeds the spin budget
  // in wait.
  answers[request_number] = stored_answer_t {std::move (answer), monotonic_microseconds ()};
}

void rmt_answer_handler_t::fail_pending_locked (rmt_actor_id_t peer, const rmt_error_t &error)
{
  // rmt_no_actor_id as the peer fails every pending request; this is how connection loss uses it.
  const bool every_peer = peer == rmt_no_actor_id;
  for (auto entry = pending.begin (); entry != pending.end ();)
    {
      const rmt_event_t &request = *entry->second;
      if (every_peer || request.peer_actor_id == peer)
        {
          store_answer_locked (entry->first, request.make_error_answer (error));
          // erase returns the next iterator, which keeps the loop valid while entries are removed.
          entry = pending.erase (entry);
        }
      else
        ++entry;
    }
}

void rmt_answer_handler_t::on_notification (const rmt_event_t &event)
{
  const rmt_event_notification *notification = dynamic_cast<const rmt_event_notification *> (&event);
  if (!notification)
    return;
  const rmt_actor_id_t peer = notification->peer_actor_id;
  // The job's state first: a caller whose request fails because the job
  // ended finds the job ended.
  if (jobs)
    jobs->on_notification (peer, notification->notification);
  // Other notices, and notices with no peer, only inform the job tracker.
  if (notification->notification != RMT_NOTIFICATION_TASK_ENDED || peer == rmt_no_actor_id)
    return;
  {
    spin_lock_guard hold (lock.get ());
    fail_pending_locked (peer, rmt_error_t (RMT_ERROR_TASK_ENDED));
  }
  wake (wake_t::everybody ());
}

void rmt_answer_handler_t::register_pending (rmt_event_p clone)
{
  if (!clone)
    return;
  wake_t woken;
  {
    spin_lock_guard hold (lock.get ());
    const int32_t number = clone->request_number;
    // While the connection is lost, a newly registered request gets 5 at once and its caller is
    // woken, rather than waiting for an answer that cannot come.
    if (!connection_lost)
      {
        pending[number] = std::move (clone);
        // Nothing was stored, so there is no one to wake.
        return;
      }
    pending.erase (number);
    store_answer_locked (number, clone->make_error_answer (rmt_error_t (RMT_ERROR_CONNECTION_LOST)));
    woken = wake_t::caller_of (number);
  }
  wake (woken);
}

void rmt_answer_handler_t::release (int32_t request_number, bool still_pending)
{
  if (!still_pending)
    return;
  spin_lock_guard hold (lock.get ());
  // Only a request still waiting for its answer can get a late one.
  if (pending.erase (request_number) != 0)
    released.insert (request_number);
  answers.erase (request_number);
}

void rmt_answer_handler_t::fail_request (int32_t request_number, const rmt_error_t &error)
{
  {
    spin_lock_guard hold (lock.get ());
    // For a released number pending holds no entry, so this frees the number and returns.
    released.erase (request_number);
    auto request = pending.find (request_number);
    if (request == pending.end ())
      return;
    store_answer_locked (request_number, request->second->make_error_answer (error));
    pending.erase (request);
  }
  wake (wake_t::caller_of (request_number));
}

bool rmt_answer_handler_t::has_answer (int32_t request_number)
{
  spin_lock_guard hold (lock.get ());
  return answers.count (request_number) != 0;
}

bool rmt_answer_handler_t::is_number_in_use (int32_t request_number)
{
  spin_lock_guard hold (lock.get ());
  // A released number stays in use until its late answer comes or reset clears it.
  return pending.count (request_number) || answers.count (request_number) || released.count (request_number);
}

rmt_error_t rmt_answer_handler_t::wait (const int32_t numbers[], int32_t count, int32_t &index, int32_t timeout_ms,
                                        rmt_event_p &answer)
{
  // Stays -1 when the wait times out.
  index = -1;
  const int64_t start_us = monotonic_microseconds ();
  int64_t remaining_ms = timeout_ms;
  const awaited_numbers_t awaited {numbers, count};
  bool waited = false;
  spin_lock_guard hold (lock.get ());
  for (;;)
    {
      // Scans in the caller's order, so the lowest position wins: numbers {4, 7} with both
      // answered give index 0.
      for (int32_t n = 0; n < count; ++n)
        {
          auto stored = answers.find (numbers[n]);
          if (stored == answers.end ())
            continue;
          answer = std::move (stored.value ().event);
          const int64_t arrived_us = stored->second.arrived_us;
          answers.erase (stored);
          index = n;
          // Only waits that spun or slept feed the budget, with the delay from the start of the
          // wait to the answer's arrival.
          if (waited)
            spin_budget.record_wait (arrived_us - start_us);
          return rmt_error_t ();
        }
      // A time-out of 0 never spins.
      if (!waited && timeout_ms != 0)
        {
          // The first time round, spin for the answer before sleeping: a
          // wake between here and the spin's end shows in the count. Then
          // look again, whether it showed or not: an answer stored while the
          // lock was free woke nobody.
          waited = true;
          const uint64_t seen = wakes.load (std::memory_order_acquire);
          spin_lock_release (lock.get ());
          spin_until_changed (wakes, seen, spin_budget.budget_us ());
          spin_lock_acquire (lock.get ());
          continue;
        }
      // -1 waits without limit; `awaited` lets targeted notifications wake only the waiters for
      // these numbers.
      event_condition_wait_on (condition.get (), lock.get (), timeout_ms < 0 ? -1 : static_cast<int> (remaining_ms),
                               &awaited);
      // Every wake goes back to the scan, because it may concern another waiter's number.
      if (timeout_ms < 0)
        continue;
      // Example: with timeout_ms 50, after 50.9 ms (50900 / 1000 = 50) remaining is 0 and the wait
      // goes on; after 51 ms remaining is -1 and the wait times out.
      remaining_ms = timeout_ms - (monotonic_microseconds () - start_us) / 1000;
      if (remaining_ms < 0)
        return rmt_error_t (RMT_ERROR_WAIT_TIMEOUT);
    }
}

void rmt_answer_handler_t::on_connection_lost ()
{
  on_connection_lost (rmt_error_t (RMT_ERROR_CONNECTION_LOST));
}

void rmt_answer_handler_t::on_connection_lost (const rmt_error_t &why)
{
  // The jobs first, as for a job's end.
  if (jobs)
    jobs->on_connection_lost (why);
  {
    spin_lock_guard hold (lock.get ());
    // A repeated report is ignored until reset clears the flag, although the job tracker above
    // hears every report.
    if (connection_lost)
      return;
    connection_lost = true;
    fail_pending_locked (rmt_no_actor_id, why);
  }
  wake (wake_t::everybody ());
}

void rmt_answer_handler_t::reset ()
{
  if (jobs)
    jobs->reset ();
  spin_lock_guard hold (lock.get ());
  // Late answers of the earlier transport can no longer come.
  released.clear ();
  // Pending requests and stored answers are kept across a reset.
  connection_lost = false;
}

void rmt_answer_handler_t::detach_log ()
{
  spin_lock_guard hold (lock.get ());
  // After this, handle_answer_locked drops mismatched answers without logging them.
  log = nullptr;
}

void rmt_answer_handler_t::set_main_window_actor_id (rmt_actor_id_t actor)
{
  spin_lock_guard hold (lock.get ());
  // Under the lock because handle reads it on the receiver thread.
  main_window_actor_id = actor;
}
