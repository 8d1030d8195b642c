#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "dispatcher_test_support.h"
#include "events/job_control_events.h"
#include "foundation/build_info.h"
#include "protocol/transport/local_socket.h"
#include "protocol/wire/wire_frame.h"

using namespace dispatcher_test;

// Peers that misbehave on the byte stream: they stall in the middle of a
// frame, trickle one, or stop reading. None of them may hold up the others.
namespace
{

// Generous bound on work that takes well under a second when nobody is held
// up; only a dispatcher that waits on a stalled peer comes near it.
constexpr auto watchdog = std::chrono::seconds (60);

// The bytes of one whole frame of the event addressed to `receiver`, its
// value block padded with `padding` bytes that nobody reads.
std::vector<unsigned char> frame_of (rmt_event_t &event, rmt_actor_id_t receiver, int32_t number,
                                     size_t padding = 0)
{
  event.request_number = number;
  event.peer_actor_id = receiver;
  rmt_message_t message;
  EXPECT_TRUE (event.write (message).ok ());
  std::vector<unsigned char> pad (padding, 0x5a);
  message.value_block.append_bytes (pad.data (), pad.size ());
  packed_buffer frame;
  frame.growth_mode = 1;
  EXPECT_TRUE (append_frame (frame, message, receiver).ok ());
  return std::vector<unsigned char> (frame.storage, frame.storage + frame.size);
}

// Writes all the bytes on the actor's transport.
bool send_bytes (test_actor &actor, const unsigned char *data, size_t count)
{
  size_t done = 0;
  while (done < count)
    {
      int32_t sent = 0;
      rmt_error_t result = actor.transport->send (data + done, static_cast<int32_t> (count - done), sent);
      if (!result.ok () && result.code != transport_nothing_moved)
        return false;
      done += static_cast<size_t> (sent);
    }
  return true;
}

// `count` requests from the client to the job, each answered by the job:
// true when every answer came back to the client.
bool round_trips (test_actor &client, test_actor &job, rmt_actor_id_t job_id, int count)
{
  for (int i = 0; i < count; ++i)
    {
      rmt_event_get_objects_count request;
      int32_t number = client.send (request, job_id);
      rmt_message_t forwarded;
      if (!job.receive_raw (forwarded).ok () || !forwarded.parse_xml ().ok ())
        return false;
      rmt_event_get_objects_count answer;
      if (!answer.read (forwarded).ok ())
        return false;
      answer.objects_count = i;
      job.send (answer, answer.peer_actor_id, true);
      auto received = client.receive_as<rmt_event_get_objects_count> ();
      if (!received || received->request_number != number || received->objects_count != i)
        return false;
    }
  return true;
}

class peer_faults : public testing::TestWithParam<loop_kind_t>
{
};

INSTANTIATE_TEST_SUITE_P (loops, peer_faults, testing::Values (loop_kind_t::tcp, loop_kind_t::local_socket),
                          loop_kind_name);

TEST_P (peer_faults, stalled_and_trickling_peers_hold_nobody_up)
{
  running_dispatcher dispatcher (GetParam ());
  auto client = dispatcher.connect ();
  auto job = dispatcher.connect ();
  client->join (rmt_actor_type_t::CLIENT);
  ASSERT_EQ (job->join (rmt_actor_type_t::JOB, 12), 12);

  // Half a frame, then silence.
  auto stalled = dispatcher.connect ();
  rmt_event_get_self_actor_id stalled_query;
  std::vector<unsigned char> stalled_frame = frame_of (stalled_query, rmt_dispatcher_actor_id, 1, 200);
  const size_t half = stalled_frame.size () / 2;
  ASSERT_TRUE (send_bytes (*stalled, stalled_frame.data (), half));

  // One byte every 100 ms of a frame that would take minutes.
  auto trickler = dispatcher.connect ();
  rmt_event_get_self_actor_id trickled_query;
  std::vector<unsigned char> trickled_frame = frame_of (trickled_query, rmt_dispatcher_actor_id, 2, 3000);
  std::atomic<bool> stop_trickling {false};
  std::atomic<size_t> trickled {0};
  std::thread trickling ([&] {
    while (!stop_trickling && trickled + 1 < trickled_frame.size ())
      {
        if (!send_bytes (*trickler, &trickled_frame[trickled], 1))
          return;
        ++trickled;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
      }
  });
  ASSERT_TRUE (eventually ([&] { return trickled >= 3; }));

  auto exchange = std::async (std::launch::async, [&] { return round_trips (*client, *job, 12, 20); });
  bool finished = exchange.wait_for (watchdog) == std::future_status::ready;
  stop_trickling = true;
  trickling.join ();
  ASSERT_TRUE (finished) << "calls held up by a stalled peer";
  EXPECT_TRUE (exchange.get ());

  // Both frames are answered once they are complete.
  ASSERT_TRUE (send_bytes (*stalled, stalled_frame.data () + half, stalled_frame.size () - half));
  ASSERT_TRUE (send_bytes (*trickler, &trickled_frame[trickled], trickled_frame.size () - trickled));
  for (test_actor *actor : {stalled.get (), trickler.get ()})
    {
      auto answer = actor->receive_as<rmt_event_get_self_actor_id> ();
      ASSERT_NE (answer, nullptr);
      EXPECT_EQ (answer->actor_id, rmt_no_actor_id);
    }
}

// The requests a client sends to a job, each padded so that a few megabytes
// go through quickly: one frame, sent again with the next request number.
class padded_requests
{
public:
  static constexpr size_t padding = 64 * 1024;

  padded_requests (test_actor &client_, rmt_actor_id_t job) : client (client_)
  {
    rmt_event_get_objects_count request;
    frame = frame_of (request, job, 0, padding);
  }

  bool send ()
  {
    int32_t number = client.next_request++;
    frame_header_t header;
    EXPECT_TRUE (read_frame_header (frame.data (), default_max_frame_body_length, header));
    header.request_number = number;
    write_frame_header (frame.data (), header);
    sent.push_back (number);
    return send_bytes (client, frame.data (), frame.size ());
  }

  test_actor &client;
  std::vector<unsigned char> frame;
  std::vector<int32_t> sent;
};

TEST_P (peer_faults, peer_that_stops_reading_is_dropped_and_its_callers_hear_of_it)
{
  constexpr uint64_t bound = 8 * 1024 * 1024;
  running_dispatcher dispatcher (GetParam (), bound);
  auto client = dispatcher.connect ();
  auto sleeper = dispatcher.connect ();
  auto other_client = dispatcher.connect ();
  auto other_job = dispatcher.connect ();
  client->join (rmt_actor_type_t::CLIENT);
  other_client->join (rmt_actor_type_t::CLIENT);
  ASSERT_EQ (sleeper->join (rmt_actor_type_t::JOB, 12), 12);
  ASSERT_EQ (other_job->join (rmt_actor_type_t::JOB, 13), 13);

  // Below the bound the bytes wait for a slow reader and come whole and in
  // order once it reads.
  padded_requests requests (*client, 12);
  const int below_bound = static_cast<int> (bound / padded_requests::padding) - 8;
  for (int i = 0; i < below_bound; ++i)
    ASSERT_TRUE (requests.send ());
  ASSERT_TRUE (round_trips (*other_client, *other_job, 13, 3));
  for (int32_t number : requests.sent)
    {
      rmt_message_t forwarded;
      ASSERT_TRUE (sleeper->receive_raw (forwarded).ok ());
      EXPECT_EQ (forwarded.request_number, number);
      EXPECT_EQ (forwarded.peer_actor_id, -4);
      EXPECT_GT (forwarded.value_block.size, padded_requests::padding);
      ASSERT_TRUE (forwarded.parse_xml ().ok ());
      rmt_event_get_objects_count answer;
      ASSERT_TRUE (answer.read (forwarded).ok ());
      sleeper->send (answer, answer.peer_actor_id, true);
    }
  for (int32_t number : requests.sent)
    {
      auto answer = client->receive_as<rmt_event_get_objects_count> ();
      ASSERT_NE (answer, nullptr);
      EXPECT_EQ (answer->request_number, number);
    }

  // Past the bound the job is dropped; every request of the client gets an
  // error answer (5 for those sent to it, then 35 once it is gone).
  requests.sent.clear ();
  const int most = static_cast<int> (8 * bound / padded_requests::padding);
  bool dropped = false;
  for (int i = 0; i < most && !dropped; ++i)
    {
      ASSERT_TRUE (requests.send ());
      if (i % 16 == 15)
        dropped = dispatcher.log ().find ("does not take what is sent to it") != std::string::npos;
    }
  ASSERT_TRUE (dispatcher.log_eventually_has ("does not take what is sent to it"));
  ASSERT_TRUE (eventually ([&] { return dispatcher.engine->disconnected_ids () == std::vector<rmt_actor_id_t> {12}; }));
  EXPECT_NE (dispatcher.log ().find ("closing connection with id 1: job with id 12 on "), std::string::npos);
  std::set<int32_t> answered;
  int lost = 0;
  for (size_t i = 0; i < requests.sent.size (); ++i)
    {
      auto error = client->receive_as<rmt_event_error> ();
      ASSERT_NE (error, nullptr);
      EXPECT_TRUE (error->error.code == RMT_ERROR_CONNECTION_LOST || error->error.code == RMT_ERROR_TASK_ENDED)
        << error->error.code;
      lost += error->error.code == RMT_ERROR_CONNECTION_LOST;
      answered.insert (error->request_number);
    }
  EXPECT_EQ (answered, std::set<int32_t> (requests.sent.begin (), requests.sent.end ()));
  EXPECT_GT (lost, 0);
  client->expect_nothing_pending ();
  EXPECT_TRUE (round_trips (*other_client, *other_job, 13, 3));
}

// Small frames that come together are written to their receiver together,
// after the dispatcher has read them: the bound on waiting bytes must still
// drop a receiver that never reads, and the client must still hear of every
// request.
TEST_P (peer_faults, peer_that_never_reads_small_frames_is_dropped_too)
{
  constexpr uint64_t bound = 1024 * 1024;
  running_dispatcher dispatcher (GetParam (), bound);
  auto client = dispatcher.connect ();
  auto sleeper = dispatcher.connect ();
  client->join (rmt_actor_type_t::CLIENT);
  ASSERT_EQ (sleeper->join (rmt_actor_type_t::JOB, 12), 12);

  // Each burst holds several frames, each far below what a burst may hold.
  constexpr int per_burst = 8;
  constexpr size_t padding = 2 * 1024;
  std::set<int32_t> sent;
  bool dropped = false;
  for (int burst = 0; burst < 20000 && !dropped; ++burst)
    {
      std::vector<unsigned char> bytes;
      for (int i = 0; i < per_burst; ++i)
        {
          rmt_event_get_objects_count request;
          const int32_t number = client->next_request++;
          std::vector<unsigned char> frame = frame_of (request, 12, number, padding);
          bytes.insert (bytes.end (), frame.begin (), frame.end ());
          sent.insert (number);
        }
      ASSERT_TRUE (send_bytes (*client, bytes.data (), bytes.size ()));
      if (burst % 16 == 15)
        dropped = dispatcher.log ().find ("does not take what is sent to it") != std::string::npos;
    }
  ASSERT_TRUE (dispatcher.log_eventually_has ("does not take what is sent to it"));
  ASSERT_TRUE (eventually ([&] { return dispatcher.engine->disconnected_ids () == std::vector<rmt_actor_id_t> {12}; }));
  std::set<int32_t> answered;
  for (size_t i = 0; i < sent.size (); ++i)
    {
      auto error = client->receive_as<rmt_event_error> ();
      ASSERT_NE (error, nullptr);
      EXPECT_TRUE (error->error.code == RMT_ERROR_CONNECTION_LOST || error->error.code == RMT_ERROR_TASK_ENDED)
        << error->error.code;
      answered.insert (error->request_number);
    }
  EXPECT_EQ (answered, sent);
  client->expect_nothing_pending ();
}

// Connections get a minute to register: one closed within a test was closed
// for what it sent.
constexpr int32_t minute_ms = 60000;
constexpr int32_t unregistered_limit = rmt_server::max_unregistered_body_length;

// The log line that contains `text`; empty when there is none.
std::string log_line_with (const std::string &log, const std::string &text)
{
  const size_t at = log.find (text);
  if (at == std::string::npos)
    return std::string ();
  const size_t start = log.rfind ('\n', at);
  const size_t end = log.find ('\n', at);
  return log.substr (start == std::string::npos ? 0 : start + 1, end == std::string::npos ? end : end - start - 1);
}

// A peer that has not registered and sends a frame header announcing more
// than the limit (a whole frame of the largest size, or one byte above the
// limit) is closed as soon as that header has come: it sends nothing more,
// and the end it reads comes from the dispatcher. The log line names the
// peer; a client registers afterwards.
TEST_P (peer_faults, unregistered_peer_announcing_a_large_frame_is_closed_after_its_header)
{
  running_dispatcher dispatcher (GetParam (), rmt_server::default_max_pending_output, {}, minute_ms);
  const std::string peer = GetParam () == loop_kind_t::tcp ? "(127.0.0.1 port "
                                                           : "from local (process " + std::to_string (getpid ()) + ")";
  for (int32_t announced : {default_max_frame_body_length, unregistered_limit + 1})
    {
      SCOPED_TRACE (announced);
      auto greedy = dispatcher.connect ();
      unsigned char header[frame_header_size];
      frame_header_t numbers;
      numbers.peer_actor_id = rmt_dispatcher_actor_id;
      numbers.request_number = 1;
      numbers.body_length = announced;
      write_frame_header (header, numbers);
      ASSERT_TRUE (send_bytes (*greedy, header, sizeof header));
      rmt_message_t nothing;
      EXPECT_EQ (greedy->receive_raw (nothing).code, RMT_ERROR_CONNECTION_LOST);
      const std::string line = log_line_with (dispatcher.log (), "before registering it announced a frame body of "
                                                                   + std::to_string (announced) + " bytes (at most "
                                                                   + std::to_string (unregistered_limit) + ")");
      EXPECT_NE (line.find (peer), std::string::npos) << dispatcher.log ();
    }
  EXPECT_EQ (dispatcher.log ().find ("did not register"), std::string::npos);

  auto client = dispatcher.connect ();
  EXPECT_EQ (client->join (rmt_actor_type_t::CLIENT), -4);
}

// Frames up to the limit are served before registering, a registration of
// that size among them; once registered, a peer may send frames of any size.
// A registration as this library sends it, and the events of the older
// handshake, stay far below the limit.
TEST_P (peer_faults, frames_up_to_the_limit_are_served_before_registering_and_any_after)
{
  running_dispatcher dispatcher (GetParam (), rmt_server::default_max_pending_output, {}, minute_ms);
  auto peer = dispatcher.connect ();
  // The frame of the event with its body padded to `body_length` bytes.
  auto padded_to = [] (rmt_event_t &event, int32_t number, int32_t body_length) {
    const size_t bare = frame_of (event, rmt_dispatcher_actor_id, number).size () - frame_header_size;
    std::vector<unsigned char> frame = frame_of (event, rmt_dispatcher_actor_id, number, static_cast<size_t> (body_length) - bare);
    EXPECT_EQ (frame.size (), size_t (frame_header_size + body_length));
    return frame;
  };

  rmt_event_get_self_actor_id query;
  std::vector<unsigned char> frame = padded_to (query, 1, unregistered_limit);
  ASSERT_TRUE (send_bytes (*peer, frame.data (), frame.size ()));
  auto unknown = peer->receive_as<rmt_event_get_self_actor_id> ();
  ASSERT_NE (unknown, nullptr);
  EXPECT_EQ (unknown->actor_id, rmt_no_actor_id);

  rmt_event_register_actor registration;
  registration.actor_type = rmt_actor_type_t::CLIENT;
  registration.self_api_version = Orvapi_version_t (0, 9);
  registration.self_orvn_version = get_build_version (false);
  registration.required_dispatcher_api_version = Orvapi_version_t (0, 3);
  EXPECT_LT (frame_of (registration, rmt_dispatcher_actor_id, 2).size (), size_t (unregistered_limit / 64));
  frame = padded_to (registration, 2, unregistered_limit);
  ASSERT_TRUE (send_bytes (*peer, frame.data (), frame.size ()));
  EXPECT_EQ (peer->next_error_code (), 0);

  frame = padded_to (query, 3, 16 * unregistered_limit);
  ASSERT_TRUE (send_bytes (*peer, frame.data (), frame.size ()));
  auto known = peer->receive_as<rmt_event_get_self_actor_id> ();
  ASSERT_NE (known, nullptr);
  EXPECT_EQ (known->actor_id, -4);

  rmt_event_check_api_version check;
  rmt_event_set_job_id legacy_job;
  rmt_event_api_version version;
  rmt_event_orvn_version version_text;
  for (rmt_event_t *older : std::initializer_list<rmt_event_t *> {&check, &legacy_job, &version, &version_text})
    EXPECT_LT (frame_of (*older, rmt_dispatcher_actor_id, 4).size (), size_t (unregistered_limit / 64)) << older->id;
}

TEST (peer_faults_tcp, failing_wait_is_retried_ever_more_slowly)
{
  register_event_groups ();
  rmt_server_socket_loop loop (std::make_unique<test_engine> ());
  temp_folder folder;
  std::string log_path = folder / "dispatcher.log";
  ASSERT_EQ (loop.open_log_file (log_path), 0);
  rmt_stop_flag_t stop {0};
  loop.set_stop_flag (&stop);
  std::atomic<int> waits {0};
  loop.set_wait_function ([&] (std::vector<socket_wait_t> &, int) {
    ++waits;
    errno = ENOMEM;
    return wait_outcome_t::failed;
  });
  std::thread running ([&] { loop.run (); });
  std::this_thread::sleep_for (std::chrono::milliseconds (500));
  stop = 1;
  running.join ();
  // A retry at once would have waited millions of times in half a second;
  // pauses of 10, 20, 40 ... ms give a handful.
  EXPECT_GE (waits.load (), 1);
  EXPECT_LE (waits.load (), 12);
  EXPECT_NE (file_text (log_path).find ("Warning: select error: "), std::string::npos);
}

TEST (peer_faults_local_socket, failing_wait_ends_the_loop_at_once)
{
  std::atomic<int> waits {0};
  running_dispatcher dispatcher (loop_kind_t::local_socket, rmt_server::default_max_pending_output,
                                 [&] (std::vector<socket_wait_t> &, int) {
                                   ++waits;
                                   errno = ENOMEM;
                                   return wait_outcome_t::failed;
                                 });
  ASSERT_TRUE (
    dispatcher.log_eventually_has ("Function WaitForMultipleObjects failed (returned value (-1)). Exiting main loop."));
  std::string path;
  ASSERT_TRUE (local_socket_path (dispatcher.pipe_name, path).ok ());
  dispatcher.stop ();
  EXPECT_EQ (waits.load (), 1);
  EXPECT_FALSE (std::filesystem::exists (path));
}
}
