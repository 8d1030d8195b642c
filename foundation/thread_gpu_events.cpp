/*
 * Keeps one thread_gpu_events record per thread in a thread_local pointer; the record is made on
 * request and destroyed with the thread, which runs the event release for each pair.
 */
#include "foundation/thread_gpu_events.h"

namespace
{
thread_local std::unique_ptr<thread_gpu_events> thread_record;

// Without a GPU runtime there is no event to destroy.
void destroy_gpu_event (void *) {}
}

thread_gpu_events::~thread_gpu_events ()
{
  for (const std::unique_ptr<gpu_event_pair> &pair : pairs)
    {
      destroy_gpu_event (pair->start);
      destroy_gpu_event (pair->stop);
    }
}

thread_gpu_events *current_thread_gpu_events (bool create)
{
  if (!thread_record && create)
    thread_record = std::make_unique<thread_gpu_events> ();
  return thread_record.get ();
}
