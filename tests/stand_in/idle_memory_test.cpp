// When a stand-in job gives back the memory its traffic freed: every frame
// its link is done with, either way, counts as its last byte moves (also
// the frames its receiver answers itself, and an answer by its own frame,
// however small its request); one of a MiB or more, or one that ends while
// a MiB or more of frames waits in the link, makes a moment of large
// traffic, frames that do not pile up never do however many come, and the
// memory goes back once, idle_time after the last such moment or the
// link's creation.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dispatcher/dispatcher_test_support.h"
#include "events/job_control_events.h"
#include "events/well_query_events.h"
#include "protocol/scripted_transport.h"
#include "protocol/transport/message_channel.h"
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

// The end of a frame makes a moment when that frame, or what waits in the
// link beside it, is a MiB or more; frames that do not pile up never do,
// however many end (state questions that programs' waits ask, a table of
// every well twice a second) and whatever they add up to.
TEST (traffic_clock, a_frame_end_makes_a_moment_when_it_or_what_waits_beside_it_is_a_mib_or_more)
{
  struct case_t
  {
    const char *what;
    uint64_t frame;
    uint64_t waiting;
    bool moment;
  };
  const std::vector<case_t> cases {
    {"a frame of a MiB", mib, 0, true},
    {"a frame of 64 MiB", 64 * mib, 0, true},
    {"a frame a byte short of a MiB, nothing waiting", mib - 1, 0, false},
    {"an answer of 0.9 MiB behind another", mib * 9 / 10, mib * 9 / 10, false},
    {"an answer of 0.9 MiB with two more waiting", mib * 9 / 10, mib * 18 / 10, true},
    {"a state question while a MiB of answers waits", 500, mib, true},
    {"a state question while a byte short of a MiB waits", 500, mib - 1, false},
  };
  for (const case_t &one : cases)
    {
      traffic_clock_t traffic;
      const clock_type::time_point last_before = traffic.last_large ();
      const clock_type::time_point now = clock_type::now ();
      EXPECT_EQ (traffic.count_frame_end (one.frame, one.waiting), one.moment) << one.what;
      if (one.moment)
        EXPECT_GE (traffic.last_large (), now) << one.what;
      else
        EXPECT_EQ (traffic.last_large (), last_before) << one.what;
    }
  // Many small frames, each way, with what one client's pipelining leaves
  // waiting: 40,000 state questions and their answers (20 MB), 512 tables
  // of 80 KiB (40 MiB).
  for (uint64_t frame : {uint64_t (500), uint64_t (80 * 1024)})
    {
      traffic_clock_t traffic;
      int moments = 0;
      for (int end = 0; end < 40000 && uint64_t (end) * frame < 40 * mib; ++end)
        moments += traffic.count_frame_end (frame, 4 * frame) ? 1 : 0;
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

// Calls pass on and count nothing, however much they ask to move; every
// frame a channel ends counts by its bytes, with what waits in the link
// read only beside a frame under a MiB.
TEST (counted_transport, counts_the_frames_its_channels_end_and_follows_the_wrapped_state)
{
  auto owned = std::make_unique<scripted_transport> ();
  scripted_transport &wrapped = *owned;
  wrapped.send_script = {{0, 600}, {5}};
  wrapped.incoming.assign (300, 7);
  traffic_clock_t traffic;
  uint64_t waiting = 0;
  int waiting_read = 0;
  counted_transport_t transport (std::move (owned), traffic, [&] {
    ++waiting_read;
    return waiting;
  });
  EXPECT_TRUE (transport.is_connected ());

  const std::vector<unsigned char> bytes (2 * mib, 1);
  std::vector<unsigned char> buffer (2 * mib);
  struct step_t
  {
    const char *what;
    std::function<void ()> step;
    bool moment;
    int waiting_read;
  };
  const std::vector<step_t> steps {
    {"a send of 2 MiB that moves 600 bytes",
     [&] {
       int32_t moved = -1;
       EXPECT_TRUE (transport.send (bytes.data (), int32_t (2 * mib), moved).ok ());
       EXPECT_EQ (moved, 600);
     },
     false, 0},
    {"a send of 2 MiB that fails",
     [&] {
       int32_t moved = -1;
       EXPECT_EQ (transport.send (bytes.data (), int32_t (2 * mib), moved).code, 5);
     },
     false, 0},
    {"a receive of 2 MiB that gets 300 bytes",
     [&] {
       int32_t moved = -1;
       EXPECT_TRUE (transport.receive (buffer.data (), int32_t (2 * mib), moved).ok ());
       EXPECT_EQ (moved, 300);
     },
     false, 0},
    {"a frame of 2 MiB ends", [&] { transport.frames_ended (2 * mib); }, true, 0},
    {"a frame of 500 bytes ends, nothing waiting", [&] { transport.frames_ended (500); }, false, 1},
    {"a frame of 500 bytes ends while 2 MiB wait",
     [&] {
       waiting = 2 * mib;
       transport.frames_ended (500);
     },
     true, 1},
  };
  for (const step_t &one : steps)
    {
      const clock_type::time_point last_before = traffic.last_large ();
      const clock_type::time_point now = clock_type::now ();
      waiting_read = 0;
      one.step ();
      EXPECT_EQ (waiting_read, one.waiting_read) << one.what;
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

// A transport that moves at most `piece` bytes a call, either way, and
// notes when each call began.
class piecewise_transport final : public scripted_transport
{
public:
  explicit piecewise_transport (int32_t piece_) : piece (piece_) {}

  std::vector<clock_type::time_point> calls_began;

  rmt_error_t send (const unsigned char *data, int32_t length, int32_t &sent) override
  {
    calls_began.push_back (clock_type::now ());
    return scripted_transport::send (data, std::min (length, piece), sent);
  }
  rmt_error_t send_now (const unsigned char *data, int32_t length, int32_t &sent) override
  {
    calls_began.push_back (clock_type::now ());
    return scripted_transport::send_now (data, std::min (length, piece), sent);
  }
  rmt_error_t receive (unsigned char *buffer, int32_t length, int32_t &received) override
  {
    calls_began.push_back (clock_type::now ());
    return scripted_transport::receive (buffer, std::min (length, piece), received);
  }

private:
  const int32_t piece;
};

// A message whose frame carries `bytes` of values.
rmt_message_t message_of (uint64_t bytes)
{
  rmt_message_t message;
  message.set_event_id (RMT_EVENT_GET_WELL_STATUSES);
  std::memset (message.value_block.append_room (bytes), 0, bytes);
  message.request_number = 1;
  return message;
}

// The bytes of the message's frame.
std::vector<unsigned char> frame_bytes (const rmt_message_t &message)
{
  scripted_transport out;
  rmt_message_channel_t channel (&out, nullptr, false);
  EXPECT_TRUE (channel.send (message, 100).ok ());
  return out.sent_bytes;
}

// A frame of a MiB or more makes its moment as its last byte moves, or as
// its move fails, however the transport splits it: not at the last call
// that asked for a MiB or more, after which the rest of the frame may take
// any time. The channel moves the frame over a counted transport that
// takes 256 KiB a call; the moment comes after the last call began.
TEST (counted_transport, a_large_frame_makes_its_moment_as_its_last_byte_moves)
{
  struct case_t
  {
    const char *what;
    uint64_t values;
    // Moves the frame of `message` through the channel (the transport's
    // scripts and bytes set by the case).
    std::function<void (rmt_message_channel_t &, piecewise_transport &, const rmt_message_t &)> move;
  };
  const auto sent = [] (rmt_message_channel_t &channel, piecewise_transport &, const rmt_message_t &message) {
    EXPECT_TRUE (channel.send (message, 100).ok ());
  };
  const auto sent_without_waiting_then_finished = [] (rmt_message_channel_t &channel, piecewise_transport &transport,
                                                      const rmt_message_t &message) {
    transport.send_now_script = {{0, 1000}, {transport_nothing_moved}};
    bool finished = true;
    EXPECT_TRUE (channel.send_without_waiting (message, 100, finished).ok ());
    EXPECT_FALSE (finished);
    EXPECT_TRUE (channel.finish_send ().ok ());
  };
  const auto send_failed_past_2_mib = [] (rmt_message_channel_t &channel, piecewise_transport &transport,
                                          const rmt_message_t &message) {
    transport.send_script.assign (8, {0, int32_t (256 * 1024)});
    transport.send_script.push_back ({RMT_ERROR_SEND_ERROR});
    EXPECT_EQ (channel.send (message, 100).code, RMT_ERROR_SEND_ERROR);
  };
  const auto received = [] (rmt_message_channel_t &channel, piecewise_transport &transport,
                            const rmt_message_t &message) {
    transport.incoming = frame_bytes (message);
    rmt_message_t read;
    EXPECT_TRUE (channel.receive (read, read.peer_actor_id).ok ());
    EXPECT_EQ (read.value_block.size, message.value_block.size);
  };
  // A frame a little over a MiB, read ahead: its header's read takes the
  // first 64 KiB, and no read of its body asks for a MiB.
  const auto received_ahead = [=] (rmt_message_channel_t &channel, piecewise_transport &transport,
                                   const rmt_message_t &message) {
    channel.set_read_ahead (64 * 1024);
    received (channel, transport, message);
  };
  const std::vector<case_t> cases {
    {"a frame of 3 MiB sent", 3 * mib, sent},
    {"a frame of 3 MiB sent without waiting, then finished", 3 * mib, sent_without_waiting_then_finished},
    {"a frame of 3 MiB whose send fails past 2 MiB", 3 * mib, send_failed_past_2_mib},
    {"a frame of 3 MiB received", 3 * mib, received},
    {"a frame of a MiB and 100 bytes received, read ahead", mib, received_ahead},
  };
  for (const case_t &one : cases)
    {
      const rmt_message_t message = message_of (one.values);
      auto owned = std::make_unique<piecewise_transport> (int32_t (256 * 1024));
      piecewise_transport &pieces = *owned;
      traffic_clock_t traffic;
      counted_transport_t transport (std::move (owned), traffic, [] { return uint64_t (0); });
      rmt_message_channel_t channel (&transport, nullptr, false);
      one.move (channel, pieces, message);
      ASSERT_GT (pieces.calls_began.size (), 4u) << one.what;
      EXPECT_GE (traffic.last_large (), pieces.calls_began.back ()) << one.what;
    }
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

  // Writes `count` bytes of `bytes` from `from` on the test's socket, and
  // waits until the link has read them all.
  void send_raw_until_read (const std::vector<unsigned char> &bytes, size_t from, size_t count)
  {
    for (size_t done = 0; done < count;)
      {
        const ssize_t sent = ::send (accepted, bytes.data () + from + done, count - done, MSG_NOSIGNAL);
        ASSERT_GT (sent, 0);
        done += size_t (sent);
      }
    ASSERT_TRUE (dispatcher_test::eventually ([&] {
      return socket_queued_for_peer (accepted) == 0 && client_test::unread_at_the_client_of (listener.port) == 0;
    }));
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

// A large request makes its moment as its last byte is read, however long
// after its first MiB that comes (its tail may trickle in for minutes): the
// test sends the frame of a question padded to 2 MiB in two parts, the last
// 256 KiB once the link has read the rest.
TEST_F (link_traffic, a_request_makes_its_moment_as_its_last_byte_is_read)
{
  rmt_event_get_well_statuses question;
  question.well_ids = {0};
  rmt_message_t message;
  ASSERT_TRUE (question.write (message).ok ());
  std::memset (message.value_block.append_room (2 * mib), 0, 2 * mib);
  message.request_number = 1;
  const std::vector<unsigned char> frame = frame_bytes (message);
  const size_t tail = 256 * 1024;
  send_raw_until_read (frame, 0, frame.size () - tail);
  const clock_type::time_point tail_sent = clock_type::now ();
  send_raw_until_read (frame, frame.size () - tail, tail);
  rmt_event_p request = next_request ();
  ASSERT_NE (request, nullptr);
  EXPECT_GE (link.last_large_traffic (), tail_sent);
  link.answer (std::move (request), rmt_error_t (), log.get ());
  EXPECT_NE (dispatcher->receive_event (), nullptr);
}

// Answers under a MiB each make moments while a MiB or more of them has
// piled up in the link, their client taking them late, until the pile is
// under a MiB: what they took goes back after they have gone out, not
// before. One such answer alone, taken at once, makes none, before the
// pile and after it. The test's socket takes 64 KiB, so that the answers
// wait in the link rather than in the system's buffers.
TEST_F (link_traffic, answers_that_pile_up_make_moments_until_they_have_gone)
{
  const int buffer = 64 * 1024;
  ASSERT_EQ (setsockopt (accepted, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer), 0);
  const uint64_t answer_bytes = mib * 9 / 10;
  const auto alone = [&] {
    answer_by_mnemonics (answer_bytes);
    EXPECT_NE (dispatcher->receive_event (), nullptr);
  };
  EXPECT_FALSE (makes_a_moment (alone));
  // 10.8 MiB: more than the system holds between the link and the test,
  // less than the link's bound on answers that wait.
  constexpr int piled = 12;
  for (int n = 0; n < piled; ++n)
    answer_by_mnemonics (answer_bytes);
  const clock_type::time_point taking = clock_type::now ();
  for (int n = 0; n < piled; ++n)
    ASSERT_NE (dispatcher->receive_event (), nullptr);
  EXPECT_GE (link.last_large_traffic (), taking);
  EXPECT_FALSE (makes_a_moment (alone));
}

// How late waits end past their deadlines: the least lateness over many
// trials of the link's wait for a request and, taken in turn with it, of a
// plain sleep until the same kind of deadline. The least of many trials is
// what the system's timer and scheduler give when nothing else runs
// between; what the link adds shows above the sleep's.
struct least_lateness_t
{
  std::chrono::nanoseconds link = std::chrono::nanoseconds::max ();
  std::chrono::nanoseconds sleep = std::chrono::nanoseconds::max ();
};

// Waits of a whole number of milliseconds and a half: a wait rounded up to
// whole milliseconds ends half a millisecond late, or later (a wait rounded
// from a little less than the half, as its call takes its time, later
// still), wherever the system's clock stands.
const std::vector<std::chrono::microseconds> half_millisecond_waits {std::chrono::microseconds (500),
                                                                     std::chrono::microseconds (1500)};

template <class Link>
least_lateness_t least_lateness (Link &link, int trials)
{
  least_lateness_t least;
  for (int trial = 0; trial < trials; ++trial)
    for (const std::chrono::microseconds wait : half_millisecond_waits)
      {
        clock_type::time_point deadline = clock_type::now () + wait;
        EXPECT_EQ (link.next_request (deadline), nullptr);
        least.link = std::min (least.link, std::chrono::nanoseconds (clock_type::now () - deadline));
        deadline = clock_type::now () + wait;
        std::this_thread::sleep_until (deadline);
        least.sleep = std::min (least.sleep, std::chrono::nanoseconds (clock_type::now () - deadline));
      }
  return least;
}

// A wait for a request ends at its deadline: not before it, however near
// (a wait that ended early would make the job's loop turn without sleeping
// until the deadline; a millisecond rounded down is none), and not later
// than a plain sleep until such a deadline ends (rounded up to whole
// milliseconds, it ends up to a millisecond late, and so does every step of
// a running job). Both with nothing coming, and while more than the link's
// bound of answers waits to go out (its peer reads none), when the wait is
// for room for answers. The lateness is measured beside the sleep's, in
// the same run, as the least of 40 trials: a rounded wait ends at least
// 0.5 ms past a deadline with half a millisecond, the sleep's least is the
// system's timer slack (50 us).
TEST_F (link_traffic, a_wait_for_a_request_ends_at_its_deadline_neither_before_nor_later_than_a_sleep)
{
  using std::chrono::microseconds;
  const std::vector<microseconds> waits {microseconds (0), microseconds (40), microseconds (300), microseconds (999),
                                         microseconds (1500)};
  constexpr int trials = 40;
  const microseconds rounding_shows (250);
  for (const microseconds wait : waits)
    {
      const clock_type::time_point deadline = clock_type::now () + wait;
      EXPECT_EQ (link.next_request (deadline), nullptr) << "nothing coming";
      EXPECT_GE (clock_type::now (), deadline) << wait.count () << " us, nothing coming";
    }
  const least_lateness_t nothing_coming = least_lateness (link, trials);
  EXPECT_LT (nothing_coming.link, nothing_coming.sleep + rounding_shows)
    << "nothing coming: the link's wait ends " << nothing_coming.link.count () << " ns late at least, a sleep "
    << nothing_coming.sleep.count () << " ns";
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
  const least_lateness_t above_bound = least_lateness (link, trials);
  EXPECT_LT (above_bound.link, above_bound.sleep + rounding_shows)
    << "answers above their bound: the link's wait ends " << above_bound.link.count () << " ns late at least, a sleep "
    << above_bound.sleep.count () << " ns";
  // Once the answer is read, the question behind it is taken.
  EXPECT_NE (dispatcher->receive_event (), nullptr);
  EXPECT_NE (next_request (), nullptr);
  std::printf ("the least lateness of %d waits, nothing coming: the link's %lld us, a sleep's %lld us; "
               "answers above their bound: %lld us, %lld us\n",
               trials * int (half_millisecond_waits.size ()),
               static_cast<long long> (nothing_coming.link.count () / 1000),
               static_cast<long long> (nothing_coming.sleep.count () / 1000),
               static_cast<long long> (above_bound.link.count () / 1000),
               static_cast<long long> (above_bound.sleep.count () / 1000));
}

}
