#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <string>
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

namespace
{

// The times the calling thread has given up the processor so far: it
// slept.
long sleeps_of_this_thread ()
{
  rusage usage {};
  (void) getrusage (RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

}

// A wait of no time for what is not there only looks: the thread does not
// sleep. (A timed wait on a deadline already passed sleeps until the
// system's timer fires, tens of microseconds each time: the serving code
// of a job looks that way after every request.) What is counted is the
// thread's sleeps, not time: 2,000 looks may sleep a few times for other
// reasons (the thread waits for a page from the disk), not once each.
TEST (rmt_inbound_queue, a_wait_of_no_time_for_what_is_not_there_does_not_sleep)
{
  rmt_inbound_queue_t empty;
  rmt_inbound_queue_t holding;
  holding.push (make_probe (12, 1, -4), 100);
  struct case_t
  {
    std::string name;
    std::function<bool ()> look;
  };
  const std::vector<case_t> cases = {
    {"take from an empty queue", [&] { return empty.take (std::chrono::milliseconds (0)) != nullptr; }},
    {"wait for a request of an empty queue", [&] { return empty.wait_for_request (std::chrono::milliseconds (0)); }},
    {"wait for fewer bytes than wait", [&] { return holding.wait_for_bytes (50, std::chrono::milliseconds (0)); }},
  };
  constexpr int looks = 2000;
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.name);
      const long before = sleeps_of_this_thread ();
      int found = 0;
      for (int i = 0; i < looks; ++i)
        found += c.look () ? 1 : 0;
      const long slept = sleeps_of_this_thread () - before;
      EXPECT_EQ (found, 0);
      EXPECT_LT (slept, looks / 20);
    }
  // What is there is found the same way.
  EXPECT_TRUE (holding.wait_for_bytes (100, std::chrono::milliseconds (0)));
  EXPECT_TRUE (holding.wait_for_request (std::chrono::milliseconds (0)));
  EXPECT_NE (holding.take (std::chrono::milliseconds (0)), nullptr);
}
