#include "stand_in/memory_pool.h"

#include <malloc.h>

namespace
{

// The largest threshold the C library takes (half the size of a pool's
// heap): every block below it comes from the pool.
constexpr int largest_pooled_block = 32 * 1024 * 1024;

}

void use_one_memory_pool ()
{
  (void) mallopt (M_ARENA_MAX, 1);
  // Set, the thresholds are never changed by the library again.
  (void) mallopt (M_MMAP_THRESHOLD, largest_pooled_block);
  // The free memory at the pool's end stays too, until return_when_idle.
  (void) mallopt (M_TRIM_THRESHOLD, 1 << 30);
}

idle_memory_return_t::idle_memory_return_t ()
  : last_large_request (clock::now ().time_since_epoch ().count ()), returned_after (last_large_request.load ())
{
}

void idle_memory_return_t::note_request (uint64_t bytes)
{
  if (bytes >= large_request_bytes)
    last_large_request.store (clock::now ().time_since_epoch ().count (), std::memory_order_relaxed);
}

void idle_memory_return_t::return_when_idle ()
{
  const clock::rep last = last_large_request.load (std::memory_order_relaxed);
  if (last == returned_after || clock::now () - clock::time_point (clock::duration (last)) < idle_time)
    return;
  returned_after = last;
  (void) malloc_trim (0);
}
