#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "foundation/platform/wait_event.h"
#include "foundation/spin_lock.h"

// A condition variable used with a spin_lock. Waiters are woken in order of
// thread priority (highest first, arrival order among equals); a wait may
// time out. A notification given while nobody waits is lost.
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
// Wakes the first waiter that has not been notified yet, if any.
void event_condition_notify_one (event_condition *condition);
void event_condition_notify_all (event_condition *condition);

struct event_condition_deleter
{
  void operator() (event_condition *condition) const { event_condition_destroy (condition); }
};
using event_condition_p = std::unique_ptr<event_condition, event_condition_deleter>;

event_condition_p make_event_condition ();
