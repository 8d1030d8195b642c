#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/process_info.h"

// The layout of a parallel run as processes times threads, and the place of
// one worker in it. Value-like objects without shared state: one owner uses
// an object at a time. Every part owns what it allocates.

// The thread layout of a worker. A part may point to a scratch buffer that
// it owns (released with delete[]) or merely borrows.
struct hybrid_thread_part
{
  int32_t thread_rank = 0;
  int32_t thread_count = 1;
  int64_t work_size = 0;
  unsigned char *scratch = nullptr;
  uint8_t owns_scratch = 0;

  hybrid_thread_part () = default;
  // Copies rank, count and work size; the copy has no buffer. It is marked as
  // owning one only when `shared` is 0 and the source owns its buffer.
  hybrid_thread_part (const hybrid_thread_part &source, int shared);
  hybrid_thread_part (const hybrid_thread_part &) = delete;
  hybrid_thread_part &operator= (const hybrid_thread_part &) = delete;
  ~hybrid_thread_part ();
};

// The process layout of a worker: an owned clone of the run's process
// information with its rank and process count, and two per-process tables
// that exist only for runs of two or more processes.
struct hybrid_process_part
{
  std::unique_ptr<process_info_interface> info;
  int32_t rank = 0;
  int32_t process_count = 0;
  std::vector<int32_t> process_thread_counts;
  std::vector<int32_t> process_thread_offsets;

  // Clones `source`. Afterwards the clone is put in shared-memory mode when
  // `shared` is 0 and the clone's threads share memory.
  hybrid_process_part (const process_info_interface &source, int shared);
  hybrid_process_part (const hybrid_process_part &) = delete;
  hybrid_process_part &operator= (const hybrid_process_part &) = delete;
};

class hybrid_info
{
public:
  hybrid_thread_part threads;
  hybrid_process_part processes;
  std::unique_ptr<unsigned char[]> scratch;
  int64_t scratch_count = 0;

  hybrid_info (const hybrid_thread_part &thread_layout,
               const process_info_interface &process_layout);
  hybrid_info (const hybrid_info &other);
  hybrid_info &operator= (const hybrid_info &) = delete;
  virtual ~hybrid_info ();
};

// The layout built at load for one process with one thread.
const hybrid_info &default_hybrid_info ();
