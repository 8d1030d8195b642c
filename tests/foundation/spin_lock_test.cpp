#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "foundation/spin_lock.h"

namespace
{

// Waits (yielding) until the predicate holds.
template <typename Predicate>
void yield_until (Predicate done)
{
  while (!done ())
    std::this_thread::yield ();
}

}

TEST (spin_lock, uncontended_acquire_and_release_keep_the_lock_free)
{
  spin_lock_p lock = make_spin_lock ();
  EXPECT_EQ (lock->spin_ns.load (), 1000000);
  EXPECT_EQ (lock->average_wait_ns.load (), 0);
  for (int i = 0; i < 3; i++)
    {
      spin_lock_acquire (lock.get ());
      EXPECT_EQ (lock->holders.load (), 1);
      spin_lock_release (lock.get ());
      EXPECT_EQ (lock->holders.load (), 0);
    }
  // The event was never signalled: a wait on it times out.
  EXPECT_FALSE (lock->event.wait (0));
  EXPECT_EQ (lock->spin_ns.load (), 1000000);
}

TEST (spin_lock, release_hands_the_lock_to_a_blocked_acquirer)
{
  spin_lock_p lock = make_spin_lock ();
  spin_lock_acquire (lock.get ());

  std::atomic<int> holders_seen_by_acquirer {-1};
  std::thread acquirer ([&] {
    spin_lock_acquire (lock.get ());
    holders_seen_by_acquirer = lock->holders.load ();
    spin_lock_release (lock.get ());
  });
  // The acquirer spins for 1 ms, then queues itself to block.
  yield_until ([&] { return lock->holders.load () == 2; });
  std::this_thread::sleep_for (std::chrono::milliseconds (3));
  spin_lock_release (lock.get ());
  acquirer.join ();

  EXPECT_EQ (holders_seen_by_acquirer.load (), 1);
  EXPECT_EQ (lock->holders.load (), 0);
  // Spinning 1 ms and blocking 3 ms: at least 2 ms in all, so later
  // acquirers no longer spin.
  EXPECT_EQ (lock->spin_ns.load (), 0);
}

TEST (spin_lock, excludes_many_threads_from_each_other)
{
  spin_lock_p lock = make_spin_lock ();
  constexpr int thread_count = 8;
  constexpr int rounds = 20000;
  long counter = 0;  // deliberately not atomic: the lock must protect it
  std::atomic<int> inside {0};
  std::atomic<bool> overlap {false};

  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; t++)
    threads.emplace_back ([&] {
      for (int i = 0; i < rounds; i++)
        {
          spin_lock_guard hold (lock.get ());
          if (inside.fetch_add (1) != 0)
            overlap = true;
          counter = counter + 1;
          inside.fetch_sub (1);
        }
    });
  for (std::thread &t : threads)
    t.join ();

  EXPECT_FALSE (overlap.load ());
  EXPECT_EQ (counter, long (thread_count) * rounds);
  EXPECT_EQ (lock->holders.load (), 0);
  EXPECT_LE (lock->average_wait_ns.load (), 1000000);
}
