#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// When a link's traffic was last large: the moment the bytes it moved,
// either way and from its creation on, last came to another large_bytes.
// One frame of large_bytes or more always makes such a moment (while it
// moves), and so do small frames that add up to as much (four clients
// that each take answers of 0.9 MiB), while a stream of small questions
// makes one only every large_bytes of them.
//
// The job gives back the memory its traffic freed once the traffic has
// not been large for a while (idle_memory_return_t); the clock's creation
// counts as such a moment, so that what the job's start freed goes too.
//
// count may be called from any thread (the link's transfer threads, as
// bytes move); last_large from any other.
class traffic_clock_t
{
public:
  using clock = std::chrono::steady_clock;
  static constexpr uint64_t large_bytes = 1024 * 1024;

  traffic_clock_t ();
  traffic_clock_t (const traffic_clock_t &) = delete;
  traffic_clock_t &operator= (const traffic_clock_t &) = delete;

  // `bytes` more have moved; whether they passed another large_bytes (and
  // made the moment now). Costs one atomic addition, and a look at the
  // clock when they did.
  bool count (uint64_t bytes);
  clock::time_point last_large () const;
  // The bytes counted so far.
  uint64_t moved_bytes () const { return moved.load (std::memory_order_relaxed); }

private:
  std::atomic<uint64_t> moved {0};
  std::atomic<clock::rep> last_large_at;
};
