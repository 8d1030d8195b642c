#include "foundation/spin_wait.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "foundation/clock_services.h"
#include "foundation/processor_count.h"

namespace
{

// Turns between clock readings.
constexpr int turns_per_check = 32;

// Whether the machine has about as many threads ready to run as it has
// processors (the 1-minute load average), asked at most once a second.
bool machine_is_busy ()
{
  static std::atomic<std::int64_t> asked_us {-1'000'000'000};
  static std::atomic<bool> busy {false};
  const std::int64_t now_us = monotonic_microseconds ();
  if (now_us - asked_us.load (std::memory_order_relaxed) < 1'000'000)
    return busy.load (std::memory_order_relaxed);
  asked_us.store (now_us, std::memory_order_relaxed);
  double load = 0;
  const bool known = getloadavg (&load, 1) == 1;
  busy.store (known && load >= 0.75 * get_processor_count (), std::memory_order_relaxed);
  return busy.load (std::memory_order_relaxed);
}

// The time between yields of the processor: none (every clock reading
// yields) on a machine of one or two processors or a busy one, where the
// thread that is to answer may well wait for this one's processor.
std::int64_t yield_interval_us ()
{
  static const bool few_processors = get_processor_count () <= 2;
  return few_processors || machine_is_busy () ? 0 : spin_yield_interval_us;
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
