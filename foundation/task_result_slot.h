#pragma once

#include <cstdint>

#include "foundation/error_record.h"
#include "foundation/event_condition.h"
#include "foundation/spin_lock.h"

// Hands one status from the thread that finishes a piece of work to the
// threads that wait for it. A slot goes from not done to done exactly once:
// set_status may be called any number of times before mark_done, and
// wait_status returns the status last set (success with an empty message
// when none was set). Thread-safe: every field is read and written under the
// slot's own lock. The owner destroys the slot only when no thread waits.
class task_result_slot
{
public:
  task_result_slot ();
  task_result_slot (const task_result_slot &) = delete;
  task_result_slot &operator= (const task_result_slot &) = delete;
  ~task_result_slot () = default;

  // Stores a copy of the status; wakes nobody.
  void set_status (const orvn_error_t &new_status);
  // Marks the slot done and wakes every waiter.
  void mark_done ();
  // Waits without a time-out until the slot is done; a copy of the status.
  orvn_error_t wait_status ();

private:
  uint8_t done = 0;
  orvn_error_t status;
  spin_lock_p lock;
  event_condition_p condition;
};
