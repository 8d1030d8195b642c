#include "foundation/spin_wait.h"

#include <algorithm>
#include <thread>

#include "foundation/clock_services.h"
#include "foundation/processor_count.h"

namespace
{

// Turns between clock readings.
constexpr int turns_per_check = 32;

// The time between yields of the processor: none on a machine of one or two
// processors, where every clock reading yields.
std::int64_t yield_interval_us ()
{
  static const std::int64_t interval = get_processor_count () <= 2 ? 0 : spin_yield_interval_us;
  return interval;
}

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
  const std::int64_t between_yields_us = yield_interval_us ();
  std::int64_t last_yield_us = start_us;
  for (;;)
    {
      for (int turn = 0; turn < turns_per_check; ++turn)
        {
          if (counter.load (std::memory_order_acquire) != seen)
            return true;
          pause_processor ();
        }
      const std::int64_t now_us = monotonic_microseconds ();
      if (now_us - start_us >= budget_us)
        return counter.load (std::memory_order_acquire) != seen;
      if (now_us - last_yield_us >= between_yields_us)
        {
          // Lets a thread that shares this processor run (the one that is
          // to answer, on a machine with few processors).
          std::this_thread::yield ();
          last_yield_us = now_us;
        }
    }
}

std::int64_t spin_budget_t::budget_us () const
{
  const std::int64_t average = average_us.load (std::memory_order_relaxed);
  if (average > max_spin_us)
    return 0;
  return std::min (2 * average, max_spin_us);
}

void spin_budget_t::record_wait (std::int64_t answered_after_us)
{
  const std::int64_t counted = std::clamp<std::int64_t> (answered_after_us, 0, longest_counted_wait_us);
  const std::int64_t average = average_us.load (std::memory_order_relaxed);
  // A running average that gives the newest wait a quarter of the weight.
  average_us.store ((3 * average + counted) / 4, std::memory_order_relaxed);
}
