/*
 * Each waiting thread takes a condition_waiter record from the free list and moves it into the
 * waiters list in priority order under the guard. It then sleeps on the record's event with the
 * caller's lock released, and afterwards returns the record to the free list. Notifiers mark a
 * record signalled and signal its event, so waiters and notifiers meet only on these records.
 */
#include "foundation/event_condition.h"

#include "foundation/platform/thread_priority.h"

namespace
{

using waiter_iterator = std::list<condition_waiter>::iterator;

// Moves a record (reused or new) to its place in `waiters`. Under guard.
waiter_iterator enqueue_waiter (event_condition *condition, const void *interest)
{
  std::list<condition_waiter> &waiters = condition->waiters;
  if (condition->free_waiters.empty ())
    condition->free_waiters.emplace_front ();
  waiter_iterator record = condition->free_waiters.begin ();
  record->priority = current_thread_priority ();
  record->signalled = false;
  record->interest = interest;

  waiter_iterator place = waiters.begin ();
  // Skips every waiter of equal or higher priority. With priorities 5, 3, 3, a new 3 goes last and
  // a new 4 goes between 5 and the first 3.
  while (place != waiters.end () && place->priority >= record->priority)
    ++place;
  // splice moves the list node itself, so `record` stays valid and the event is never copied.
  waiters.splice (place, condition->free_waiters, record);
  return record;
}

void notify (condition_waiter &waiter)
{
  waiter.signalled = true;
  waiter.event.signal ();
}

// Wakes the first waiter not yet notified. Under guard.
void notify_first_unsignalled (event_condition *condition)
{
  for (condition_waiter &waiter : condition->waiters)
    if (!waiter.signalled)
      {
        notify (waiter);
        return;
      }
}

}

event_condition *event_condition_create ()
{
  return new event_condition ();
}

void event_condition_destroy (event_condition *condition)
{
  delete condition;
}

event_condition_p make_event_condition ()
{
  return event_condition_p (event_condition_create ());
}

bool event_condition_wait (event_condition *condition, spin_lock *lock, int milliseconds)
{
  return event_condition_wait_on (condition, lock, milliseconds, nullptr);
}

bool event_condition_wait_on (event_condition *condition, spin_lock *lock, int milliseconds, const void *interest)
{
  waiter_iterator record;
  {
    spin_lock_guard hold (condition->guard.get ());
    // The waiter is enqueued before `lock` is released, so a notify issued after the release finds
    // this waiter.
    record = enqueue_waiter (condition, interest);
  }

  spin_lock_release (lock);
  bool woken = record->event.wait (static_cast<std::uint32_t> (milliseconds));
  spin_lock_acquire (lock);

  spin_lock_guard hold (condition->guard.get ());
  bool notified_late = !woken && record->signalled;
  // The event is reset before the record returns to the free list, so a later wait on the reused
  // record does not see this wake.
  record->event.reset ();
  record->interest = nullptr;
  condition->free_waiters.splice (condition->free_waiters.end (), condition->waiters, record);
  // A notification that arrived after the time-out belongs to somebody:
  // pass it to a waiter that has none yet, or it would be lost.
  if (notified_late)
    notify_first_unsignalled (condition);
  return woken;
}

void event_condition_notify_one (event_condition *condition)
{
  spin_lock_guard hold (condition->guard.get ());
  notify_first_unsignalled (condition);
}

void event_condition_notify_all (event_condition *condition)
{
  spin_lock_guard hold (condition->guard.get ());
  for (condition_waiter &waiter : condition->waiters)
    notify (waiter);
}

void event_condition_notify_interested (event_condition *condition,
                                        bool (*matches) (const void *interest, const void *context),
                                        const void *context)
{
  spin_lock_guard hold (condition->guard.get ());
  for (condition_waiter &waiter : condition->waiters)
    if (waiter.interest && !waiter.signalled && matches (waiter.interest, context))
      notify (waiter);
}
