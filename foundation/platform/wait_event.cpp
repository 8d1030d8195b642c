/*
 * One mutex guards the signalled flag: signal sets it and wakes one waiter (auto-reset) or all,
 * and wait sleeps on the condition variable until it is set, clearing it under the same lock when
 * auto-reset.
 */
#include "foundation/platform/wait_event.h"

#include <chrono>

wait_event::wait_event (bool manual_reset_) : manual_reset (manual_reset_) {}

void wait_event::signal ()
{
  {
    std::lock_guard<std::mutex> hold (mutex);
    signalled = true;
  }
  // Notifying after the lock is released lets a woken thread take the mutex at once.
  if (manual_reset)
    changed.notify_all ();
  else
    changed.notify_one ();
}

void wait_event::reset ()
{
  std::lock_guard<std::mutex> hold (mutex);
  signalled = false;
}

bool wait_event::wait (std::uint32_t milliseconds)
{
  std::unique_lock<std::mutex> hold (mutex);
  auto is_signalled = [this] { return signalled; };
  if (milliseconds == infinite)
    changed.wait (hold, is_signalled);
  else
    {
      // steady_clock waits run on CLOCK_MONOTONIC: wall-clock steps do not
      // shorten or stretch a time-out.
      auto deadline = std::chrono::steady_clock::now ()
                      + std::chrono::milliseconds (milliseconds);
      if (!changed.wait_until (hold, deadline, is_signalled))
        return false;
    }
  if (!manual_reset)
    signalled = false;
  return true;
}
