#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/platform/wait_event.h"

// A non-recursive mutual-exclusion lock that spins for a while and then
// blocks. The spin time adapts to the waits seen so far: short blocked waits
// keep it near their average, a wait of 2 ms or more (spin plus block)
// switches spinning off so later acquirers block at once. An uncontended
// acquire or release is one compare-and-swap and no system call.
//
// The record lives on the heap: spin_lock_create makes it, spin_lock_destroy
// frees it (or hold it in a spin_lock_p). Every operation but destroy is
// thread-safe; a thread must not acquire a lock it already holds, and only
// the holder releases.
struct spin_lock
{
  // How long an acquirer spins before blocking, in nanoseconds.
  std::atomic<std::int64_t> spin_ns {1000000};
  // Running average of blocked waits, in nanoseconds, at most 1000000.
  std::atomic<std::int64_t> average_wait_ns {0};
  // 0 free, 1 held, above 1 held with threads queued to block on `event`.
  std::atomic<std::int32_t> holders {0};
  // Auto-reset: each signal hands the lock to one blocked acquirer.
  wait_event event {false};
};

spin_lock *spin_lock_create ();
void spin_lock_destroy (spin_lock *lock);
void spin_lock_acquire (spin_lock *lock);
void spin_lock_release (spin_lock *lock);

struct spin_lock_deleter
{
  void operator() (spin_lock *lock) const { spin_lock_destroy (lock); }
};
// The owning handle of a lock.
using spin_lock_p = std::unique_ptr<spin_lock, spin_lock_deleter>;

spin_lock_p make_spin_lock ();

// Holds a lock for the guard's scope. Not copyable.
class spin_lock_guard
{
public:
  explicit spin_lock_guard (spin_lock *lock_) : lock (lock_) { spin_lock_acquire (lock); }
  spin_lock_guard (const spin_lock_guard &) = delete;
  spin_lock_guard &operator= (const spin_lock_guard &) = delete;
  ~spin_lock_guard () { spin_lock_release (lock); }

private:
  spin_lock *lock;
};
