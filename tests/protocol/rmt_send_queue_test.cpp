#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "probe_event.h"
#include "protocol/events/base_events.h"
#include "protocol/connection/rmt_answer_handler.h"
#include "protocol/connection/rmt_connection_log.h"
#include "protocol/connection/rmt_event_separator.h"
#include "protocol/connection/rmt_frame_writer.h"
#include "protocol/connection/rmt_send_queue.h"
#include "protocol/connection/rmt_transfer_threads.h"
#include "protocol/scripted_transport.h"
#include "protocol/transport/tcp_transport.h"

using step_t = scripted_transport::step_t;

namespace
{

// A request the client separator calls a request (84 is a job's well query).
constexpr int32_t request_id = 84;

rmt_event_p request (int32_t number, int32_t value = 0)
{
  auto event = std::make_unique<probe_event> (request_id);
  event->request_number = number;
  event->peer_actor_id = 7;
  event->value = value;
  return event;
}

// A connection's sending half over a scripted transport, without threads:
// the test plays the sender thread.
struct writer_rig
{
  scripted_transport transport;
  rmt_stop_flag_t stop {0};
  rmt_connection_log_t log {nullptr};
  rmt_answer_handler_t answers;
  rmt_external_client_event_separator_t separator;
  rmt_frame_writer_t writer {&stop, &transport, &answers, &separator, &log, false};
  rmt_send_queue_t queue;

  writer_rig () { queue.attach_writer (&writer); }
  ~writer_rig () { queue.attach_writer (nullptr); }

  // The request numbers of the frames written so far, in order.
  std::vector<int32_t> written_numbers ()
  {
    scripted_transport reader;
    reader.incoming = transport.sent_bytes;
    rmt_message_channel_t channel (&reader, nullptr, false);
    std::vector<int32_t> numbers;
    while (reader.read_at < reader.incoming.size ())
      {
        xml_message_t message;
        int32_t peer = 0;
        if (!channel.receive (message, peer).ok ())
          break;
        numbers.push_back (message.request_number);
      }
    return numbers;
  }

  // Plays one turn of the sender thread; false when it would end.
  bool sender_turn ()
  {
    rmt_send_queue_t::turn_t turn = queue.take_turn (stop);
    if (turn.kind == rmt_send_queue_t::turn_t::kind_t::stop)
      return false;
    if (turn.kind == rmt_send_queue_t::turn_t::kind_t::finish_frame)
      writer.finish ();
    else
      writer.send (std::move (turn.event));
    queue.end_turn ();
    return true;
  }

  // The outcome a caller waiting for the request would get.
  int answer_code (int32_t number)
  {
    int32_t index = -1;
    rmt_event_p answer;
    rmt_error_t waited = answers.wait (&number, 1, index, 0, answer);
    if (!waited.ok ())
      return -waited.code;
    return answer->id == RMT_EVENT_ERROR ? static_cast<rmt_event_error &> (*answer).error.code : 0;
  }
};

} // namespace

TEST (rmt_send_queue, push_writes_at_once_when_nothing_is_queued)
{
  writer_rig rig;
  rig.queue.push (request (1));
  rig.queue.push (request (2));
  EXPECT_EQ (rig.queue.size (), 0u);
  EXPECT_EQ (rig.transport.send_now_calls.size (), 2u);
  EXPECT_TRUE (rig.transport.send_calls.empty ());
  EXPECT_EQ (rig.written_numbers (), (std::vector<int32_t> {1, 2}));
}

TEST (rmt_send_queue, an_unfinished_frame_holds_later_events_back_until_the_sender_finishes_it)
{
  writer_rig rig;
  rig.transport.send_now_script = {{0, 5}, {transport_nothing_moved, 0}};
  rig.queue.push (request (1));
  EXPECT_EQ (rig.transport.sent_bytes.size (), 5u);
  rig.queue.push (request (2));
  rig.queue.push (request (3));
  EXPECT_EQ (rig.queue.size (), 2u);
  EXPECT_EQ (rig.transport.send_now_calls.size (), 2u);

  // The sender finishes frame 1 first, then sends the queued ones in order.
  ASSERT_TRUE (rig.sender_turn ());
  EXPECT_EQ (rig.written_numbers (), (std::vector<int32_t> {1}));
  ASSERT_TRUE (rig.sender_turn ());
  ASSERT_TRUE (rig.sender_turn ());
  EXPECT_EQ (rig.written_numbers (), (std::vector<int32_t> {1, 2, 3}));

  // Nothing left: the next push writes at once again.
  rig.queue.push (request (4));
  EXPECT_EQ (rig.queue.size (), 0u);
  EXPECT_EQ (rig.written_numbers (), (std::vector<int32_t> {1, 2, 3, 4}));
  rig.stop = 1;
  EXPECT_FALSE (rig.sender_turn ());
}

TEST (rmt_send_queue, an_event_queued_earlier_is_never_overtaken)
{
  writer_rig rig;
  rig.queue.attach_writer (nullptr);
  rig.queue.push (request (1));
  rig.queue.attach_writer (&rig.writer);
  rig.queue.push (request (2));
  EXPECT_EQ (rig.queue.size (), 2u);
  EXPECT_TRUE (rig.transport.sent_bytes.empty ());
  while (rig.queue.size () > 0)
    ASSERT_TRUE (rig.sender_turn ());
  EXPECT_EQ (rig.written_numbers (), (std::vector<int32_t> {1, 2}));
}

TEST (rmt_send_queue, stop_lets_queued_events_go_out_first)
{
  writer_rig rig;
  rig.transport.send_now_script = {{transport_nothing_moved, 0}};
  rig.queue.push (request (1));
  rig.queue.push (request (2));
  rig.stop = 1;
  int turns = 0;
  while (rig.sender_turn ())
    ++turns;
  EXPECT_EQ (turns, 2);
  EXPECT_EQ (rig.written_numbers (), (std::vector<int32_t> {1, 2}));
}

TEST (rmt_send_queue, a_write_failure_answers_the_waiting_request_and_the_connection_stays)
{
  writer_rig rig;
  auto failing = std::make_unique<probe_event> (request_id);
  failing->request_number = 3;
  failing->peer_actor_id = 7;
  failing->write_failure = RMT_ERROR_BUFFER_WRONG_ENUM;
  rig.answers.register_pending (failing->clone ());
  rig.queue.push (std::move (failing));
  EXPECT_EQ (rig.answer_code (3), RMT_ERROR_BUFFER_WRONG_ENUM);
  EXPECT_TRUE (rig.transport.sent_bytes.empty ());
  EXPECT_EQ (rig.stop.load (), 0);

  rig.queue.push (request (4));
  EXPECT_EQ (rig.written_numbers (), (std::vector<int32_t> {4}));
}

TEST (rmt_send_queue, a_lost_transport_fails_the_pending_requests_and_ends_the_sender)
{
  writer_rig rig;
  rig.transport.send_now_script = {{RMT_ERROR_CONNECTION_LOST, 0}};
  rig.answers.register_pending (request (1)->clone ());
  rig.answers.register_pending (request (2)->clone ());
  rig.queue.push (request (1));
  EXPECT_EQ (rig.answer_code (1), RMT_ERROR_CONNECTION_LOST);
  EXPECT_EQ (rig.answer_code (2), RMT_ERROR_CONNECTION_LOST);
  EXPECT_EQ (rig.stop.load (), 1);
  EXPECT_EQ (rig.transport.close_calls, 1);
  EXPECT_TRUE (rig.writer.transport_lost ());

  // Later events wait in the queue; the sender ends without writing them.
  rig.queue.push (request (3));
  EXPECT_EQ (rig.queue.size (), 1u);
  EXPECT_FALSE (rig.sender_turn ());
}

TEST (rmt_send_queue, a_holding_thread_writes_what_it_pushed_in_one_write_on_release)
{
  writer_rig rig;
  rig.queue.hold ();
  for (int32_t number : {1, 2, 3})
    rig.queue.push (request (number));
  EXPECT_TRUE (rig.transport.sent_bytes.empty ());
  EXPECT_EQ (rig.queue.size (), 3u);

  rig.queue.release_hold ();
  EXPECT_EQ (rig.transport.send_now_calls.size (), 1u);
  EXPECT_EQ (rig.written_numbers (), (std::vector<int32_t> {1, 2, 3}));
  // No hold any more: the next push goes at once; a second release is a
  // no-op.
  rig.queue.push (request (4));
  rig.queue.release_hold ();
  EXPECT_EQ (rig.transport.send_now_calls.size (), 2u);
  EXPECT_EQ (rig.written_numbers (), (std::vector<int32_t> {1, 2, 3, 4}));
}

TEST (rmt_send_queue, another_threads_push_during_a_hold_queues_behind_the_held_events)
{
  writer_rig rig;
  rig.queue.hold ();
  rig.queue.push (request (1));
  std::thread other ([&rig] { rig.queue.push (request (2)); });
  other.join ();
  EXPECT_TRUE (rig.transport.sent_bytes.empty ());
  // The sender, woken by the other push, writes both in order.
  ASSERT_TRUE (rig.sender_turn ());
  ASSERT_TRUE (rig.sender_turn ());
  rig.queue.release_hold ();
  rig.queue.push (request (3));
  EXPECT_EQ (rig.written_numbers (), (std::vector<int32_t> {1, 2, 3}));
}

TEST (rmt_send_queue, a_held_batch_that_cannot_be_written_fails_each_of_its_requests)
{
  writer_rig rig;
  rig.transport.send_now_script = {{RMT_ERROR_CONNECTION_LOST, 0}};
  rig.queue.hold ();
  for (int32_t number : {1, 2})
    {
      rig.answers.register_pending (request (number)->clone ());
      rig.queue.push (request (number));
    }
  rig.queue.release_hold ();
  EXPECT_EQ (rig.answer_code (1), RMT_ERROR_CONNECTION_LOST);
  EXPECT_EQ (rig.answer_code (2), RMT_ERROR_CONNECTION_LOST);
  EXPECT_TRUE (rig.writer.transport_lost ());
  EXPECT_FALSE (rig.sender_turn ());
}

TEST (rmt_send_queue, a_held_batch_the_transport_takes_in_part_is_finished_by_the_sender)
{
  writer_rig rig;
  rig.transport.send_now_script = {{0, 30}, {transport_nothing_moved, 0}};
  rig.queue.hold ();
  for (int32_t number : {1, 2, 3})
    rig.queue.push (request (number));
  rig.queue.release_hold ();
  EXPECT_EQ (rig.transport.sent_bytes.size (), 30u);
  rig.queue.push (request (4));
  EXPECT_EQ (rig.queue.size (), 1u);
  while (rig.queue.size () > 0 || rig.writer.has_unfinished_frame ())
    ASSERT_TRUE (rig.sender_turn ());
  EXPECT_EQ (rig.written_numbers (), (std::vector<int32_t> {1, 2, 3, 4}));
}

// The stop is raised while a producer holds the turn: the sender, woken by
// the stop, must wait for the turn, and the turn's end must wake it again,
// or it sleeps for ever although nothing is left to write.
TEST (rmt_send_queue, a_stop_raised_while_a_producer_writes_ends_the_sender_after_the_write)
{
  writer_rig rig;
  std::promise<void> producer_writing;
  std::promise<void> gate;
  std::shared_future<void> gate_opened = gate.get_future ().share ();
  rig.transport.on_send_now = [&producer_writing, gate_opened] {
    producer_writing.set_value ();
    gate_opened.wait ();
  };
  std::thread producer ([&rig] { rig.queue.push (request (1)); });
  producer_writing.get_future ().wait ();

  std::promise<bool> sender_ended;
  std::future<bool> ended = sender_ended.get_future ();
  std::thread sender ([&rig, &sender_ended] { sender_ended.set_value (!rig.sender_turn ()); });
  // The sender is usually asleep by now; it must end either way.
  std::this_thread::sleep_for (std::chrono::milliseconds (50));
  rig.stop = 1;
  rig.queue.wake_all ();
  gate.set_value ();
  producer.join ();

  const bool ended_in_time = ended.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
  EXPECT_TRUE (ended_in_time) << "the sender slept through the stop";
  if (!ended_in_time)
    {
      // Hand the sleeping sender one queued event so that the test can end.
      rig.queue.attach_writer (nullptr);
      rig.queue.push (request (2));
    }
  sender.join ();
  if (ended_in_time)
    {
      EXPECT_TRUE (ended.get ());
    }
  EXPECT_EQ (rig.written_numbers (), (std::vector<int32_t> {1}));
}

// Several threads push numbered events while the sender thread runs over a
// real stream: every producer's events arrive whole and in its order.
TEST (rmt_send_queue, events_of_each_producer_arrive_in_order_across_threads)
{
  constexpr int producers = 4;
  constexpr int per_producer = 300;
  int ends[2];
  ASSERT_EQ (socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  for (int end : ends)
    set_socket_timeouts (end);
  tcp_transport_t sending;
  tcp_transport_t receiving;
  sending.attach_borrowed_socket (ends[0]);
  receiving.attach_borrowed_socket (ends[1]);

  rmt_stop_flag_t stop {0};
  rmt_connection_log_t log {nullptr};
  rmt_answer_handler_t answers;
  rmt_external_client_event_separator_t separator;
  rmt_frame_writer_t writer (&stop, &sending, &answers, &separator, &log, false);
  rmt_send_queue_t queue;
  queue.attach_writer (&writer);
  rmt_sender_thread_t sender (&stop, &queue, &writer, &answers);
  ASSERT_EQ (sender.start (), 0);

  std::map<int32_t, std::vector<int32_t>> arrived;
  std::thread reader ([&] {
    rmt_message_channel_t channel (&receiving, nullptr, true);
    channel.set_read_ahead (4096);
    for (int i = 0; i < producers * per_producer; ++i)
      {
        xml_message_t message;
        int32_t peer = 0;
        if (!channel.receive (message, peer).ok ())
          return;
        arrived[message.request_number / 10000].push_back (message.request_number % 10000);
      }
  });
  std::vector<std::thread> pushing;
  for (int p = 0; p < producers; ++p)
    pushing.emplace_back ([&queue, p] {
      for (int i = 0; i < per_producer; ++i)
        queue.push (request (p * 10000 + i));
    });
  for (std::thread &thread : pushing)
    thread.join ();
  reader.join ();
  stop = 1;
  queue.wake_all ();
  EXPECT_EQ (sender.join (nullptr), 0);
  queue.attach_writer (nullptr);
  close (ends[0]);
  close (ends[1]);

  ASSERT_EQ (arrived.size (), static_cast<size_t> (producers));
  for (const auto &[producer, numbers] : arrived)
    {
      SCOPED_TRACE (producer);
      ASSERT_EQ (numbers.size (), static_cast<size_t> (per_producer));
      for (int i = 0; i < per_producer; ++i)
        EXPECT_EQ (numbers[static_cast<size_t> (i)], i);
    }
}

// A serving side counts every byte that waits to go out: the rest of an
// unfinished frame, the frames of queued events and the frame the sender
// writes; a wait for the backlog ends as soon as it has gone down.
TEST (rmt_send_queue, a_counted_backlog_holds_every_byte_waiting_to_go_out)
{
  writer_rig rig;
  rig.queue.count_backlog ();
  uint64_t body = 0;
  ASSERT_TRUE (measure_frame_body_length (*request (1), body).ok ());
  const uint64_t frame = frame_header_size + body;
  rig.transport.send_now_script = {{0, 5}, {transport_nothing_moved, 0}};
  rig.queue.push (request (1));
  EXPECT_EQ (rig.queue.backlog (), frame - 5);
  rig.queue.push (request (2));
  rig.queue.push (request (3));
  EXPECT_EQ (rig.queue.backlog (), 3 * frame - 5);
  EXPECT_FALSE (rig.queue.wait_for_backlog (frame, std::chrono::milliseconds (10)));

  // Another thread waits until no more than one frame waits.
  std::future<bool> waited
    = std::async (std::launch::async, [&] { return rig.queue.wait_for_backlog (frame, std::chrono::seconds (20)); });
  ASSERT_TRUE (rig.sender_turn ());
  EXPECT_EQ (rig.queue.backlog (), 2 * frame);
  ASSERT_TRUE (rig.sender_turn ());
  EXPECT_TRUE (waited.get ());
  ASSERT_TRUE (rig.sender_turn ());
  EXPECT_EQ (rig.queue.backlog (), 0u);
  EXPECT_EQ (rig.written_numbers (), (std::vector<int32_t> {1, 2, 3}));
}

// Without counting (a client), queued events are not measured: only the
// rest of an unfinished frame shows.
TEST (rmt_send_queue, an_uncounted_queue_measures_no_queued_event)
{
  writer_rig rig;
  uint64_t body = 0;
  ASSERT_TRUE (measure_frame_body_length (*request (1), body).ok ());
  rig.transport.send_now_script = {{0, 5}, {transport_nothing_moved, 0}};
  rig.queue.push (request (1));
  rig.queue.push (request (2));
  EXPECT_EQ (rig.queue.size (), 1u);
  EXPECT_EQ (rig.queue.backlog (), frame_header_size + body - 5);
  while (rig.queue.size () > 0)
    ASSERT_TRUE (rig.sender_turn ());
}
