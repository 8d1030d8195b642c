#pragma once

#include <cstdint>
#include <memory>

// The program's own build of the process layout of a run: where a run stands
// among the threads and processes of its group. The program always runs one
// process with one thread; a group of two or more processes needs process
// information from a registered sync context, and without one the copy falls
// back to the single-process information (the factory's message on stderr
// tells that it happened).
//
// Ownership: every part owns what it allocates. Not thread-safe, except the
// registry and the default thread part, each set up once under the
// compiler's guard for function-local statics.

// The processes of a run, seen from one of them.
class process_info_interface
{
public:
  virtual ~process_info_interface () = default;
  // Called once the copy that made the object is complete.
  virtual void after_copy () = 0;

  int32_t communicator = 0;
  int32_t rank = 0;
  int32_t process_count = 1;
  // Whether the processes' threads share state; a copy made "shared" clears it.
  bool shares_state = false;
};

// A run of a single process: rank 0 of 1.
class process_info_dummy_impl : public process_info_interface
{
public:
  process_info_dummy_impl () { communicator = single_process_communicator; }
  void after_copy () override {}

  static constexpr int32_t single_process_communicator = 0x44000001;
};

// Makes the process information of a group of processes.
class sync_context_t
{
public:
  virtual ~sync_context_t () = default;
  // A new object for the communicator, or null.
  virtual process_info_interface *create_process_info (int32_t communicator) = 0;
};

// The registry's slot. The first call fixes its content to `context` (null
// included) for the rest of the run; an empty slot is reported on stderr
// ("Error: sync context doesn't initialized!") at every call.
sync_context_t **sync_context_slot (sync_context_t *context = nullptr);

// The slot's context's new process information, or null with "Error! sync
// context wasn't initialized!" on stderr when the slot is empty.
process_info_interface *create_process_info (sync_context_t **slot, int32_t communicator);

// A count of int32 entries, each -1 at first.
struct process_array_record_t
{
  explicit process_array_record_t (uint32_t count);

  uint32_t count;
  std::unique_ptr<int32_t[]> entries;
};

struct hybrid_thread_part
{
  int32_t thread_rank = 0;
  int32_t thread_count = 1;
  int64_t work_size = 0;
  const process_array_record_t *slots = nullptr; // not owned
  bool owns_state = false;
};

// A copy of the words; the copy owns no state when made shared.
hybrid_thread_part copy_thread_part (const hybrid_thread_part &source, bool shared);

// Thread 0 of 1, pointing at a one-entry array record holding -1 (made on
// first use, freed at exit).
const hybrid_thread_part &default_thread_part ();

struct hybrid_process_part
{
  std::unique_ptr<process_info_interface> info;
  int32_t rank = 0;
  int32_t process_count = 1;
  // One entry per process, only for groups of two or more.
  std::unique_ptr<int32_t[]> first_per_process;
  std::unique_ptr<int32_t[]> second_per_process;
};

// A copy with its own process information: single-process for a count below
// 2, else made through the registered sync context, falling back to
// single-process information when there is none. Rank and count are read
// from the new information; shared clears its shared-state flag.
hybrid_process_part copy_process_part (const hybrid_process_part &source, bool shared);

// The layout of this program's runs: one process, one thread.
struct hybrid_info
{
  hybrid_thread_part threads;
  hybrid_process_part processes;
};

const hybrid_info &default_hybrid_info ();
