/*
 * Tests an event condition that threads wait on together with a spin lock. Each wait is recorded
 * in the condition's waiters list under the condition's own guard, and a finished record moves to
 * free_waiters for reuse. The helpers read those lists under the guard, so a test can wait until a
 * thread is really queued before notifying it. Each waiting_thread runs one wait on its own thread
 * and records how it woke and whether it held the lock again afterwards. Tests cover time-outs,
 * wake order for notify_one, extra notifications, notify_all, hand-over of a notification from a
 * timed-out waiter, and interest-filtered wake-ups.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/event_condition.h"
#include "foundation/platform/thread_priority.h"

namespace
{

// Bounds a wait that a correct condition ends long before; only a fault
// lets it run out.
constexpr int safety_timeout_ms = 5000;

// Spins with yields until the predicate holds; it has no limit, so a predicate that never becomes
// true hangs the test.
template <typename Predicate>
void yield_until (Predicate done)
{
  while (!done ())
    std::this_thread::yield ();
}

// Takes the condition's guard so the list is not read while another thread changes it.
size_t waiter_count (event_condition *condition)
{
  spin_lock_guard hold (condition->guard.get ());
  return condition->waiters.size ();
}

size_t free_waiter_count (event_condition *condition)
{
  spin_lock_guard hold (condition->guard.get ());
  return condition->free_waiters.size ();
}

// One thread waiting on a condition under a lock; records how it woke.
class waiting_thread
{
public:
  waiting_thread (event_condition *condition, spin_lock *lock, int timeout_ms,
                  int nice_increment = 0, const void *interest = nullptr)
    : thread ([=, this] {
        if (nice_increment != 0)
          (void) lower_current_thread_priority (nice_increment); // the test skips when it cannot
        spin_lock_guard hold (lock);
        // The lock is taken before the wait, and the wait returns with the lock held again; true
        // means a notification woke it.
        result = event_condition_wait_on (condition, lock, timeout_ms, interest) ? 1 : 0;
        // holders also counts threads queued for the lock, so this only shows that this thread
        // still owns it.
        held_after = lock->holders.load () >= 1;
      })
  {
  }

  ~waiting_thread ()
  {
    // Joining here keeps a running waiter from outliving the condition and lock it uses;
    // destroying a joinable std::thread would end the program.
    if (thread.joinable ())
      thread.join ();
  }

  // 1 woken, 0 timed out, -1 still waiting.
  int wait_result ()
  {
    // Blocks until the wait ends, so a missing notification costs up to safety_timeout_ms and then
    // shows as 0.
    thread.join ();
    return result;
  }
  // Does not join, so it can be checked while the thread may still be waiting.
  bool finished () const { return result != -1; }
  bool lock_was_held_after () const { return held_after; }

private:
  std::atomic<int> result {-1};
  std::atomic<bool> held_after {false};
  std::thread thread;
};

struct event_condition_fixture : ::testing::Test
{
  // Starts waiters one after another, each listed before the next starts.
  std::vector<std::unique_ptr<waiting_thread>> start_waiters (size_t count)
  {
    std::vector<std::unique_ptr<waiting_thread>> waiters;
    for (size_t i = 0; i < count; i++)
      {
        waiters.push_back (std::make_unique<waiting_thread> (condition.get (), lock.get (),
                                                            safety_timeout_ms));
        // Waiting for each waiter to be listed before starting the next fixes their arrival order,
        // which the ordering tests depend on.
        yield_until ([&] { return waiter_count (condition.get ()) == i + 1; });
      }
    return waiters;
  }

  event_condition_p condition = make_event_condition ();
  spin_lock_p lock = make_spin_lock ();
};

}

TEST_F (event_condition_fixture, zero_time_out_returns_at_once_with_the_lock_held)
{
  spin_lock_acquire (lock.get ());
  // A zero time-out fails at once, but the call still returns holding the lock.
  EXPECT_FALSE (event_condition_wait (condition.get (), lock.get (), 0));
  EXPECT_EQ (lock->holders.load (), 1);
  spin_lock_release (lock.get ());
  EXPECT_EQ (waiter_count (condition.get ()), 0u);
  // The wait left its record on the free list.
  EXPECT_EQ (free_waiter_count (condition.get ()), 1u);

  // The record is reused, not created anew.
  spin_lock_acquire (lock.get ());
  EXPECT_FALSE (event_condition_wait (condition.get (), lock.get (), 1));
  spin_lock_release (lock.get ());
  EXPECT_EQ (free_waiter_count (condition.get ()), 1u);
}

TEST_F (event_condition_fixture, notify_one_wakes_equal_priority_waiters_in_arrival_order)
{
  auto waiters = start_waiters (3);
  for (size_t i = 0; i < 3; i++)
    {
      SCOPED_TRACE (i);
      event_condition_notify_one (condition.get ());
      EXPECT_EQ (waiters[i]->wait_result (), 1);
      EXPECT_TRUE (waiters[i]->lock_was_held_after ());
      // Later waiters still waiting shows that each notify_one woke exactly one waiter, the
      // earliest.
      for (size_t later = i + 1; later < 3; later++)
        EXPECT_FALSE (waiters[later]->finished ());
    }
}

TEST_F (event_condition_fixture, notify_one_prefers_the_higher_priority_waiter)
{
  waiting_thread low (condition.get (), lock.get (), safety_timeout_ms, 2);
  yield_until ([&] { return waiter_count (condition.get ()) == 1; });
  {
    spin_lock_guard hold (condition->guard.get ());
    // The waiter records its thread's priority; if lowering it by 2 did not take effect, the order
    // cannot be shown, so the test is skipped.
    if (condition->waiters.front ().priority != current_thread_priority () - 2)
      GTEST_SKIP () << "thread priorities cannot be lowered here";
  }
  waiting_thread normal (condition.get (), lock.get (), safety_timeout_ms);
  yield_until ([&] { return waiter_count (condition.get ()) == 2; });

  event_condition_notify_one (condition.get ());
  EXPECT_EQ (normal.wait_result (), 1);
  EXPECT_FALSE (low.finished ());
  event_condition_notify_one (condition.get ());
  EXPECT_EQ (low.wait_result (), 1);
}

TEST_F (event_condition_fixture, notifications_beyond_the_waiters_are_lost)
{
  waiting_thread first (condition.get (), lock.get (), safety_timeout_ms);
  yield_until ([&] { return waiter_count (condition.get ()) == 1; });
  waiting_thread second (condition.get (), lock.get (), safety_timeout_ms);
  yield_until ([&] { return waiter_count (condition.get ()) == 2; });

  {
    // Holding the lock keeps both woken waiters in the list meanwhile.
    spin_lock_guard hold (lock.get ());
    // Three notifications are sent to two waiters.
    for (int i = 0; i < 3; i++)
      event_condition_notify_one (condition.get ());
  }
  EXPECT_EQ (first.wait_result (), 1);
  EXPECT_EQ (second.wait_result (), 1);

  // The third notification found nobody and was not kept.
  spin_lock_guard hold (lock.get ());
  // Had the third notification been kept, this wait would succeed; timing out after 5 ms shows
  // that it was dropped.
  EXPECT_FALSE (event_condition_wait (condition.get (), lock.get (), 5));
}

TEST_F (event_condition_fixture, notify_all_wakes_every_waiter)
{
  auto waiters = start_waiters (4);
  event_condition_notify_all (condition.get ());
  for (auto &waiter : waiters)
    EXPECT_EQ (waiter->wait_result (), 1);
  EXPECT_EQ (waiter_count (condition.get ()), 0u);
  // All four records went back to the free list.
  EXPECT_EQ (free_waiter_count (condition.get ()), 4u);
}

TEST_F (event_condition_fixture, timed_out_waiter_passes_a_late_notification_to_an_unnotified_one)
{
  // `late` times out while the test holds its lock, so it is still listed
  // when it is notified; `pending` is notified but cannot leave yet (its own
  // lock is held too); `next` must inherit the notification `late` got.
  spin_lock_p pending_lock = make_spin_lock ();
  spin_lock_p next_lock = make_spin_lock ();

  waiting_thread late (condition.get (), lock.get (), 100);
  yield_until ([&] { return waiter_count (condition.get ()) == 1; });
  spin_lock_acquire (lock.get ());

  waiting_thread pending (condition.get (), pending_lock.get (), safety_timeout_ms);
  yield_until ([&] { return waiter_count (condition.get ()) == 2; });
  spin_lock_acquire (pending_lock.get ());
  waiting_thread next (condition.get (), next_lock.get (), safety_timeout_ms);
  yield_until ([&] { return waiter_count (condition.get ()) == 3; });

  // `late` has timed out once it queues for the lock we hold.
  yield_until ([&] { return lock->holders.load () >= 2; });
  // In arrival order the first notification reaches `late` and the second `pending`; once the lock
  // is released, `late` returns 0 and passes its notification on.
  event_condition_notify_one (condition.get ());
  event_condition_notify_one (condition.get ());
  spin_lock_release (lock.get ());

  EXPECT_EQ (late.wait_result (), 0);
  EXPECT_EQ (next.wait_result (), 1);
  // `pending` was notified but is blocked on its own lock; releasing that lock lets its wait
  // return true.
  spin_lock_release (pending_lock.get ());
  EXPECT_EQ (pending.wait_result (), 1);
}

namespace
{

// A waiter matches when the int it registered equals the int passed with the notification.
bool same_number (const void *interest, const void *context)
{
  return *static_cast<const int *> (interest) == *static_cast<const int *> (context);
}

}

TEST_F (event_condition_fixture, notify_interested_wakes_only_the_waiters_it_concerns)
{
  const int one = 1;
  const int two = 2;
  waiting_thread first (condition.get (), lock.get (), safety_timeout_ms, 0, &one);
  yield_until ([&] { return waiter_count (condition.get ()) == 1; });
  waiting_thread second (condition.get (), lock.get (), safety_timeout_ms, 0, &two);
  yield_until ([&] { return waiter_count (condition.get ()) == 2; });
  waiting_thread anything (condition.get (), lock.get (), safety_timeout_ms);
  yield_until ([&] { return waiter_count (condition.get ()) == 3; });

  // Only the waiter whose interest equals 2 is woken, and the other two stay listed.
  event_condition_notify_interested (condition.get (), same_number, &two);
  EXPECT_EQ (second.wait_result (), 1);
  EXPECT_EQ (waiter_count (condition.get ()), 2u);
  EXPECT_FALSE (first.finished ());
  EXPECT_FALSE (anything.finished ());

  // A waiter without an interest is woken by notify_all only.
  const int three = 3;
  // No waiter registered 3, so this wakes nobody; notify_all then wakes the remaining two,
  // including the one without an interest.
  event_condition_notify_interested (condition.get (), same_number, &three);
  event_condition_notify_all (condition.get ());
  EXPECT_EQ (first.wait_result (), 1);
  EXPECT_EQ (anything.wait_result (), 1);
}
