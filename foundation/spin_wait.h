#pragma once

#include <atomic>
#include <cstdint>

// A short busy wait for a change expected within microseconds, so that the
// waiting thread stays on its processor instead of sleeping and being woken
// (two context switches, which cost more than the wait itself when the
// answer is that close).
//
// spin_until_changed spins until `counter` differs from `seen` or `budget_us`
// microseconds have passed on the monotonic clock, giving the processor up
// to other threads every few dozen turns. True when the counter changed.
// Thread-safe; the counter is read with acquire order, so whatever its
// writer stored before a release increment is visible once it returns true.
bool spin_until_changed (const std::atomic<std::uint64_t> &counter, std::uint64_t seen, std::int64_t budget_us);

// How long to spin, learnt from how long recent waits took: twice their
// running average, at most max_spin_us, and nothing while they take longer
// than that (a wait that long sleeps anyway, and spinning would only burn a
// processor). Starts out spinning. Thread-safe (relaxed atomics: the budget
// is a hint).
class spin_budget_t
{
public:
  static constexpr std::int64_t max_spin_us = 150;

  std::int64_t budget_us () const;
  // A wait that ended after `waited_us` microseconds.
  void record_wait (std::int64_t waited_us);

private:
  std::atomic<std::int64_t> average_us {max_spin_us / 3};
};
