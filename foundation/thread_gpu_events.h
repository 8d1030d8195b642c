#pragma once

#include <list>
#include <memory>
#include <vector>

// Per-thread list of GPU event pairs (a start and a stop event of a timed
// GPU section). Nothing in this library adds a pair and no GPU runtime is
// linked: releasing a pair only frees its record. The record of a thread is
// released when the thread ends. Each thread sees only its own record.

struct gpu_event_pair
{
  void *start = nullptr;
  void *stop = nullptr;
};

struct thread_gpu_events
{
  std::vector<gpu_event_pair *> in_flight;
  std::list<std::unique_ptr<gpu_event_pair>> pairs;

  ~thread_gpu_events ();
};

// The calling thread's record; made on first use when `create` is set,
// otherwise null while the thread has none.
thread_gpu_events *current_thread_gpu_events (bool create);
