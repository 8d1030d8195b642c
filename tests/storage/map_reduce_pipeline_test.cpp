/*
 * Checks that map_reduce_pipeline hands results to the reduce callback in submission order
 * whatever order the mappers finish in, and how it names its threads, ends delivery on failure and
 * shuts down. The pipeline's first argument is its mapper count; a task binds a reduce callback to
 * a pipeline, submit hands it a job together with a flag marking the task's last job, and
 * wait_status blocks until the task is done and returns the first error of the callback. Each
 * job's number travels in the size field of its result, so delivery_log can record the order of
 * delivery and the thread that delivered each result.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "storage/map_reduce_pipeline.h"

namespace
{
// Results are decompressed chunks whose size carries the job's number.
using pipeline = map_reduce_pipeline<decompressed_chunk_t>;
using task = map_reduce_task<decompressed_chunk_t>;

decompressed_chunk_t numbered (std::uint64_t number)
{
  decompressed_chunk_t result;
  result.size = number;
  return result;
}

// Collects what the reduce callback sees (on the reducer thread).
struct delivery_log
{
  std::vector<std::uint64_t> numbers;
  std::vector<std::string> threads;

  // fail_at defaults to the largest 64-bit value, which no job here reaches, so by default each
  // call succeeds; at the job numbered fail_at the callback returns an error after still logging
  // that job.
  task::reduce_callback recorder (std::uint64_t fail_at = ~0ull)
  {
    return [this, fail_at] (decompressed_chunk_t result) {
      numbers.push_back (result.size);
      char name[16] = {};
      // Thread names on Linux fit 16 bytes with the terminator, hence the buffer size; the names
      // compared in the tests are the ones the pipeline gives its threads.
      pthread_getname_np (pthread_self (), name, sizeof name);
      threads.emplace_back (name);
      return result.size == fail_at ? orvn_error_t ("callback failed")
                                    : orvn_error_t ();
    };
  }
};

std::vector<std::uint64_t> count_to (std::uint64_t n)
{
  std::vector<std::uint64_t> v (n);
  for (std::uint64_t k = 0; k < n; ++k)
    v[k] = k;
  return v;
}

std::string this_thread_name ()
{
  char name[16] = {};
  pthread_getname_np (pthread_self (), name, sizeof name);
  return name;
}
}

TEST (map_reduce_pipeline, jobs_finishing_in_reverse_are_delivered_in_order)
{
  // Four mappers run jobs 0-3 at once; job k finishes only after every job
  // above it has finished.
  pipeline p (4, 4, 4);
  // highest_unfinished is the one job allowed to finish: each job waits until it equals its own
  // number, then lowers it and wakes the others, so the jobs finish 3, 2, 1, 0; this needs all
  // four jobs running at once, which the four mappers allow.
  std::mutex mutex;
  std::condition_variable changed;
  int highest_unfinished = 3;
  delivery_log log;
  task t (p, log.recorder ());
  // Only job 3 carries the last flag; wait_status returns once the task has handled it.
  for (int k = 0; k < 4; ++k)
    t.submit (
      [&, k] {
        std::unique_lock lock (mutex);
        changed.wait (lock, [&] { return highest_unfinished == k; });
        --highest_unfinished;
        changed.notify_all ();
        return numbered (k);
      },
      k == 3);
  EXPECT_TRUE (t.wait_status ().ok ());
  EXPECT_EQ (log.numbers, count_to (4));
  // All four deliveries happen on the thread named Reducer, none on a mapper or on the test's own
  // thread.
  EXPECT_EQ (log.threads, std::vector<std::string> (4, "Reducer"));
}

TEST (map_reduce_pipeline, many_workers_keep_submission_order)
{
  // One mapper, a few, and many more mappers than jobs that can be in flight at once by the queue
  // sizes of 4.
  const std::int32_t worker_counts[] = { 1, 3, 16 };
  for (std::int32_t workers : worker_counts)
    {
      SCOPED_TRACE (workers);
      pipeline p (workers, 4, 4);
      EXPECT_EQ (p.mapper_count (), workers);
      delivery_log log;
      task t (p, log.recorder ());
      const std::uint64_t jobs = 300;
      // The last flag goes with job 299, the final submission.
      for (std::uint64_t k = 0; k < jobs; ++k)
        t.submit (
          [k] {
            // Every fourth job takes longer, so that later ones overtake it.
            if (k % 4 == 0)
              std::this_thread::sleep_for (std::chrono::microseconds (300));
            return numbered (k);
          },
          k + 1 == jobs);
      EXPECT_TRUE (t.wait_status ().ok ());
      EXPECT_EQ (log.numbers, count_to (jobs));
    }
}

TEST (map_reduce_pipeline, mappers_are_named_for_debuggers)
{
  pipeline p (2, 4, 4);
  std::string seen;
  task t (p, [&] (decompressed_chunk_t) { return orvn_error_t (); });
  t.submit (
    [&] {
      seen = this_thread_name ();
      return numbered (0);
    },
    true);
  t.wait_status ();
  // With two mappers the job runs on one of the threads named Mapper 0 and Mapper 1.
  EXPECT_TRUE (seen == "Mapper 0" || seen == "Mapper 1") << seen;
}

TEST (map_reduce_pipeline, first_failing_callback_ends_delivery_but_last_job_completes)
{
  pipeline p (3, 4, 4);
  delivery_log log;
  // The callback fails at job 1: jobs 0 and 1 are logged, no later result reaches the callback,
  // and the error is the task's status.
  task t (p, log.recorder (1));
  std::atomic<int> ran{ 0 };
  for (std::uint64_t k = 0; k < 5; ++k)
    t.submit (
      [&, k] {
        ++ran;
        return numbered (k);
      },
      k == 4);
  const orvn_error_t status = t.wait_status ();
  EXPECT_FALSE (status.ok ());
  EXPECT_EQ (status.message, "callback failed");
  EXPECT_EQ (log.numbers, count_to (2));
  // The failure does not stop mapping: all five jobs ran, including job 4, whose last flag
  // completes the task so that wait_status can return.
  EXPECT_EQ (ran.load (), 5);
}

TEST (map_reduce_pipeline, single_last_job_completes_its_task)
{
  // A single job that is both first and last, whose callback fails, still completes the task and
  // reports the failure.
  pipeline p (1, 4, 4);
  delivery_log log;
  task t (p, log.recorder (0));
  t.submit ([] { return numbered (0); }, true);
  EXPECT_EQ (t.wait_status ().message, "callback failed");
  EXPECT_EQ (log.numbers, count_to (1));
}

TEST (map_reduce_pipeline, tasks_of_two_producers_are_kept_apart)
{
  // Two threads share one pipeline with a task each; the offset of 1000 in the numbers shows that
  // each log got only its own task's results, all 100 in order.
  pipeline p (4, 4, 4);
  delivery_log logs[2];
  std::vector<std::thread> producers;
  for (int which = 0; which < 2; ++which)
    producers.emplace_back ([&, which] {
      task t (p, logs[which].recorder ());
      for (std::uint64_t k = 0; k < 100; ++k)
        t.submit ([k, which] { return numbered (1000 * which + k); },
                  k == 99);
      t.wait_status ();
    });
  for (std::thread &producer : producers)
    producer.join ();
  for (int which = 0; which < 2; ++which)
    {
      std::vector<std::uint64_t> expected = count_to (100);
      for (std::uint64_t &number : expected)
        number += 1000 * which;
      EXPECT_EQ (logs[which].numbers, expected);
    }
}

TEST (map_reduce_pipeline, stop_releases_mappers_waiting_on_a_full_output_queue)
{
  // The reduce callback holds the reducer while both mappers finish jobs
  // that the output queue of one place cannot take; the callback is let go
  // only after the destructor has begun. Undelivered work is freed.
  std::atomic<bool> entered{ false }, release{ false };
  std::atomic<int> delivered{ 0 };
  // Two mappers and queue sizes 2 and 1, so only a few results fit between the mappers and the
  // held reducer.
  auto p = std::make_unique<pipeline> (2, 2, 1);
  task t (*p, [&] (decompressed_chunk_t) {
    entered = true;
    while (!release)
      std::this_thread::yield ();
    ++delivered;
    return orvn_error_t ();
  });
  // No job is marked last, so the task never completes and only the pipeline's destructor ends its
  // work.
  for (std::uint64_t k = 0; k < 4; ++k)
    t.submit ([k] { return numbered (k); }, false);
  // Destruction starts only once the reducer sits inside the callback, so the destructor meets a
  // held reducer and waiting mappers.
  while (!entered)
    std::this_thread::yield ();
  std::thread releaser ([&] {
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    release = true;
  });
  // reset runs the destructor while the callback still spins; the releaser lets it go after 20 ms,
  // and the destructor has to return instead of hanging on mappers blocked on the full queue.
  p.reset ();
  releaser.join ();
  // At least the first result, the one held, was delivered; the rest may be dropped by the stop.
  EXPECT_GE (delivered.load (), 1);
}
