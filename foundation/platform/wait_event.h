#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A waitable event of the kind the locks block on. An auto-reset event lets
// exactly one waiter through per signal and clears itself; a manual-reset
// event stays signalled, releasing every waiter, until reset. Both start
// unsignalled. Thread-safe; owned by whoever created it and not movable.
class wait_event
{
public:
  // The time-out that waits without limit (all bits set).
  static constexpr std::uint32_t infinite = 0xFFFFFFFFu;

  explicit wait_event (bool manual_reset);
  wait_event (const wait_event &) = delete;
  wait_event &operator= (const wait_event &) = delete;

  void signal ();
  void reset ();
  // True when the event was signalled within the time-out (measured on the
  // monotonic clock), false when the time-out passed first. An auto-reset
  // event is cleared by the wait that consumes it.
  bool wait (std::uint32_t milliseconds);

private:
  std::mutex mutex;
  std::condition_variable changed;
  bool signalled = false;
  const bool manual_reset;
};
