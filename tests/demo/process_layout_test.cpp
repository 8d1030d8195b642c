// The program's process layout: copies of thread and process parts, and the
// sync-context registry (fixed by its first call, so each test runs in its
// own process).
#include <gtest/gtest.h>

#include "core/process_layout.h"

namespace
{
// A process info that reports a group: communicator 77, rank 1, the given process count and shared
// state. It counts each finished copy through after_copy.
struct group_info : process_info_interface
{
  explicit group_info (int32_t count)
  {
    communicator = 77;
    process_count = count;
    rank = 1;
    shares_state = true;
  }
  void after_copy () override { ++copies_completed; }
  // Static so a test can read how many copies reached after_copy; the registered-context test
  // resets it before copying.
  static inline int copies_completed = 0;
};

// A sync context that records each communicator it is asked for and answers with a four-process
// group_info. A copy made through it can therefore be told from its original by the count of 4.
struct group_context : sync_context_t
{
  process_info_interface *create_process_info (int32_t communicator) override
  {
    asked.push_back (communicator);
    return new group_info (4);
  }
  std::vector<int32_t> asked;
};

// The part's info and process_count agree on count, as a real part's would.
hybrid_process_part part_of (int32_t count)
{
  hybrid_process_part part;
  part.info = std::make_unique<group_info> (count);
  part.process_count = count;
  return part;
}

TEST (process_layout, single_process_copy_needs_no_context)
{
  testing::internal::CaptureStderr ();
  // With false and one process, the copy is expected to print nothing and to carry the dummy
  // single-process communicator at rank 0.
  const hybrid_process_part copy = copy_process_part (part_of (1), false);
  EXPECT_EQ (testing::internal::GetCapturedStderr (), "");
  ASSERT_NE (copy.info, nullptr);
  EXPECT_EQ (copy.info->communicator, process_info_dummy_impl::single_process_communicator);
  EXPECT_EQ (copy.rank, 0);
  EXPECT_EQ (copy.process_count, 1);
  EXPECT_EQ (copy.first_per_process, nullptr);
  EXPECT_EQ (copy.second_per_process, nullptr);
}

TEST (process_layout, group_without_context_falls_back_to_a_single_process)
{
  // The counts 2, 64 and -1 all take the group path; with no context registered, each is expected
  // to print an error and give a one-process copy.
  for (const int32_t count : {2, 64, -1})
    {
      testing::internal::CaptureStderr ();
      const hybrid_process_part copy = copy_process_part (part_of (count), true);
      const std::string said = testing::internal::GetCapturedStderr ();
      EXPECT_NE (said.find ("Error! sync context wasn't initialized!"), std::string::npos) << count;
      ASSERT_NE (copy.info, nullptr) << count;
      EXPECT_EQ (copy.process_count, 1);
      EXPECT_EQ (copy.first_per_process, nullptr);
    }
  // The empty slot stays empty: registering later changes nothing.
  group_context late;
  testing::internal::CaptureStderr ();
  // The slot is fixed by its first call, so this later registration returns it still empty and
  // prints an error.
  EXPECT_EQ (*sync_context_slot (&late), nullptr);
  EXPECT_NE (testing::internal::GetCapturedStderr ().find ("Error: sync context doesn't initialized!\n"),
             std::string::npos);
}

TEST (process_layout, group_copies_through_the_registered_context)
{
  // Static so the registered pointer stays valid for the rest of the process after the test
  // returns.
  static group_context context;
  // This is the first call in this process, so it registers the context and returns it.
  ASSERT_EQ (*sync_context_slot (&context), &context);
  group_info::copies_completed = 0;
  const hybrid_process_part copy = copy_process_part (part_of (3), true);
  // The context is asked once, for the original's communicator 77. The copy takes rank 1 and count
  // 4 from the new info, not the original's count of 3.
  EXPECT_EQ (context.asked, std::vector<int32_t> ({77}));
  EXPECT_EQ (copy.process_count, 4);
  EXPECT_EQ (copy.rank, 1);
  EXPECT_NE (copy.first_per_process, nullptr);
  EXPECT_NE (copy.second_per_process, nullptr);
  EXPECT_FALSE (copy.info->shares_state); // cleared for a shared copy
  EXPECT_EQ (group_info::copies_completed, 1);
  // Without sharing, no new info is made and shares_state stays as the original set it.
  EXPECT_TRUE (copy_process_part (part_of (3), false).info->shares_state);
}

TEST (process_layout, thread_parts_and_the_defaults)
{
  const hybrid_thread_part &def = default_thread_part ();
  EXPECT_EQ (def.thread_rank, 0);
  EXPECT_EQ (def.thread_count, 1);
  ASSERT_NE (def.slots, nullptr);
  ASSERT_EQ (def.slots->count, 1u);
  EXPECT_EQ (def.slots->entries[0], -1);
  // The default thread part is one object, returned by reference on every call.
  EXPECT_EQ (&default_thread_part (), &def);

  hybrid_thread_part owning = def;
  owning.owns_state = true;
  // Copying with true drops state ownership and keeps the default's slots pointer; copying with
  // false keeps ownership.
  EXPECT_FALSE (copy_thread_part (owning, true).owns_state);
  EXPECT_TRUE (copy_thread_part (owning, false).owns_state);
  EXPECT_EQ (copy_thread_part (owning, true).slots, def.slots);

  // A new record of 5 entries starts with every entry at -1, like the default's single slot.
  const process_array_record_t record (5);
  for (uint32_t i = 0; i < record.count; ++i)
    EXPECT_EQ (record.entries[i], -1);

  testing::internal::CaptureStderr ();
  // Building the default hybrid info prints nothing and yields one process and one thread.
  const hybrid_info &info = default_hybrid_info ();
  EXPECT_EQ (testing::internal::GetCapturedStderr (), "");
  EXPECT_EQ (info.processes.process_count, 1);
  EXPECT_EQ (info.threads.thread_count, 1);
}
} // namespace
