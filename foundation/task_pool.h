#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// The thread part of a worker pool: one collecting thread, a list of worker
// threads and a stop flag. The owner starts the threads itself (assigns
// `collector` and fills `workers`) and must call stop_and_join before the
// pool is destroyed: destroying a pool while any of its threads is still
// joinable ends the program.
//
// Thread safety: `stop` is the only field the pool's threads read while the
// owner writes it; everything else belongs to the owning thread.
struct task_pool
{
  std::thread collector;
  std::vector<std::thread> workers;
  std::atomic<uint8_t> stop{ 0 };
  int32_t worker_count;

  explicit task_pool (int32_t worker_count);
  task_pool (const task_pool &) = delete;
  task_pool &operator= (const task_pool &) = delete;
  ~task_pool () = default;

  // For the pool's threads: true once stop_and_join has begun.
  bool stop_requested () const { return stop.load () != 0; }

  // Sets `stop`, joins the collector, then every worker in vector order.
  // Misuse is thrown as std::system_error with the thread error codes:
  // a thread that is not running gives std::errc::invalid_argument, a join
  // from the thread itself std::errc::resource_deadlock_would_occur, a failed
  // join std::errc::no_such_process. Threads after the failing one stay
  // unjoined; a joined thread object is left empty.
  void stop_and_join ();
};
