#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "probe_event.h"
#include "protocol/connection/rmt_inbound_queue.h"

TEST (rmt_inbound_queue, serves_one_peer_in_arrival_order_and_wakes_a_waiting_taker)
{
  rmt_inbound_queue_t queue;
  for (int32_t number : {3, 1, 2})
    queue.push (make_probe (12, number, 0));
  EXPECT_EQ (queue.size (), 3u);
  std::vector<int32_t> order;
  while (rmt_event_p event = queue.take (std::chrono::milliseconds (0)))
    order.push_back (event->request_number);
  EXPECT_EQ (order, (std::vector<int32_t> {3, 1, 2}));
  EXPECT_EQ (queue.size (), 0u);

  std::thread producer ([&queue] { queue.push (make_probe (12, 5, 0)); });
  rmt_event_p woken = queue.take (std::chrono::seconds (10));
  producer.join ();
  if (!woken)
    woken = queue.take (std::chrono::milliseconds (0));
  ASSERT_NE (woken, nullptr);
  EXPECT_EQ (woken->request_number, 5);
}

// Peers take turns, one request each, in the order they began to wait;
// each peer's requests keep their order, and the bytes count all of them.
TEST (rmt_inbound_queue, peers_take_turns_so_that_many_requests_of_one_do_not_keep_another_waiting)
{
  rmt_inbound_queue_t queue;
  for (int32_t number = 1; number <= 5; ++number)
    queue.push (make_probe (12, number, -4), 100);
  queue.push (make_probe (12, 10, -5), 7);
  queue.push (make_probe (12, 11, -5), 7);
  queue.push (make_probe (12, 20, -6), 1);
  EXPECT_EQ (queue.size (), 8u);
  EXPECT_EQ (queue.bytes (), 515u);
  std::vector<int32_t> order;
  while (rmt_event_p event = queue.take (std::chrono::milliseconds (0)))
    order.push_back (event->request_number);
  EXPECT_EQ (order, (std::vector<int32_t> {1, 10, 20, 2, 11, 3, 4, 5}));
  EXPECT_EQ (queue.size (), 0u);
  EXPECT_EQ (queue.bytes (), 0u);

  // A peer just served goes behind the peers that began to wait meanwhile.
  queue.push (make_probe (12, 1, -4));
  queue.push (make_probe (12, 2, -4));
  ASSERT_EQ (queue.take (std::chrono::milliseconds (0))->request_number, 1);
  queue.push (make_probe (12, 10, -5));
  queue.push (make_probe (12, 3, -4));
  order.clear ();
  while (rmt_event_p event = queue.take (std::chrono::milliseconds (0)))
    order.push_back (event->request_number);
  EXPECT_EQ (order, (std::vector<int32_t> {2, 10, 3}));
}
