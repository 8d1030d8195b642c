/*
 * Checks that clearing a pending-operation list destroys the nodes it owns but leaves nodes
 * flagged keep_node alive. Clearing also tells each watched node's waiter in list order, after the
 * node's waiter fields are reset, and the list stays usable afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/pending_op_list.h"

namespace
{

// Counts destructor runs through a shared counter, so the test can tell which nodes the list
// deleted.
struct counted_node : pending_op_node
{
  explicit counted_node (int *destroyed_) : destroyed (destroyed_) {}
  ~counted_node () override { ++*destroyed; }
  int *destroyed;
};

struct recording_waiter : pending_op_waiter
{
  // These checks require the list to clear both waiter fields before it calls back.
  void pending_op_dropped (pending_op_node *node) override
  {
    EXPECT_EQ (node->waiter, nullptr);
    EXPECT_EQ (node->waiter_companion, nullptr);
    dropped.push_back (node);
  }
  std::vector<pending_op_node *> dropped;
};

}

TEST (pending_op_list, clear_tells_waiters_and_keeps_flagged_nodes)
{
  int destroyed = 0;
  recording_waiter waiter;
  // Kept on the stack, because keep_node means the list must not delete it.
  counted_node kept (&destroyed);
  kept.keep_node = 1;
  kept.waiter = &waiter;
  kept.waiter_companion = &destroyed;
  auto *owned = new counted_node (&destroyed);
  owned->waiter = &waiter;
  // This node has no waiter, so it is destroyed without any callback.
  auto *unwatched = new counted_node (&destroyed);

  pending_op_list list;
  list.push_back (owned);
  list.push_back (&kept);
  list.push_back (unwatched);
  EXPECT_EQ (list.front (), owned);

  list.clear ();
  EXPECT_TRUE (list.empty ());
  // The owned and unwatched nodes are deleted, giving 2; the flagged node is reported but
  // survives.
  EXPECT_EQ (destroyed, 2);
  ASSERT_EQ (waiter.dropped.size (), 2u);
  EXPECT_EQ (waiter.dropped[0], owned);
  EXPECT_EQ (waiter.dropped[1], &kept);
  EXPECT_EQ (kept.waiter, nullptr);

  // The list can be used again after clearing.
  list.push_back (new counted_node (&destroyed));
  EXPECT_FALSE (list.empty ());
}
