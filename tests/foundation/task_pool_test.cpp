/*
 * Tests task_pool's stop-and-join rules with threads that do nothing but spin on stop_requested,
 * so each one ends only after the pool has raised its stop flag. join_error turns the
 * std::system_error thrown by stop_and_join into an errc. The cases cover a full join, a pool
 * whose collector never started, and a join called from the collector thread itself.
 */
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "foundation/processor_count.h"
#include "foundation/task_pool.h"

namespace
{

void
run_until_stopped (const task_pool &pool)
{
  // The loop ends only once stop_and_join has requested the stop, so a join that skipped that step
  // would hang here.
  while (!pool.stop_requested ())
    std::this_thread::yield ();
}

void
start_workers (task_pool &pool)
{
  for (int32_t i = 0; i < pool.worker_count; ++i)
    pool.workers.emplace_back ([&pool] { run_until_stopped (pool); });
}

std::errc
join_error (task_pool &pool)
{
  try
    {
      pool.stop_and_join ();
    }
  catch (const std::system_error &error)
    {
      // The error code's value is cast back to errc; an empty errc() stands for no exception.
      return static_cast<std::errc> (error.code ().value ());
    }
  return std::errc ();
}

} // namespace

TEST (processor_count, matches_the_affinity_mask)
{
  cpu_set_t set;
  CPU_ZERO (&set);
  ASSERT_EQ (sched_getaffinity (0, sizeof set, &set), 0);
  // get_processor_count must equal the number of CPUs in this process's affinity mask, which is at
  // least one.
  EXPECT_EQ (get_processor_count (), CPU_COUNT (&set));
  EXPECT_GE (get_processor_count (), 1);
}

TEST (task_pool, stop_and_join_stops_and_clears_every_thread)
{
  task_pool pool (3);
  EXPECT_FALSE (pool.stop_requested ());
  pool.collector = std::thread ([&pool] { run_until_stopped (pool); });
  start_workers (pool);

  EXPECT_EQ (join_error (pool), std::errc ());
  EXPECT_TRUE (pool.stop_requested ());
  EXPECT_FALSE (pool.collector.joinable ());
  ASSERT_EQ (pool.workers.size (), 3u);
  for (const std::thread &worker : pool.workers)
    EXPECT_FALSE (worker.joinable ());
}

TEST (task_pool, collector_never_started_is_invalid_argument)
{
  task_pool pool (1);
  start_workers (pool);
  // With no collector running, stop_and_join reports invalid_argument before it joins any worker.
  EXPECT_EQ (join_error (pool), std::errc::invalid_argument);
  // Nothing was joined: the owner still has to join the worker.
  ASSERT_TRUE (pool.workers[0].joinable ());
  pool.workers[0].join ();
}

TEST (task_pool, join_from_the_collector_itself_joins_nothing)
{
  task_pool pool (2);
  start_workers (pool);
  std::errc seen = std::errc ();
  bool worker_still_joinable = false;
  // The thread object is stored only after the thread has started.
  std::atomic<bool> stored{ false };
  pool.collector = std::thread ([&] {
    while (!stored.load ())
      std::this_thread::yield ();
    // From inside the collector, stop_and_join would have to join its own thread, so it must throw
    // resource_deadlock_would_occur and leave the workers joinable.
    seen = join_error (pool);
    worker_still_joinable = pool.workers[0].joinable ();
  });
  stored.store (true);
  pool.collector.join ();
  EXPECT_EQ (seen, std::errc::resource_deadlock_would_occur);
  EXPECT_TRUE (worker_still_joinable);
  // These joins can return only if the failed call still raised the stop flag that the workers
  // spin on.
  for (std::thread &worker : pool.workers)
    worker.join ();
}
