#pragma once

#include <atomic>
#include <cstdint>

// A short busy wait for a change expected within microseconds, so that the
// waiting thread stays on its processor instead of sleeping and being woken
// (two context switches, which cost more than the wait itself when the
// answer is that close).
//
// spin_until_changed spins until `counter` differs from `seen` or `budget_us`
// microseconds have passed on the monotonic clock. It gives the processor up
// to other threads now and then: every few dozen turns on a machine of one
// or two processors, or one whose load average comes near its processor
// count (read at most once a second), where the thread that is to answer
// may wait for this one's processor; else every spin_yield_interval_us,
// since each of those system calls would mostly be spent for nothing. True when
// the counter changed. Thread-safe; the counter is read with acquire order,
// so whatever its writer stored before a release increment is visible once
// it returns true.
bool spin_until_changed (const std::atomic<std::uint64_t> &counter, std::uint64_t seen, std::int64_t budget_us);
constexpr std::int64_t spin_yield_interval_us = 50;

// How long to spin, learnt from how long after the start of recent waits
// their answers arrived: twice their running average, at most max_spin_us,
// and nothing while that average exceeds max_spin_us (answers that late
// are slept for anyway, and spinning would only burn a processor). A wait
// is recorded by when its answer arrived, not by when a sleeping waiter got
// to run again, so that a few slow answers, which make the waiters sleep,
// do not keep the budget at zero through the wake-up delays they add.
// Starts out spinning. Thread-safe (relaxed atomics: the budget is a hint).
class spin_budget_t
{
public:
  static constexpr std::int64_t max_spin_us = 150;
  // An answer later than this counts as this late, so that one outlier does
  // not switch spinning off for many quick answers.
  static constexpr std::int64_t longest_counted_wait_us = 2 * max_spin_us;

  std::int64_t budget_us () const;
  // A wait whose answer arrived `answered_after_us` microseconds after it
  // began.
  void record_wait (std::int64_t answered_after_us);

private:
  std::atomic<std::int64_t> average_us {max_spin_us / 3};
};
