#include "stand_in/traffic_clock.h"

traffic_clock_t::traffic_clock_t () : last_large_at (clock::now ().time_since_epoch ().count ()) {}

bool traffic_clock_t::count (uint64_t bytes)
{
  if (bytes < large_bytes)
    return false;
  last_large_at.store (clock::now ().time_since_epoch ().count (), std::memory_order_relaxed);
  return true;
}

traffic_clock_t::clock::time_point traffic_clock_t::last_large () const
{
  return clock::time_point (clock::duration (last_large_at.load (std::memory_order_relaxed)));
}
