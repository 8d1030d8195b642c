/*
 * Tests bounded_queue, a FIFO of fixed capacity, from one thread and from several. The tests cover
 * arrival order, pop_all handing over the whole content, timed waits that give up and leave
 * everything as it was, a push blocked on a full queue, a pop blocked on an empty one, and close,
 * which wakes every waiter and refuses later pushes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "storage/bounded_queue.h"

using namespace std::chrono_literals;

TEST (bounded_queue, keeps_arrival_order_and_hands_everything_to_pop_all)
{
  bounded_queue<std::unique_ptr<int>> queue (4);
  for (int k = 0; k < 3; ++k)
    ASSERT_TRUE (queue.push (std::make_unique<int> (k)));
  auto first = queue.pop ();
  ASSERT_TRUE (first.has_value ());
  EXPECT_EQ (**first, 0);

  // batch already holds -1, and pop_all appends the two remaining elements after it, which gives a
  // size of 3 with -1 still at index 0.
  std::vector<std::unique_ptr<int>> batch;
  batch.push_back (std::make_unique<int> (-1));
  ASSERT_TRUE (queue.pop_all (batch, 1ms));
  ASSERT_EQ (batch.size (), 3u);
  EXPECT_EQ (*batch[1], 1);
  EXPECT_EQ (*batch[2], 2);
  EXPECT_EQ (queue.size (), 0u);
}

TEST (bounded_queue, timed_waits_give_up_without_changing_anything)
{
  bounded_queue<std::unique_ptr<int>> queue (1);
  EXPECT_FALSE (queue.pop (1ms).has_value ());
  std::vector<std::unique_ptr<int>> batch;
  EXPECT_FALSE (queue.pop_all (batch, 1ms));
  EXPECT_TRUE (batch.empty ());

  ASSERT_TRUE (queue.push (std::make_unique<int> (1)));
  auto refused = std::make_unique<int> (2);
  // The queue of capacity 1 is full. The timed push gives up after 1ms and does not move from its
  // argument.
  EXPECT_FALSE (queue.push (std::move (refused), 1ms));
  ASSERT_NE (refused, nullptr) << "a refused element stays with the caller";
  EXPECT_EQ (*refused, 2);
  EXPECT_EQ (queue.size (), 1u);
}

TEST (bounded_queue, full_queue_blocks_a_pusher_until_a_pop_makes_room)
{
  bounded_queue<int> queue (2);
  queue.push (1);
  queue.push (2);
  std::atomic<bool> pushed{ false };
  std::thread pusher ([&] {
    queue.push (3);
    pushed = true;
  });
  // The pusher cannot get past a full queue; one pop lets it in.
  EXPECT_FALSE (pushed.load ());
  // This pop frees the pusher's slot, and join waits until 3 is queued behind 2.
  EXPECT_EQ (queue.pop (), 1);
  pusher.join ();
  EXPECT_TRUE (pushed.load ());
  EXPECT_EQ (queue.pop (), 2);
  EXPECT_EQ (queue.pop (), 3);
}

TEST (bounded_queue, blocked_popper_wakes_on_push)
{
  bounded_queue<int> queue (4);
  std::optional<int> got;
  // Whether the popper starts waiting before or after the push, it gets 42.
  std::thread popper ([&] { got = queue.pop (); });
  queue.push (42);
  popper.join ();
  EXPECT_EQ (got, 42);
}

TEST (bounded_queue, close_wakes_blocked_threads_and_refuses_later_pushes)
{
  bounded_queue<int> full (1);
  full.push (1);
  bounded_queue<int> empty (1);
  std::atomic<int> woken{ 0 };
  // Each flag starts at the opposite of the result close should cause, so every assertion reflects
  // the woken call's own return value.
  bool pushed = true, popped_all = true;
  std::optional<int> popped = 0;
  std::thread pusher ([&] {
    pushed = full.push (2);
    ++woken;
  });
  std::thread popper ([&] {
    popped = empty.pop ();
    ++woken;
  });
  std::thread batch_popper ([&] {
    std::vector<int> batch;
    popped_all = empty.pop_all (batch);
    ++woken;
  });
  // Closing wakes the push blocked on the full queue and both pops blocked on the empty one, and
  // each returns false or nothing.
  full.close ();
  empty.close ();
  pusher.join ();
  popper.join ();
  batch_popper.join ();
  EXPECT_EQ (woken.load (), 3);
  EXPECT_FALSE (pushed);
  EXPECT_FALSE (popped.has_value ());
  EXPECT_FALSE (popped_all);

  // What was queued before the close is still handed out, then nothing,
  // without waiting.
  EXPECT_FALSE (full.push (3));
  // After close, the element queued earlier is still handed out, and the next pop returns empty at
  // once instead of blocking. Calling close a second time is allowed.
  EXPECT_EQ (full.pop (), 1);
  EXPECT_FALSE (full.pop ().has_value ());
  full.close ();
  EXPECT_EQ (full.size (), 0u);
}
