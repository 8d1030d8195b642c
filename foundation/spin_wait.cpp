#include "foundation/spin_wait.h"

#include <algorithm>
#include <thread>

#include "foundation/clock_services.h"

namespace
{

// Turns between clock readings and between yields of the processor.
constexpr int turns_per_check = 32;
// Waits longer than this enter the average as this much, so that one long
// wait does not switch spinning off for many short ones.
constexpr std::int64_t longest_counted_wait_us = 4 * spin_budget_t::max_spin_us;

inline void pause_processor ()
{
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause ();
#elif defined(__aarch64__)
  asm volatile ("yield");
#endif
}

} // namespace

bool spin_until_changed (const std::atomic<std::uint64_t> &counter, std::uint64_t seen, std::int64_t budget_us)
{
  if (budget_us <= 0)
    return counter.load (std::memory_order_acquire) != seen;
  const std::int64_t start_us = monotonic_microseconds ();
  for (;;)
    {
      for (int turn = 0; turn < turns_per_check; ++turn)
        {
          if (counter.load (std::memory_order_acquire) != seen)
            return true;
          pause_processor ();
        }
      if (monotonic_microseconds () - start_us >= budget_us)
        return counter.load (std::memory_order_acquire) != seen;
      // Lets a thread that shares this processor run (the one that is to
      // answer, on a machine with few processors).
      std::this_thread::yield ();
    }
}

std::int64_t spin_budget_t::budget_us () const
{
  const std::int64_t average = average_us.load (std::memory_order_relaxed);
  if (average > max_spin_us)
    return 0;
  return std::min (2 * average, max_spin_us);
}

void spin_budget_t::record_wait (std::int64_t waited_us)
{
  const std::int64_t counted = std::clamp<std::int64_t> (waited_us, 0, longest_counted_wait_us);
  const std::int64_t average = average_us.load (std::memory_order_relaxed);
  // A running average that gives the newest wait a quarter of the weight.
  average_us.store ((3 * average + counted) / 4, std::memory_order_relaxed);
}
