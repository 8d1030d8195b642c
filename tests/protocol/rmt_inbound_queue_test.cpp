#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "probe_event.h"
#include "protocol/connection/rmt_inbound_queue.h"

TEST (rmt_inbound_queue, serves_in_arrival_order_and_wakes_a_waiting_taker)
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
