#include "foundation/platform/thread_priority.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

constexpr int lowest_nice_value = 19;

// The calling thread's nice value as the system has it; false when it
// cannot tell.
bool read_own_nice_value (int &nice_value)
{
  // On Linux the nice value is per thread, addressed by the thread id.
  errno = 0;
  nice_value = getpriority (PRIO_PROCESS, static_cast<id_t> (gettid ()));
  return !(nice_value == -1 && errno != 0);
}

struct cached_priority_t
{
  bool known = false;
  int priority = 0;
};

thread_local cached_priority_t cached;

}

int current_thread_priority ()
{
  if (!cached.known)
    {
      int nice_value = 0;
      if (!read_own_nice_value (nice_value))
        return 0;
      cached = cached_priority_t {true, -nice_value};
    }
  return cached.priority;
}

bool lower_current_thread_priority (int steps)
{
  int nice_value = 0;
  if (!read_own_nice_value (nice_value))
    return false;
  int lowered = nice_value + steps;
  if (lowered > lowest_nice_value)
    lowered = lowest_nice_value;
  const bool changed = setpriority (PRIO_PROCESS, static_cast<id_t> (gettid ()), lowered) == 0;
  cached = cached_priority_t {true, -(changed ? lowered : nice_value)};
  return changed;
}
