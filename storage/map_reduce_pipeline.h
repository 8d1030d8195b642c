#pragma once

// Map-reduce pipeline: a producer submits jobs to a task; N mapper threads
// ("Mapper %d") run them in any order; one reducer thread ("Reducer") puts
// the results back into submission order and hands each to the task's reduce
// callback; the producer waits for the task's last job with wait_status.
//
// Ownership: the pipeline owns its threads and both queues (capacity given
// at construction) with whatever they hold; a task is owned by its producer
// and must outlive every job submitted to it, which is guaranteed once
// wait_status has returned or the pipeline has been destroyed.
//
// Threads: one producer per task at a time (submit, wait_status); the reduce
// callback runs on the reducer thread, one call at a time, with no queue
// lock held. The first failing status a callback returns becomes the task's
// status and no callback of that task runs after it; the task is done when
// its last job (exactly one, submitted last) has been walked.
//
// Destruction sets the stop flag and closes both queues, which wakes every
// thread of the pipeline at once: a running job completes, jobs still
// queued never run, and results not yet delivered are freed undelivered.
// Idle threads sleep on the queues without waking.
//
// Instantiated in the library for compressed_chunk_t and
// decompressed_chunk_t.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "foundation/error_record.h"
#include "foundation/task_pool.h"
#include "foundation/task_result_slot.h"
#include "storage/bounded_queue.h"
#include "storage/compressed_chunk.h"

template <typename Result>
class map_reduce_pipeline;
template <typename Result>
class map_reduce_task;

template <typename Result>
struct map_reduce_job
{
  std::function<Result ()> callable;
  map_reduce_task<Result> *task;
  std::uint64_t index;
  bool last;
};

template <typename Result>
struct map_reduce_output
{
  map_reduce_task<Result> *task;
  std::uint64_t index;
  Result result;
  bool last;
};

template <typename Result>
class map_reduce_task : public task_result_slot
{
public:
  using reduce_callback = std::function<orvn_error_t (Result)>;

  map_reduce_task (map_reduce_pipeline<Result> &pipeline_,
                   reduce_callback reduce_)
    : reduce (std::move (reduce_)), pipeline (pipeline_)
  {
  }

  // Forwards to the pipeline's submit.
  void submit (std::function<Result ()> callable, bool last)
  {
    pipeline.submit (*this, std::move (callable), last);
  }

private:
  friend class map_reduce_pipeline<Result>;

  // Changed by the producer only.
  std::uint64_t next_job_index = 0;
  // Changed by the reducer only.
  std::uint64_t next_to_deliver = 0;
  orvn_error_t delivered_status;
  std::map<std::uint64_t, std::unique_ptr<map_reduce_output<Result>>> waiting;

  reduce_callback reduce;
  map_reduce_pipeline<Result> &pipeline;
};

template <typename Result>
class map_reduce_pipeline : private task_pool
{
public:
  // Starts the reducer, then mappers 0 to worker_count - 1 (at least one).
  map_reduce_pipeline (std::int32_t worker_count,
                       std::uint64_t input_capacity,
                       std::uint64_t output_capacity);
  ~map_reduce_pipeline ();

  // Gives the job the task's next index and queues it, waiting while the
  // input queue is full.
  void submit (map_reduce_task<Result> &task,
               std::function<Result ()> callable, bool last);

  std::int32_t mapper_count () const { return worker_count; }

private:
  using job = map_reduce_job<Result>;
  using output = map_reduce_output<Result>;

  // Sets the stop flag and closes both queues.
  void halt ();
  void run_mapper (std::int32_t index);
  void run_reducer ();
  void sort_in (std::unique_ptr<output> &&finished);
  void deliver (map_reduce_task<Result> &task);

  bounded_queue<std::unique_ptr<job>> input;
  bounded_queue<std::unique_ptr<output>> finished;
};

extern template class map_reduce_pipeline<compressed_chunk_t>;
extern template class map_reduce_pipeline<decompressed_chunk_t>;
