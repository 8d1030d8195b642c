/*
 * Runs run () on a new POSIX thread. start passes this object to pthread_create, and entry, on the
 * new thread, names the thread, sets the floating-point exception mode, lowers its priority and
 * stores the result of run in exit_code; join waits for the thread and hands that value back.
 * started is never cleared, so each object starts at most one thread, and the object must outlive
 * that thread.
 */
#include "foundation/thread_class.h"

#include <pthread.h>
#include <unistd.h>


#include "foundation/fatal_exception_filter.h"
#include "foundation/floating_point_mode.h"
#include "foundation/platform/thread_priority.h"
#include "foundation/system_info.h"

// start and join keep the pthread_t in the unsigned long handle, so the type has to fit.
static_assert (sizeof (pthread_t) <= sizeof (unsigned long));

namespace
{

// How far the library's threads sit below their creator.
constexpr int lowest_priority_nice_step = 2;

} // namespace

thread_class::thread_class (const char *name_, bool fp_exceptions_)
  : name (name_ ? name_ : ""), fp_exceptions (fp_exceptions_)
{
}

thread_class::~thread_class () = default;

void *thread_class::entry (void *argument)
{
  thread_class *self = static_cast<thread_class *> (argument);
  set_thread_name_for_debugger (self->name.c_str ());
  set_fpu_exceptions (self->fp_exceptions);
  // A failure leaves the priority as it is.
  (void) lower_current_thread_priority (lowest_priority_nice_step);
  self->exit_code = run_under_fatal_exception_filter ([self] { return self->run (); });
  return nullptr;
}

int32_t thread_class::start ()
{
  if (started)
    return -1;
  pthread_t thread;
  if (pthread_create (&thread, nullptr, &thread_class::entry, this) != 0)
    return -1;
  handle = static_cast<unsigned long> (thread);
  started = true;
  joined = false;
  return 0;
}

int32_t thread_class::join (int32_t *exit_code_out)
{
  if (!started || joined)
    return -1;
  int32_t result = pthread_join (static_cast<pthread_t> (handle), nullptr) == 0 ? 0 : -1;
  if (exit_code_out)
    *exit_code_out = exit_code;
  // joined is set even when pthread_join fails, so a second join gives -1.
  joined = true;
  return result;
}
