/*
 * Records the last moment a link's traffic was large, as a steady-clock tick count in one atomic
 * that any thread can move forward and read.
 */
#include "stand_in/traffic_clock.h"

// Creation counts as a large moment.
traffic_clock_t::traffic_clock_t () : last_large_at (clock::now ().time_since_epoch ().count ()) {}

bool traffic_clock_t::count_frame_end (uint64_t frame_bytes, uint64_t waiting_bytes)
{
  if (frame_bytes < large_bytes && waiting_bytes < large_bytes)
    return false;
  // The latest of two threads' moments stays, whichever stores last.
  const clock::rep now = clock::now ().time_since_epoch ().count ();
  clock::rep last = last_large_at.load (std::memory_order_relaxed);
  // Moves the stored moment only forward; a failed exchange reloads last, so the loop ends once a
  // later moment is stored.
  while (last < now && !last_large_at.compare_exchange_weak (last, now, std::memory_order_relaxed))
    {
    }
  return true;
}

traffic_clock_t::clock::time_point traffic_clock_t::last_large () const
{
  return clock::time_point (clock::duration (last_large_at.load (std::memory_order_relaxed)));
}
