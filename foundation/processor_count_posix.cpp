#include "foundation/processor_count.h"

#include <sched.h>
#include <unistd.h>

namespace
{

int32_t
read_processor_count ()
{
  cpu_set_t set;
  CPU_ZERO (&set);
  if (sched_getaffinity (0, sizeof set, &set) == 0)
    {
      int count = CPU_COUNT (&set);
      if (count > 0)
        return count;
    }
  long online = sysconf (_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int32_t> (online) : 1;
}

// Read at load, so that later callers never pay for the system call.
[[maybe_unused]] const int32_t processor_count_at_load = get_processor_count ();

} // namespace

int32_t
get_processor_count ()
{
  static const int32_t processor_count = read_processor_count ();
  return processor_count;
}
