#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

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
  std::thread popper ([&] { got = queue.pop (); });
  queue.push (42);
  popper.join ();
  EXPECT_EQ (got, 42);
}
