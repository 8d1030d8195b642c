// When a stand-in job gives back the memory its traffic freed: every call
// its link makes to move a frame, either way, counts (also the frames its
// receiver answers itself, and an answer by its own frame, however small
// its request), one that asks to move a MiB or more at once makes a moment
// of large traffic, smaller ones never do however many come, and the
// memory goes back once, idle_time after the last such moment or the
// link's creation.

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "dispatcher/dispatcher_test_support.h"
#include "events/job_control_events.h"
#include "events/well_query_events.h"
#include "protocol/scripted_transport.h"
#include "protocol/transport/socket_calls.h"
#include "protocol/transport/tcp_transport.h"
#include "stand_in/counted_transport.h"
#include "stand_in/memory_pool.h"
#include "stand_in/peer_link.h"
#include "stand_in/traffic_clock.h"
#include "support/held_port.h"
#include "support/unread_bytes.h"

namespace
{

using clock_type = traffic_clock_t::clock;
constexpr uint64_t mib = traffic_clock_t::large_bytes;

// A call that asks to move a MiB or more makes a moment; smaller calls
// never do, however many come (state questions that programs' waits ask,
// a table of every well twice a second) and whatever they add up to.
TEST (traffic_clock, a_call_of_a_mib_or_more_makes_a_moment_of_large_traffic_and_smaller_calls_never)
{
  struct case_t
  {
    const char *what;
    std::vector<uint64_t> counts;
    // Which of the counts make a moment.
    std::vector<bool> moments;
  };
  const std::vector<case_t> cases {
    {"one frame of a MiB", {mib}, {true}},
    {"a byte short of a MiB, then the byte", {mib - 1, 1}, {false, false}},
    {"answers of 0.9 MiB, as four clients take them",
     {mib * 9 / 10, mib * 9 / 10, mib * 9 / 10, mib * 9 / 10},
     {false, false, false, false}},
    {"small questions, then a frame of 64 MiB", {500, 500, 500, 64 * mib}, {false, false, false, true}},
    {"a frame of 3 MiB, then small questions", {3 * mib, 500, 500}, {true, false, false}},
  };
  for (const case_t &one : cases)
    {
      traffic_clock_t traffic;
      for (size_t i = 0; i < one.counts.size (); ++i)
        {
          const clock_type::time_point last_before = traffic.last_large ();
          const clock_type::time_point now = clock_type::now ();
          EXPECT_EQ (traffic.count (one.counts[i]), one.moments[i]) << one.what << ", count " << i;
          if (one.moments[i])
            EXPECT_GE (traffic.last_large (), now) << one.what << ", count " << i;
          else
            EXPECT_EQ (traffic.last_large (), last_before) << one.what << ", count " << i;
        }
    }
  // Many small frames, each way: 40,000 state questions and their answers
  // (20 MB), 512 tables of 80 KiB (40 MiB).
  for (uint64_t frame : {uint64_t (500), uint64_t (80 * 1024)})
    {
      traffic_clock_t traffic;
      int moments = 0;
      for (int call = 0; call < 40000 && uint64_t (call) * frame < 40 * mib; ++call)
        moments += traffic.count (frame) ? 1 : 0;
      EXPECT_EQ (moments, 0) << "frames of " << frame << " bytes";
    }
}

TEST (traffic_clock, its_creation_is_a_moment_of_large_traffic)
{
  const clock_type::time_point before = clock_type::now ();
  traffic_clock_t traffic;
  EXPECT_GE (traffic.last_large (), before);
  EXPECT_LE (traffic.last_large (), clock_type::now ());
}

// One job's turns, with the moment its traffic was last large and the time
// of the turn: the memory goes back idle_time after each moment, once.
TEST (idle_memory_return, gives_back_once_idle_time_after_each_moment_of_large_traffic)
{
  using std::chrono::milliseconds;
  const clock_type::time_point start = clock_type::time_point (std::chrono::hours (1));
  const milliseconds idle = idle_memory_return_t::idle_time;
  struct turn_t
  {
    const char *what;
    clock_type::time_point last_large;
    clock_type::time_point now;
    bool gives_back;
  };
  const std::vector<turn_t> turns {
    {"quiet since the start, a moment short of idle_time", start, start + idle - milliseconds (1), false},
    {"quiet since the start for idle_time", start, start + idle, true},
    {"still quiet", start, start + 3 * idle, false},
    {"a large answer, then small questions", start + 4 * idle, start + 5 * idle - milliseconds (1), false},
    {"idle_time after the large answer", start + 4 * idle, start + 5 * idle, true},
    {"a request of a burst", start + 6 * idle, start + 6 * idle + idle / 2, false},
    {"the burst's next request, half an idle_time later", start + 6 * idle + idle / 2, start + 7 * idle, false},
    {"idle_time after the burst's last", start + 6 * idle + idle / 2, start + 7 * idle + idle / 2, true},
  };
  idle_memory_return_t memory;
  for (const turn_t &turn : turns)
    EXPECT_EQ (memory.return_when_idle (turn.last_large, turn.now), turn.gives_back) << turn.what;
}

// A call counts by what it asked to move, whatever it moved: a frame of a
// MiB or more makes moments while it moves, also when a call moves only
// part of it or nothing.
TEST (counted_transport, counts_what_each_call_asked_to_move_and_follows_the_wrapped_state)
{
  auto owned = std::make_unique<scripted_transport> ();
  scripted_transport &wrapped = *owned;
  wrapped.send_script = {{0, 600}, {transport_nothing_moved}, {0, 400}, {5}};
  wrapped.send_now_script = {{0, 50}};
  wrapped.incoming.assign (300, 7);
  traffic_clock_t traffic;
  counted_transport_t transport (std::move (owned), traffic);
  EXPECT_TRUE (transport.is_connected ());

  const std::vector<unsigned char> bytes (2 * mib, 1);
  std::vector<unsigned char> buffer (2 * mib);
  struct call_t
  {
    const char *what;
    std::function<rmt_error_t (int32_t &moved)> call;
    int code;
    int32_t moved;
    bool moment;
  };
  const std::vector<call_t> calls {
    {"a send of a MiB that moves 600 bytes",
     [&] (int32_t &moved) { return transport.send (bytes.data (), int32_t (mib), moved); }, 0, 600, true},
    {"its rest, which moves nothing",
     [&] (int32_t &moved) { return transport.send (bytes.data (), int32_t (mib) - 600, moved); },
     transport_nothing_moved, 0, false},
    {"a small send", [&] (int32_t &moved) { return transport.send (bytes.data (), 400, moved); }, 0, 400, false},
    {"a send of 2 MiB that fails",
     [&] (int32_t &moved) { return transport.send (bytes.data (), int32_t (2 * mib), moved); }, 5, 0, true},
    {"a small send without waiting", [&] (int32_t &moved) { return transport.send_now (bytes.data (), 400, moved); }, 0,
     50, false},
    {"a receive of 2 MiB that gets 300 bytes",
     [&] (int32_t &moved) { return transport.receive (buffer.data (), int32_t (2 * mib), moved); }, 0, 300, true},
  };
  for (const call_t &one : calls)
    {
      const clock_type::time_point last_before = traffic.last_large ();
      const clock_type::time_point now = clock_type::now ();
      int32_t moved = -1;
      EXPECT_EQ (one.call (moved).code, one.code) << one.what;
      EXPECT_EQ (moved, one.moved) << one.what;
      if (one.moment)
        EXPECT_GE (traffic.last_large (), now) << one.what;
      else
        EXPECT_EQ (traffic.last_large (), last_before) << one.what;
    }

  // A failure that closed the wrapped transport shows as the call returns.
  wrapped.close ();
  int32_t moved = -1;
  EXPECT_EQ (transport.receive (buffer.data (), 1000, moved).code, RMT_ERROR_NOT_CONNECTED);
  EXPECT_FALSE (transport.is_connected ());
  transport.close ();
  EXPECT_EQ (wrapped.close_calls, 2);
}

// The test plays the dispatcher of a link made as a job makes it, and
// tells from the link's traffic clock whether an exchange made a moment of
// large traffic.
class link_traffic : public testing::Test
{
protected:
  client_test::held_port listener {0};
  int accepted = -1;
  std::unique_ptr<dispatcher_test::test_actor> dispatcher;
  peer_link_t link {rmt_actor_type_t::JOB};
  std::unique_ptr<std::FILE, int (*) (std::FILE *)> log {std::tmpfile (), std::fclose};

  void SetUp () override
  {
    dispatcher_test::register_event_groups ();
    prepare_stand_in_protocol ();
    ASSERT_TRUE (listener.held);
    stand_in_command_line_t command_line;
    command_line.dispatcher_ip = "127.0.0.1";
    command_line.dispatcher_port = listener.port;
    link.configure (command_line);
    std::future<rmt_error_t> connected = std::async (std::launch::async, [this] { return link.connect (3); });
    pollfd ready {listener.socket, POLLIN, 0};
    ASSERT_EQ (poll (&ready, 1, 20000), 1);
    accepted = accept (listener.socket, nullptr, nullptr);
    ASSERT_GE (accepted, 0);
    auto transport = std::make_unique<tcp_transport_t> ();
    transport->attach_borrowed_socket (accepted);
    dispatcher = std::make_unique<dispatcher_test::test_actor> (std::move (transport), false);
    auto registration = dispatcher->receive_as<rmt_event_register_actor> ();
    ASSERT_NE (registration, nullptr);
    registration->is_answer = true;
    registration->dispatcher_api_version = Orvapi_version_t (0, 9);
    registration->dispatcher_orvn_version = "test";
    dispatcher->send (*registration, rmt_dispatcher_actor_id, true);
    ASSERT_TRUE (connected.get ().ok ());
  }

  void TearDown () override
  {
    link.close ();
    dispatcher.reset ();
    if (accepted >= 0)
      close (accepted);
  }

  // Whether `exchange` made a moment of large traffic.
  template <class Exchange>
  bool makes_a_moment (Exchange &&exchange)
  {
    const clock_type::time_point last_before = link.last_large_traffic ();
    const clock_type::time_point now = clock_type::now ();
    exchange ();
    const clock_type::time_point last_after = link.last_large_traffic ();
    EXPECT_TRUE (last_after == last_before || last_after >= now);
    return last_after != last_before;
  }

  // Sends a question by mnemonics from client 100 and answers it with
  // `bytes` of values, as the job would: a small request whose answer is
  // that large. The test reads the answer, or not.
  void answer_by_mnemonics (uint64_t bytes)
  {
    rmt_event_get_well_params_by_mnemonics question;
    question.well_ids = {0};
    question.params_to_ask = {orvn_string ("WBHP")};
    dispatcher->send (question, 100);
    rmt_event_p request = next_request ();
    ASSERT_NE (request, nullptr);
    static_cast<rmt_event_get_well_params_by_mnemonics &> (*request).param_values.assign (bytes / sizeof (double), 1.5);
    link.answer (std::move (request), rmt_error_t (), log.get ());
  }

  // Takes the request the test sent, as the job's loop does.
  rmt_event_p next_request ()
  {
    rmt_event_p request;
    EXPECT_TRUE (dispatcher_test::eventually (
      [&] { return (request = link.next_request (clock_type::now () + std::chrono::milliseconds (100))) != nullptr; }));
    return request;
  }
};

TEST_F (link_traffic, a_frame_its_receiver_refuses_itself_counts_by_its_bytes)
{
  EXPECT_TRUE (makes_a_moment ([&] {
    // A request of 2 MiB that names no variable: it does not decode, and
    // the receiver answers it with an error before anything serves it.
    rmt_message_t message;
    message.set_event_id (RMT_EVENT_GET_WELL_STATUSES);
    std::memset (message.value_block.append_room (2 * mib), 0, 2 * mib);
    message.request_number = 1;
    ASSERT_TRUE (dispatcher->channel.send (message, 100).ok ());
    rmt_event_p answer = dispatcher->receive_event ();
    ASSERT_NE (answer, nullptr);
    EXPECT_EQ (answer->id, RMT_EVENT_ERROR);
  }));
}

TEST_F (link_traffic, an_answer_counts_by_its_own_frame_and_small_exchanges_never_however_many)
{
  // A question by mnemonics carries its answer alone.
  const auto by_mnemonics = [&] (uint64_t bytes) {
    answer_by_mnemonics (bytes);
    EXPECT_NE (dispatcher->receive_event (), nullptr);
  };
  EXPECT_TRUE (makes_a_moment ([&] { by_mnemonics (2 * mib); }));
  // Ten state questions, then sixteen answers of 80 KB: 1.25 MiB together.
  EXPECT_FALSE (makes_a_moment ([&] {
    for (int i = 0; i < 10; ++i)
      {
        rmt_event_state question;
        dispatcher->send (question, 100);
        link.answer (next_request (), rmt_error_t (), log.get ());
        EXPECT_NE (dispatcher->receive_event (), nullptr);
      }
    for (int i = 0; i < 16; ++i)
      by_mnemonics (80 * 1024);
  }));
}

// A wait for a request ends at its deadline and not before, however near
// the deadline: with nothing coming, and while more than the link's bound
// of answers waits to go out (its peer reads none). A wait that ended
// early would make the job's loop turn without sleeping until the deadline
// (a millisecond rounded down is none).
TEST_F (link_traffic, a_wait_for_a_request_ends_at_its_deadline_and_not_before)
{
  using std::chrono::microseconds;
  const std::vector<microseconds> waits {microseconds (0), microseconds (40), microseconds (300), microseconds (999),
                                         microseconds (1500)};
  for (const microseconds wait : waits)
    {
      const clock_type::time_point deadline = clock_type::now () + wait;
      EXPECT_EQ (link.next_request (deadline), nullptr) << "nothing coming";
      EXPECT_GE (clock_type::now (), deadline) << wait.count () << " us, nothing coming";
    }
  // An answer larger than the bound, which the peer does not read: it
  // waits to go out as long as the test lets it.
  answer_by_mnemonics (peer_link_t::max_waiting_answer_bytes + 8 * mib);
  // A question behind it, which the link reads and keeps (its wait is
  // then for the answers alone): once the link has read all the test sent,
  // the question waits in its queue, or will at once.
  rmt_event_state state;
  dispatcher->send (state, 100);
  ASSERT_TRUE (dispatcher_test::eventually ([&] {
    return socket_queued_for_peer (accepted) == 0 && client_test::unread_at_the_client_of (listener.port) == 0;
  }));
  for (int pass = 0; pass < 2; ++pass)
    for (const microseconds wait : waits)
      {
        const clock_type::time_point deadline = clock_type::now () + wait;
        EXPECT_EQ (link.next_request (deadline), nullptr) << "answers above their bound";
        EXPECT_GE (clock_type::now (), deadline) << wait.count () << " us, answers above their bound";
      }
  // Once the answer is read, the question behind it is taken.
  EXPECT_NE (dispatcher->receive_event (), nullptr);
  EXPECT_NE (next_request (), nullptr);
}

}
