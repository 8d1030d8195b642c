#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Waits on `condition` (with `hold` locked) until `ready ()` holds or `wait`
// has passed (to the clock's nanosecond: a wait of 300 microseconds is not
// one of a millisecond); whether it holds. Every wake looks again. A wait of
// 0 or less only looks: a timed wait on a deadline already passed still
// puts the thread to sleep until the system's timer fires (tens of
// microseconds and a switch of threads, a thousand times what looking
// costs).
template <class Ready>
bool wait_until_ready (std::condition_variable &condition, std::unique_lock<std::mutex> &hold,
                       std::chrono::steady_clock::duration wait, Ready ready)
{
  if (ready ())
    return true;
  if (wait.count () <= 0)
    return false;
  return condition.wait_for (hold, wait, ready);
}
