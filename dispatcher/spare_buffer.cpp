/*
 * Keeps one large finished frame buffer for reuse by the next frame of a similar size and frees it
 * when idle.
 */
#include "dispatcher/spare_buffer.h"

#include <utility>

void rmt_spare_buffer_t::offer (packed_buffer &&buffer, int64_t now_us)
{
  if (buffer.capacity <= min_capacity)
    return;
  spare = std::move (buffer);
  spare.clear ();
  used_us = now_us;
}

bool rmt_spare_buffer_t::take (uint64_t capacity, packed_buffer &into, int64_t now_us)
{
  // e.g. a 4 MiB spare serves a request for 3 MiB but not one for 1 MiB.
  if (spare.capacity == 0 || spare.capacity < capacity || spare.capacity / 2 > capacity)
    return false;
  into = std::move (spare);
  into.clear ();
  used_us = now_us;
  return true;
}

void rmt_spare_buffer_t::release_idle (int64_t now_us)
{
  if (spare.capacity > 0 && now_us - used_us >= idle_us)
    spare.release ();
}
