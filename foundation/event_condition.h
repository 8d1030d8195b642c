#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "foundation/platform/wait_event.h"
#include "foundation/spin_lock.h"

// A condition variable used with a spin_lock. Waiters are woken in order of
// thread priority (highest first, arrival order among equals); a wait may
// time out. A notification given while nobody waits is lost. A waiter may
// say what it waits for (an interest), so that a notifier can wake only the
// waiters a change concerns (event_condition_notify_interested).
//
// The record lives on the heap: event_condition_create makes it,
// event_condition_destroy frees it (or hold it in an event_condition_p);
// destroy it only when no thread waits on it. Wait and notify are
// thread-safe; a notifier need not hold the waiters' lock.
struct condition_waiter
{
  int priority = 0;
  // A notification has been given to this waiter.
  bool signalled = false;
  // What the waiter waits for, in its own terms; null for anything.
  const void *interest = nullptr;
  // Reset only by the waiting thread after its wait.
  wait_event event {true};
};

struct event_condition
{
  // Protects the two lists.
  spin_lock_p guard = make_spin_lock ();
  // Threads now waiting, in the order they are to be woken.
  std::list<condition_waiter> waiters;
  // Records kept for reuse, with their events.
  std::list<condition_waiter> free_waiters;
};

event_condition *event_condition_create ();
void event_condition_destroy (event_condition *condition);

// Releases `lock` (held by the caller), waits until notified or until the
// time-out in milliseconds has passed, then takes `lock` again. Returns
// true when woken by a notification, false on time-out. A time-out of -1
// (all bits set) waits without limit; other values count as unsigned.
bool event_condition_wait (event_condition *condition, spin_lock *lock, int milliseconds);
// The same, with `interest` kept for event_condition_notify_interested; it
// must stay valid until the wait returns.
bool event_condition_wait_on (event_condition *condition, spin_lock *lock, int milliseconds, const void *interest);
// Wakes the first waiter that has not been notified yet, if any.
void event_condition_notify_one (event_condition *condition);
void event_condition_notify_all (event_condition *condition);
// Wakes every waiter with an interest for which matches (interest, context)
// is true; waiters without one are left asleep. `matches` runs under the
// condition's guard and must not wait or notify.
void event_condition_notify_interested (event_condition *condition,
                                        bool (*matches) (const void *interest, const void *context),
                                        const void *context);

struct event_condition_deleter
{
  void operator() (event_condition *condition) const { event_condition_destroy (condition); }
};
using event_condition_p = std::unique_ptr<event_condition, event_condition_deleter>;

event_condition_p make_event_condition ();
