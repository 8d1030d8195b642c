/*
 * Builds the process-by-thread layout objects: a hybrid_info pairs a thread part, copied field by
 * field, with a process part that clones the run's process information and sizes its per-process
 * tables. Copying a hybrid_info rebuilds both parts through those same constructors.
 * default_hybrid_info keeps one function-local layout, built on its first call.
 */
#include "foundation/hybrid_info.h"

hybrid_thread_part::hybrid_thread_part (const hybrid_thread_part &source,
                                        int shared)
  : thread_rank (source.thread_rank), thread_count (source.thread_count),
    work_size (source.work_size),
    owns_scratch (shared == 0 && source.owns_scratch ? 1 : 0)
{
}

hybrid_thread_part::~hybrid_thread_part ()
{
  // Only a part flagged as owner frees its buffer; a borrowed buffer is left to its owner.
  if (owns_scratch)
    delete[] scratch;
}

hybrid_process_part::hybrid_process_part (const process_info_interface &source,
                                          int shared)
  : info (source.clone ())
{
  rank = info->rank;
  process_count = info->process_count;
  // Single-process runs keep both tables empty; with 3 processes, each table holds three zeros.
  if (process_count >= 2)
    {
      process_thread_counts.assign (process_count, 0);
      process_thread_offsets.assign (process_count, 0);
    }
  info->set_shared_memory_mode (shared == 0 && info->threads_share_memory);
}

hybrid_info::hybrid_info (const hybrid_thread_part &thread_layout,
                          const process_info_interface &process_layout)
  : threads (thread_layout, 0), processes (process_layout, 0)
{
}

// The copy starts with a null scratch buffer and a scratch_count of 0, whatever the other object
// holds.
hybrid_info::hybrid_info (const hybrid_info &other)
  : threads (other.threads, 0), processes (*other.processes.info, 0)
{
}

hybrid_info::~hybrid_info () = default;

namespace
{
// Made during static initialisation, as the library's other defaults are.
[[maybe_unused]] const hybrid_info &load_time_layout = default_hybrid_info ();
}

const hybrid_info &default_hybrid_info ()
{
  // A default part: rank 0, count 1, no buffer.
  static const hybrid_thread_part one_thread;
  static const hybrid_info layout (one_thread, get_process_info ());
  return layout;
}
