#include "stand_in/memory_pool.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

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

bool idle_memory_return_t::return_when_idle (clock::time_point last_large_traffic, clock::time_point now)
{
  if (returned_after == last_large_traffic || now - last_large_traffic < idle_time)
    return false;
  returned_after = last_large_traffic;
  (void) malloc_trim (0);
  return true;
}

uint64_t resident_bytes ()
{
  std::FILE *statm = std::fopen ("/proc/self/statm", "re");
  if (!statm)
    return 0;
  unsigned long long size = 0;
  unsigned long long resident = 0;
  const bool read = std::fscanf (statm, "%llu %llu", &size, &resident) == 2;
  std::fclose (statm);
  return read ? uint64_t (resident) * uint64_t (sysconf (_SC_PAGESIZE)) : 0;
}
