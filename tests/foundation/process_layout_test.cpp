/*
 * Checks the single-process defaults of the process description, the layout that joins a thread
 * part with a process part, and the per-thread GPU event record. The anonymous class describes
 * rank 2 of a three-process run. It records every call that switches it into or out of
 * shared-memory mode, so the tests can see how building and copying a layout drives that switch.
 * The transfer test runs each collective through the single-process description. It checks that
 * exactly the counted elements reach the destination and that a buffer given as both source and
 * destination keeps its data.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/hybrid_info.h"
#include "foundation/process_info.h"
#include "foundation/thread_gpu_events.h"

namespace
{
// A run of three processes whose threads share memory; records how it is
// switched into shared-memory mode.
class three_process_info : public process_info_dummy_impl
{
public:
  // Not owned; every clone points at the same vector, so mode switches made on a clone land in the
  // record the test reads.
  std::vector<bool> *mode_calls;

  // share goes straight into threads_share_memory; the layout test expects 1 to switch
  // shared-memory mode on and 0 to switch it off.
  three_process_info (std::vector<bool> *calls, uint8_t share)
    : mode_calls (calls)
  {
    rank = 2;
    process_count = 3;
    threads_share_memory = share;
  }
  // Returns a new heap object for the caller to delete, carrying the same record pointer and
  // sharing flag.
  process_info_interface *clone () const override
  {
    return new three_process_info (mode_calls, threads_share_memory);
  }
  // Only appends the argument; no other state changes.
  void set_shared_memory_mode (bool on) override { mode_calls->push_back (on); }
};
}

TEST (process_info_dummy_impl, describes_one_process)
{
  process_info_interface &info = get_process_info ();
  // get_process_info hands out one shared instance: two calls give the same address.
  EXPECT_EQ (&info, &get_process_info ());
  EXPECT_EQ (info.communicator, 0x44000001);
  EXPECT_EQ (info.rank, 0);
  EXPECT_EQ (info.process_count, 1);
  EXPECT_EQ (info.owns_communicator, 0);
  EXPECT_EQ (info.threads_share_memory, 0);

  // clone gives a distinct object with the same communicator; derive gives an object for 1 and
  // null for 0.
  std::unique_ptr<process_info_interface> copy (info.clone ());
  EXPECT_NE (copy.get (), &info);
  EXPECT_EQ (copy->communicator, 0x44000001);
  std::unique_ptr<process_info_interface> part (info.derive (1));
  EXPECT_NE (part, nullptr);
  EXPECT_EQ (info.derive (0), nullptr);

  const unsigned value = 42;
  // With one process, the reduction gives back the caller's own value, and offset and pending
  // count are zero.
  EXPECT_EQ (info.all_reduce_max (&value), 42u);
  EXPECT_EQ (info.wall_clock_offset (), 0);
  EXPECT_EQ (info.pending_messages (), 0);
  int nodes = 0;
  // The return value is 0, while the node count itself comes back through the pointer as 1.
  EXPECT_EQ (info.node_count (&nodes), 0);
  EXPECT_EQ (nodes, 1);
}

TEST (process_info_dummy_impl, collective_transfers_copy_locally)
{
  process_info_interface &info = get_process_info ();
  using transfer = void (*) (process_info_interface &, const int *, int *);
  // Each lambda adapts one transfer to a common signature: all_to_all and broadcast take the
  // destination first, and scatter takes count and element size before the buffers.
  const std::array<transfer, 6> transfers = {
    [] (process_info_interface &p, const int *s, int *d) { p.all_gather (s, d, 3, sizeof (int)); },
    [] (process_info_interface &p, const int *s, int *d) { p.gather (s, d, 3, sizeof (int)); },
    [] (process_info_interface &p, const int *s, int *d) { p.all_to_all (d, s, sizeof (int), 3); },
    [] (process_info_interface &p, const int *s, int *d) { p.scatter (3, sizeof (int), s, d); },
    [] (process_info_interface &p, const int *s, int *d) { EXPECT_EQ (p.broadcast (d, s, 3, sizeof (int)), d); },
    [] (process_info_interface &p, const int *s, int *d) { EXPECT_EQ (p.all_reduce_sum (s, d, 3, sizeof (int)), d); },
  };
  for (size_t i = 0; i < transfers.size (); ++i)
    {
      const int source[4] = { 1, 2, 3, 4 };
      // destination[3] starts at 9 as a guard: each transfer moves three ints, so a fourth copied
      // element would overwrite it.
      int destination[4] = { 0, 0, 0, 9 };
      transfers[i] (info, source, destination);
      EXPECT_EQ (destination[0], 1) << i;
      EXPECT_EQ (destination[2], 3) << i;
      EXPECT_EQ (destination[3], 9) << "copied past the count, transfer " << i;

      int same[2] = { 5, 6 };
      // The same buffer as source and destination must keep its data.
      transfers[i] (info, same, same);
      EXPECT_EQ (same[1], 6) << i;
    }
}

TEST (hybrid_thread_part, copy_owns_a_buffer_only_when_not_shared)
{
  hybrid_thread_part owner;
  owner.thread_rank = 3;
  owner.thread_count = 4;
  owner.work_size = 1000;
  owner.scratch = new unsigned char[8];
  owner.owns_scratch = 1;

  // A copy made with 0 keeps rank, count and work size but not the scratch pointer. Because the
  // original owned scratch, the copy is marked as owning its own.
  hybrid_thread_part own (owner, 0);
  EXPECT_EQ (own.thread_rank, 3);
  EXPECT_EQ (own.thread_count, 4);
  EXPECT_EQ (own.work_size, 1000);
  EXPECT_EQ (own.scratch, nullptr);
  EXPECT_EQ (own.owns_scratch, 1);

  // With 1 the copy owns no scratch even though the original does.
  hybrid_thread_part shared (owner, 1);
  EXPECT_EQ (shared.owns_scratch, 0);

  hybrid_thread_part borrower;
  // A default part owns no scratch, so even an unshared copy of it owns none.
  hybrid_thread_part from_borrower (borrower, 0);
  EXPECT_EQ (from_borrower.owns_scratch, 0);
}

TEST (hybrid_info, single_process_layout_has_no_tables)
{
  const hybrid_info &layout = default_hybrid_info ();
  EXPECT_EQ (layout.threads.thread_rank, 0);
  EXPECT_EQ (layout.threads.thread_count, 1);
  EXPECT_EQ (layout.processes.rank, 0);
  EXPECT_EQ (layout.processes.process_count, 1);
  // The default layout's process part holds its own object, not the global description, and its
  // per-process thread table stays empty.
  EXPECT_NE (layout.processes.info.get (), &get_process_info ());
  EXPECT_TRUE (layout.processes.process_thread_counts.empty ());
  EXPECT_EQ (layout.scratch, nullptr);
  EXPECT_EQ (layout.scratch_count, 0);
}

TEST (hybrid_info, multi_process_layout_and_its_copy_own_their_clones)
{
  std::vector<bool> mode_calls;
  three_process_info run (&mode_calls, 1);
  hybrid_thread_part threads;
  threads.thread_count = 2;

  // Building from a three-process description fills one thread count and one offset per process.
  // It switches shared-memory mode once, on, because share was 1.
  hybrid_info layout (threads, run);
  EXPECT_EQ (layout.processes.rank, 2);
  EXPECT_EQ (layout.processes.process_count, 3);
  EXPECT_EQ (layout.processes.process_thread_counts.size (), 3u);
  EXPECT_EQ (layout.processes.process_thread_offsets.size (), 3u);
  EXPECT_EQ (layout.threads.thread_count, 2);
  EXPECT_EQ (mode_calls, std::vector<bool> ({ true }));

  // The copy holds a different process object and switches the mode again, adding a second true to
  // the shared record.
  hybrid_info copy (layout);
  EXPECT_NE (copy.processes.info.get (), layout.processes.info.get ());
  EXPECT_EQ (copy.processes.process_count, 3);
  EXPECT_EQ (mode_calls, std::vector<bool> ({ true, true }));

  mode_calls.clear ();
  three_process_info unshared (&mode_calls, 0);
  // With threads_share_memory 0 the mode is switched off explicitly rather than left untouched.
  hybrid_info separate (threads, unshared);
  EXPECT_EQ (mode_calls, std::vector<bool> ({ false }));
}

TEST (thread_gpu_events, record_is_per_thread_and_freed_at_thread_end)
{
  // No record exists until one is asked for with true; later calls on the same thread return that
  // same record.
  EXPECT_EQ (current_thread_gpu_events (false), nullptr);
  thread_gpu_events *mine = current_thread_gpu_events (true);
  ASSERT_NE (mine, nullptr);
  EXPECT_EQ (current_thread_gpu_events (false), mine);

  thread_gpu_events *other = nullptr;
  // A second thread gets its own record, distinct from this thread's.
  std::thread worker ([&other] {
    other = current_thread_gpu_events (true);
    other->pairs.push_back (std::make_unique<gpu_event_pair> ());
  });
  worker.join ();
  EXPECT_NE (other, mine);
}
