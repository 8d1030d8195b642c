#include "foundation/task_pool.h"

task_pool::task_pool (int32_t worker_count_) : worker_count (worker_count_)
{
}

void
task_pool::stop_and_join ()
{
  stop.store (1);
  // std::thread::join reports exactly the misuse named in the header.
  collector.join ();
  for (std::thread &worker : workers)
    worker.join ();
}
