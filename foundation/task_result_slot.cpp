/*
 * Guards every field with the slot's spin lock; mark_done signals the event condition that
 * wait_status waits on.
 */
#include "foundation/task_result_slot.h"

task_result_slot::task_result_slot ()
  : lock (make_spin_lock ()), condition (make_event_condition ())
{
}

void
task_result_slot::set_status (const orvn_error_t &new_status)
{
  spin_lock_guard guard (lock.get ());
  status = new_status;
}

void
task_result_slot::mark_done ()
{
  spin_lock_guard guard (lock.get ());
  done = 1;
  event_condition_notify_all (condition.get ());
}

orvn_error_t
task_result_slot::wait_status ()
{
  spin_lock_guard guard (lock.get ());
  // Rechecking done after each wake-up guards against spurious wake-ups.
  while (done == 0)
    event_condition_wait (condition.get (), lock.get (), -1);
  return status;
}
