#include "foundation/platform/thread_priority.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

int current_thread_priority ()
{
  // On Linux the nice value is per thread, addressed by the thread id.
  errno = 0;
  int nice_value = getpriority (PRIO_PROCESS, static_cast<id_t> (gettid ()));
  if (nice_value == -1 && errno != 0)
    return 0;
  return -nice_value;
}
