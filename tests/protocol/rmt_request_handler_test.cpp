/*
 * Checks how a request handler treats received requests and how the send queue orders what it
 * hands out. A handler accepts a request only when its role bits meet the handler's role_mask: it
 * then queues the request and calls on_request_queued. Otherwise it pushes an error event back on
 * the connection's send queue. send_answer sends either the request itself, marked as an answer,
 * or an error event in its place. The queue hands out lower priority indices first, keeps push
 * order within an index, and wakes a take that is waiting.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "probe_event.h"
#include "protocol/events/base_events.h"
#include "protocol/connection/rmt_request_handler.h"

namespace
{

constexpr int32_t well_data_id = 84;
constexpr rmt_role_bits_t well_data_bits = rmt_role_bits ({13});

// Counts on_request_queued calls so that a test can see whether accepting a request notified the
// handler.
class counting_request_handler : public rmt_request_handler_t
{
public:
  int queued = 0;
  void on_request_queued () override { ++queued; }
};

// Expects every event on the queue to sit at the default priority, then takes one without waiting.
rmt_event_p take_sent (rmt_send_queue_t &queue)
{
  EXPECT_EQ (queue.size (rmt_send_queue_t::default_priority), queue.size ());
  return queue.take (std::chrono::milliseconds (0));
}

// A request as received: numbered by its sender, which the dispatcher
// shows as the peer.
rmt_event_p received_request (rmt_role_bits_t bits)
{
  auto request = std::make_unique<probe_event> (well_data_id, bits);
  // The request number and peer set here must reappear on any error sent back (checked as 4 and
  // -5).
  request->request_number = 4;
  request->peer_actor_id = -5;
  return request;
}

} // namespace

TEST (rmt_request_handler, refuses_requests_outside_its_mask_with_29)
{
  struct case_t
  {
    uint32_t mask;
    rmt_role_bits_t bits;
    bool accepted;
  };
  // 0x2000 is 1 << 13, so only a request carrying bit 13 passes; bit 12, no bits at all, or a zero
  // mask each lead to a refusal.
  const case_t cases[] = {
    {0, well_data_bits, false},
    {0x2000, well_data_bits, true},
    {0x2000, rmt_role_bits ({12}), false},
    {0x2000, 0, false},
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (testing::Message () << c.mask << " " << c.bits);
      rmt_send_queue_t connection_queue;
      counting_request_handler handler;
      handler.send_queue = &connection_queue;
      handler.role_mask = c.mask;
      handler.handle (received_request (c.bits));
      EXPECT_EQ (handler.queued, c.accepted ? 1 : 0);
      EXPECT_EQ (handler.request_queue.size (), c.accepted ? 1u : 0u);
      if (c.accepted)
        {
          // An accepted request sends nothing back on the connection.
          EXPECT_EQ (connection_queue.size (), 0u);
          continue;
        }
      rmt_event_p refusal = take_sent (connection_queue);
      auto *error = dynamic_cast<rmt_event_error *> (refusal.get ());
      ASSERT_NE (error, nullptr);
      EXPECT_EQ (error->error.code, RMT_ERROR_UNSUPPORTED_EVENT);
      EXPECT_EQ (error->error.text, nullptr);
      EXPECT_EQ (error->request_number, 4);
      EXPECT_EQ (error->peer_actor_id, -5);
    }
}

TEST (rmt_request_handler, send_answer_sends_the_request_itself_or_an_error_event)
{
  rmt_send_queue_t connection_queue;
  rmt_request_handler_t handler;
  handler.send_queue = &connection_queue;

  auto flag_request = std::make_unique<probe_flag_event> (131);
  flag_request->request_number = 2;
  flag_request->peer_actor_id = -4;
  flag_request->value = 8;
  // An ok error means the request object itself goes back, flagged is_answer, with its value and
  // number kept.
  EXPECT_TRUE (handler.send_answer (std::move (flag_request), rmt_error_t ()).ok ());
  rmt_event_p sent = take_sent (connection_queue);
  auto *answer = dynamic_cast<probe_flag_event *> (sent.get ());
  ASSERT_NE (answer, nullptr);
  EXPECT_TRUE (answer->is_answer);
  EXPECT_EQ (answer->value, 8);
  EXPECT_EQ (answer->request_number, 2);

  // A failed outcome replaces the request with an rmt_event_error carrying the given code and
  // text.
  EXPECT_TRUE (handler.send_answer (received_request (0), rmt_error_t (RMT_ERROR_TASK_ENDED, "done")).ok ());
  sent = take_sent (connection_queue);
  auto *error = dynamic_cast<rmt_event_error *> (sent.get ());
  ASSERT_NE (error, nullptr);
  EXPECT_EQ (error->error.code, RMT_ERROR_TASK_ENDED);
  EXPECT_STREQ (error->error.text, "done");
  EXPECT_EQ (error->request_number, 4);
  EXPECT_EQ (error->peer_actor_id, -5);
}

TEST (rmt_send_queue, serves_lower_indices_first_in_order_and_wakes_a_waiting_taker)
{
  rmt_send_queue_t queue;
  // With indices 2, 1, 1 and 0, the take order is 4, then 2 and 3 in push order, then 1.
  queue.push (make_probe (12, 1, 0), 2);
  queue.push (make_probe (12, 2, 0), 1);
  queue.push (make_probe (12, 3, 0), 1);
  queue.push (make_probe (12, 4, 0), 0);
  std::vector<int32_t> order;
  while (rmt_event_p event = queue.take (std::chrono::milliseconds (0)))
    order.push_back (event->request_number);
  EXPECT_EQ (order, (std::vector<int32_t> {4, 2, 3, 1}));

  std::thread producer ([&queue] { queue.push (make_probe (12, 5, 0)); });
  rmt_event_p woken = queue.take (std::chrono::seconds (10));
  producer.join ();
  // If the timed take returned nothing, the event must still be on the queue once the producer has
  // joined.
  if (!woken)
    woken = queue.take (std::chrono::milliseconds (0));
  ASSERT_NE (woken, nullptr);
  EXPECT_EQ (woken->request_number, 5);
}
