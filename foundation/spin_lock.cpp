#include "foundation/spin_lock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{

constexpr std::int64_t max_spin_ns = 1000000;
constexpr std::int64_t max_average_wait_ns = 1000000;
// Blocked waits at least this long do not enter the average.
constexpr std::int64_t average_cutoff_ns = 1500000;
// A contended acquisition that took this long switches spinning off.
constexpr std::int64_t give_up_spinning_ns = 2000000;

// The millisecond tick counter, in nanoseconds: durations have millisecond
// granularity on purpose, so that the adaptation reacts to waits a scheduler
// tick long and ignores the short noise below that.
std::int64_t tick_ns ()
{
  auto since_boot = std::chrono::steady_clock::now ().time_since_epoch ();
  return std::chrono::duration_cast<std::chrono::milliseconds> (since_boot).count ()
         * 1000000;
}

bool try_take_free (spin_lock *lock)
{
  std::int32_t expected = 0;
  return lock->holders.compare_exchange_strong (expected, 1, std::memory_order_acquire,
                                                std::memory_order_relaxed);
}

std::int64_t adapted_spin (const spin_lock *lock, std::int64_t spin)
{
  std::int64_t average = lock->average_wait_ns.load (std::memory_order_relaxed);
  return std::max (average * 3 / 2, std::min (spin / 2, max_spin_ns));
}

// Spins until the lock is taken or the spin time has run out. Returns true
// when taken; `elapsed` gets the time spent.
bool spin_for_lock (spin_lock *lock, std::int64_t &elapsed)
{
  std::int64_t start = tick_ns ();
  std::int64_t spin = lock->spin_ns.load (std::memory_order_relaxed);
  for (elapsed = 0; elapsed <= spin; elapsed = tick_ns () - start)
    {
      std::this_thread::yield ();
      if (lock->holders.load (std::memory_order_relaxed) == 0 && try_take_free (lock))
        {
          elapsed = tick_ns () - start;
          if (elapsed * 2 < spin)
            lock->spin_ns.store (adapted_spin (lock, spin), std::memory_order_relaxed);
          return true;
        }
    }
  return false;
}

// Queues the caller to block until the lock is handed over to it.
void block_for_lock (spin_lock *lock)
{
  if (lock->holders.fetch_add (1, std::memory_order_acquire) == 0)
    return;
  lock->event.wait (wait_event::infinite);
  lock->holders.fetch_sub (1, std::memory_order_acquire);
}

void record_blocked_wait (spin_lock *lock, std::int64_t spun, std::int64_t blocked)
{
  if (blocked < average_cutoff_ns)
    {
      std::int64_t average = lock->average_wait_ns.load (std::memory_order_relaxed);
      lock->average_wait_ns.store (std::min ((blocked + average) / 2, max_average_wait_ns),
                                   std::memory_order_relaxed);
    }
  std::int64_t spin = lock->spin_ns.load (std::memory_order_relaxed);
  std::int64_t next = spun + blocked >= give_up_spinning_ns ? 0 : adapted_spin (lock, spin);
  lock->spin_ns.store (next, std::memory_order_relaxed);
}

}

spin_lock *spin_lock_create ()
{
  return new spin_lock ();
}

void spin_lock_destroy (spin_lock *lock)
{
  delete lock;
}

spin_lock_p make_spin_lock ()
{
  return spin_lock_p (spin_lock_create ());
}

void spin_lock_acquire (spin_lock *lock)
{
  if (try_take_free (lock))
    return;
  std::int64_t spun = 0;
  if (spin_for_lock (lock, spun))
    return;
  std::int64_t block_start = tick_ns ();
  block_for_lock (lock);
  record_blocked_wait (lock, spun, tick_ns () - block_start);
}

void spin_lock_release (spin_lock *lock)
{
  std::int32_t expected = 1;
  if (lock->holders.compare_exchange_strong (expected, 0, std::memory_order_release,
                                             std::memory_order_relaxed))
    return;
  // Threads are queued: the count stays, and the woken one owns the lock.
  lock->event.signal ();
}
