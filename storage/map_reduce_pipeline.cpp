/*
 * Runs the pipeline's threads: submit numbers each job per task and queues it, a mapper runs it
 * and queues its output, and the reducer sorts outputs by number and feeds consecutive ones to the
 * task's reduce.
 */
#include "storage/map_reduce_pipeline.h"

#include <set>
#include <string>

#include "foundation/system_info.h"

template <typename Result>
map_reduce_pipeline<Result>::map_reduce_pipeline (std::int32_t workers,
                                                  std::uint64_t input_capacity,
                                                  std::uint64_t output_capacity)
  : task_pool (workers > 0 ? workers : 1), input (input_capacity),
    finished (output_capacity)
{
  // If starting a thread throws, the threads already started are stopped and joined before
  // rethrowing, since destroying a joinable std::thread terminates the program.
  try
    {
      collector = std::thread ([this] { run_reducer (); });
      for (std::int32_t index = 0; index < worker_count; ++index)
        this->workers.emplace_back ([this, index] { run_mapper (index); });
    }
  catch (...)
    {
      halt ();
      if (collector.joinable ())
        collector.join ();
      for (std::thread &worker : this->workers)
        worker.join ();
      throw;
    }
}

template <typename Result>
map_reduce_pipeline<Result>::~map_reduce_pipeline ()
{
  halt ();
  stop_and_join ();
}

// The flag first, so that a thread woken by a closed queue sees it.
template <typename Result>
void map_reduce_pipeline<Result>::halt ()
{
  stop = 1;
  input.close ();
  finished.close ();
}

template <typename Result>
void map_reduce_pipeline<Result>::submit (map_reduce_task<Result> &task,
                                          std::function<Result ()> callable,
                                          bool last)
{
  // The post-increment numbers a task's jobs 0, 1, 2 in submit order, and the reducer delivers by
  // these numbers.
  input.push (std::make_unique<job> (
    job{ std::move (callable), &task, task.next_job_index++, last }));
}

template <typename Result>
void map_reduce_pipeline<Result>::run_mapper (std::int32_t index)
{
  set_thread_name_for_debugger (("Mapper " + std::to_string (index)).c_str ());
  for (;;)
    {
      // Nothing comes once the queue is closed; a job taken as the stop
      // begins is dropped unrun.
      std::optional<std::unique_ptr<job>> next = input.pop ();
      if (!next || stop_requested ())
        return;
      job &j = **next;
      // The job runs here, on the mapper thread, so several jobs of one task may run at once and
      // finish out of order.
      auto done = std::make_unique<output> (
        output{ j.task, j.index, j.callable (), j.last });
      // A closed output queue refuses the result, which is dropped.
      if (!finished.push (std::move (done)))
        return;
    }
}

template <typename Result>
void map_reduce_pipeline<Result>::run_reducer ()
{
  set_thread_name_for_debugger ("Reducer");
  std::vector<std::unique_ptr<output>> batch;
  for (;;)
    {
      if (!finished.pop_all (batch) || stop_requested ())
        return;
      // A task touched by several outputs of the batch is delivered once, after all of them are
      // sorted in.
      std::set<map_reduce_task<Result> *> touched;
      for (std::unique_ptr<output> &each : batch)
        {
          touched.insert (each->task);
          sort_in (std::move (each));
        }
      batch.clear ();
      for (map_reduce_task<Result> *task : touched)
        deliver (*task);
    }
}

template <typename Result>
void map_reduce_pipeline<Result>::sort_in (std::unique_ptr<output> &&each)
{
  map_reduce_task<Result> &task = *each->task;
  // An index seen before keeps its first output.
  if (each->index >= task.next_to_deliver)
    task.waiting.emplace (each->index, std::move (each));
}

template <typename Result>
void map_reduce_pipeline<Result>::deliver (map_reduce_task<Result> &task)
{
  orvn_error_t status = task.delivered_status;
  bool complete = false;
  auto entry = task.waiting.begin ();
  // Only a gap-free run from next_to_deliver is delivered: with next_to_deliver 2 and waiting 2,
  // 3, 5, outputs 2 and 3 go out, next_to_deliver becomes 4 and 5 waits.
  while (entry != task.waiting.end ()
         && entry->first == task.next_to_deliver)
    {
      output &ready = *entry->second;
      // After a failure the outputs are still consumed and counted, so the last job can still
      // complete the task, but reduce is not called.
      if (status.ok ())
        status = task.reduce (std::move (ready.result));
      ++task.next_to_deliver;
      complete = complete || ready.last;
      entry = task.waiting.erase (entry);
    }
  if (task.delivered_status.ok () && !status.ok ())
    {
      task.delivered_status = status;
      task.set_status (status);
    }
  // The producer may free the task as soon as it is marked done.
  if (complete)
    task.mark_done ();
}

// Explicit instantiations matching the extern declarations in the header.
template class map_reduce_pipeline<compressed_chunk_t>;
template class map_reduce_pipeline<decompressed_chunk_t>;
