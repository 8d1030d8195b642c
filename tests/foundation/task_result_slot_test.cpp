/*
 * Checks task_result_slot as a one-shot hand-off. set_status may be called more than once and the
 * last call wins, mark_done releases every waiter, and wait_status on a done slot returns at once
 * with the same status each time.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/task_result_slot.h"

TEST (task_result_slot, done_slot_returns_the_last_status_at_once)
{
  task_result_slot untouched;
  untouched.mark_done ();
  orvn_error_t status = untouched.wait_status ();
  EXPECT_TRUE (status.ok ());
  EXPECT_EQ (status.message, "");

  task_result_slot slot;
  slot.set_status (orvn_error_t ("first"));
  slot.set_status (orvn_error_t ("second"));
  slot.mark_done ();
  status = slot.wait_status ();
  EXPECT_FALSE (status.ok ());
  EXPECT_EQ (status.flag2, 0);
  EXPECT_EQ (status.message, "second");
  // A slot is used once: later waits see the same status.
  EXPECT_EQ (slot.wait_status ().message, "second");
}

TEST (task_result_slot, every_waiter_wakes_with_the_status)
{
  task_result_slot slot;
  std::vector<std::string> seen (4);
  std::vector<std::thread> waiters;
  // The waiters may start before or after the worker, so each must get the status whether it
  // blocked or found the slot already done.
  for (std::string &message : seen)
    waiters.emplace_back ([&] { message = slot.wait_status ().message; });
  std::thread worker ([&] {
    slot.set_status (orvn_error_t ("chunk 3 failed"));
    slot.mark_done ();
  });
  worker.join ();
  for (std::thread &waiter : waiters)
    waiter.join ();
  for (const std::string &message : seen)
    EXPECT_EQ (message, "chunk 3 failed");
}
