#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include "connection_test_support.h"
#include "probe_event.h"
#include "protocol/connection/rmt_connection.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_message.h"
#include "protocol/transport/tcp_transport.h"
#include "protocol/wire/wire_frame.h"

using namespace connection_test;

namespace
{

constexpr int32_t long_wait_ms = 20000;
// Not a job: the client's job checks let requests to it through.
constexpr rmt_actor_id_t unknown_actor = -9;
const Orvapi_version_t server_version (0, 9);
constexpr const char *server_build = "server build 1";

// A text of `length` letters.
orvn_string long_text (size_t length)
{
  return orvn_string (std::string (length, 'v').c_str ());
}

// The serving side's answers to the base events: its versions, a check
// that accepts versions up to its own, the registration, and the legacy job
// id (recorded, not answered). Requests addressed to an unknown actor are
// answered with an error event. Serves on the receiver thread.
class base_event_server final : public rmt_request_handler_t
{
public:
  std::atomic<int32_t> legacy_job_id {-1};
  // The length of the build version text answered; 0: server_build.
  std::atomic<size_t> build_text_length {0};

  base_event_server () { role_mask = rmt_role_bits ({0, 1, 3, 11}); }

  void on_request_queued () override
  {
    while (rmt_event_p request = request_queue.take (std::chrono::milliseconds (0)))
      serve (std::move (request));
  }

private:
  void serve (rmt_event_p request)
  {
    if (request->peer_actor_id == unknown_actor)
      {
        EXPECT_TRUE (send_answer (std::move (request), rmt_error_t (RMT_ERROR_NO_SUCH_TASK, "nobody there")).ok ());
        return;
      }
    switch (request->id)
      {
      case RMT_EVENT_API_VERSION:
        static_cast<rmt_event_api_version &> (*request).version = server_version;
        break;
      case RMT_EVENT_ORVN_VERSION:
        static_cast<rmt_event_orvn_version &> (*request).version
          = build_text_length == 0 ? orvn_string (server_build) : long_text (build_text_length);
        break;
      case RMT_EVENT_CHECK_API_VERSION:
        {
          auto &check = static_cast<rmt_event_check_api_version &> (*request);
          check.result = check.min_api_version <= server_version ? 1 : 0;
          break;
        }
      case RMT_EVENT_REGISTER_ACTOR:
        {
          auto &registration = static_cast<rmt_event_register_actor &> (*request);
          registration.dispatcher_api_version = server_version;
          registration.dispatcher_orvn_version = server_build;
          break;
        }
      case RMT_EVENT_SET_JOB_ID:
        legacy_job_id = static_cast<rmt_event_set_job_id &> (*request).cur_job_id;
        return;
      default:
        EXPECT_TRUE (send_answer (std::move (request), rmt_error_t (RMT_ERROR_NOT_SUPPORTED)).ok ());
        return;
      }
    EXPECT_TRUE (send_answer (std::move (request), rmt_error_t ()).ok ());
  }
};

// A transport over a borrowed socket that counts its immediate writes.
class counting_transport final : public tcp_transport_t
{
public:
  std::atomic<int> send_now_calls {0};

  rmt_error_t send_now (const unsigned char *data, int32_t length, int32_t &sent) override
  {
    ++send_now_calls;
    return tcp_transport_t::send_now (data, length, sent);
  }
};

std::unique_ptr<loopback_link> make_link (const std::string &kind)
{
  if (kind == "tcp")
    return std::make_unique<tcp_link> ();
  return std::make_unique<local_link> ();
}

class rmt_connection_exchange : public testing::TestWithParam<std::string>
{
protected:
  // Every wait is bounded: a set-up that does not finish in time cuts the
  // link off, which ends the client's connect, and fails.
  void SetUp () override
  {
    prepare_library ();
    server.attach_request_handler (&serving);
    link->configure (client);
    deadline_guard guard (set_up_limit_ms, [this] { link->cut_off (); });
    std::thread accepting ([this] {
      std::unique_ptr<abstract_transport> accepted = link->accept ();
      server_started = accepted ? server.start (std::move (accepted))
                                : rmt_error_t (RMT_ERROR_CUSTOM, "the client did not connect in time");
    });
    connected = client.connect (-1, nullptr);
    accepting.join ();
    ASSERT_FALSE (guard.fired ()) << "the set-up did not finish within " << set_up_limit_ms << " ms";
  }

  std::unique_ptr<loopback_link> link = make_link (GetParam ());
  base_event_server serving;
  rmt_connection_t server {rmt_actor_type_t::DISPATCHER, std::make_unique<rmt_serving_event_separator_t> (), nullptr};
  rmt_connection_t client {rmt_actor_type_t::EXTERNAL_CLIENT,
                           std::make_unique<rmt_external_client_event_separator_t> (), nullptr};
  rmt_error_t server_started;
  rmt_error_t connected;

  // Waits up to `wait_ms` (-1: as long as the other side's work takes;
  // the test watchdog ends a hang).
  template <class E>
  rmt_error_t ask (rmt_actor_id_t to, std::unique_ptr<E> request, int32_t wait_ms = long_wait_ms)
  {
    rmt_event_p event = std::move (request);
    return client.send_event (to, event, nullptr, true, wait_ms);
  }

  // The server tells the client about job 7, as a dispatcher forwards a
  // job's notification.
  void notify_client (rmt_notification_type_t type)
  {
    server.get_job_tracker ().mark_jobs_started ({7});
    rmt_event_p event = job_notification (7, type);
    rmt_actor_id_t to = 7;
    rmt_request_handle_t nobody_answers;
    ASSERT_TRUE (server.send_event (to, event, &nobody_answers, false, -1).ok ());
    nobody_answers.release ();
  }
};

} // namespace

TEST_P (rmt_connection_exchange, every_base_event_travels_both_ways)
{
  ASSERT_TRUE (server_started.ok ());
  ASSERT_TRUE (connected.ok ()) << connected.description ();
  EXPECT_TRUE (client.is_registered ());
  EXPECT_EQ (*client.get_dispatcher_version (), server_version);
  EXPECT_EQ (client.get_dispatcher_version_text (), server_build);

  Orvapi_version_t version;
  auto version_request = std::make_unique<rmt_event_api_version> ();
  version_request->version_out = &version;
  EXPECT_TRUE (ask (0, std::move (version_request)).ok ());
  EXPECT_EQ (version, server_version);

  orvn_string text;
  auto text_request = std::make_unique<rmt_event_orvn_version> ();
  text_request->version_out = &text;
  int callbacks = 0;
  text_request->set_answer_callback ([&callbacks] (rmt_event_orvn_version &) {
    ++callbacks;
    return rmt_error_t ();
  });
  EXPECT_TRUE (ask (0, std::move (text_request)).ok ());
  EXPECT_STREQ (text.c_str (), server_build);
  EXPECT_EQ (callbacks, 1);

  for (int minor : {9, 10})
    {
      int32_t accepted = -1;
      auto check = std::make_unique<rmt_event_check_api_version> ();
      check->min_api_version = Orvapi_version_t (0, minor);
      check->result_out = &accepted;
      EXPECT_TRUE (ask (0, std::move (check)).ok ());
      EXPECT_EQ (accepted, minor == 9 ? 1 : 0);
    }

  auto legacy = std::make_unique<rmt_event_set_job_id> ();
  legacy->cur_job_id = 42;
  rmt_event_p event = std::move (legacy);
  rmt_actor_id_t to = 0;
  rmt_request_handle_t unanswered;
  ASSERT_TRUE (client.send_event (to, event, &unanswered, true, -1).ok ());
  unanswered.release ();
  // Served in order: once a later request is answered, the job id is in.
  EXPECT_TRUE (ask (0, std::make_unique<rmt_event_api_version> ()).ok ());
  EXPECT_EQ (serving.legacy_job_id.load (), 42);

  rmt_error_t refused = ask (unknown_actor, std::make_unique<rmt_event_api_version> ());
  EXPECT_EQ (refused.code, RMT_ERROR_NO_SUCH_TASK);
  EXPECT_STREQ (refused.text, "nobody there");
}

TEST_P (rmt_connection_exchange, notifications_drive_the_clients_job_state)
{
  ASSERT_TRUE (connected.ok ()) << connected.description ();
  notify_client (RMT_NOTIFICATION_TASK_STARTED);
  ASSERT_TRUE (client.get_job_tracker ().wait_job_started (7, client.get_job_tracker ().mark ()).ok ());
  EXPECT_TRUE (ask (7, std::make_unique<rmt_event_api_version> ()).ok ());

  // A request the job never answers ends with the job.
  auto legacy = std::make_unique<rmt_event_set_job_id> ();
  rmt_event_p event = std::move (legacy);
  rmt_actor_id_t to = 7;
  rmt_request_handle_t pending;
  ASSERT_TRUE (client.send_event (to, event, &pending, true, -1).ok ());
  notify_client (RMT_NOTIFICATION_TASK_ENDED);
  EXPECT_EQ (pending.wait (long_wait_ms).code, RMT_ERROR_TASK_ENDED);
  EXPECT_EQ (ask (7, std::make_unique<rmt_event_api_version> ()).code, RMT_ERROR_TASK_ENDED);
}

TEST_P (rmt_connection_exchange, a_disconnect_fails_what_the_other_side_still_waits_for)
{
  ASSERT_TRUE (connected.ok ()) << connected.description ();
  rmt_event_p event = std::make_unique<rmt_event_set_job_id> ();
  rmt_actor_id_t to = 0;
  rmt_request_handle_t pending;
  ASSERT_TRUE (client.send_event (to, event, &pending, true, -1).ok ());
  server.join_threads (true);
  link->drop_accepted ();
  EXPECT_EQ (pending.wait (long_wait_ms).code, RMT_ERROR_CONNECTION_LOST);
  EXPECT_FALSE (client.is_connected ());
}

// A request the serving side knows but cannot read is answered with the
// reason, rather than left for its sender to wait on for ever.
TEST_P (rmt_connection_exchange, a_request_the_other_side_cannot_read_is_answered_with_the_reason)
{
  ASSERT_TRUE (connected.ok ()) << connected.description ();
  // The probe writes a variable that the version check does not have.
  const rmt_error_t refused = ask (0, std::make_unique<probe_event> (RMT_EVENT_CHECK_API_VERSION));
  EXPECT_EQ (refused.code, RMT_ERROR_NULL_NODE) << refused.description ();
  // The connection goes on serving.
  EXPECT_TRUE (ask (0, std::make_unique<rmt_event_api_version> ()).ok ());
}

// Over one transport only: what is checked lies above it, and each run
// holds a few copies of a 64 MiB text.
class rmt_connection_frame_limit : public rmt_connection_exchange
{
};

// Nothing a side asks ends the connection because of its size: a request
// too large for a frame fails at once with 12 and goes nowhere; an answer
// too large for a frame goes as a refusal with 12 in its place, both
// naming the frame's length. The connection then serves on.
// Building and encoding a text of 64 MiB takes each side seconds, many
// more on a loaded machine, so the asks that carry one wait without a limit.
TEST_P (rmt_connection_frame_limit, messages_too_large_for_a_frame_are_refused_and_the_connection_stays)
{
  ASSERT_TRUE (connected.ok ()) << connected.description ();
  constexpr int32_t as_long_as_it_takes = -1;
  const size_t over_a_frame = size_t (default_max_frame_body_length);
  auto too_large = std::make_unique<rmt_event_orvn_version> ();
  too_large->version = long_text (over_a_frame);
  rmt_error_t refused = ask (0, std::move (too_large), as_long_as_it_takes);
  EXPECT_EQ (refused.code, RMT_ERROR_INVALID_SIZE);
  EXPECT_EQ (std::string (refused.description ()).rfind ("the request is too large to send: a frame of ", 0), 0u)
    << refused.description ();
  EXPECT_TRUE (ask (0, std::make_unique<rmt_event_api_version> ()).ok ());

  serving.build_text_length = over_a_frame;
  orvn_string text ("as before");
  auto asked = std::make_unique<rmt_event_orvn_version> ();
  asked->version_out = &text;
  refused = ask (0, std::move (asked), as_long_as_it_takes);
  EXPECT_EQ (refused.code, RMT_ERROR_INVALID_SIZE);
  EXPECT_EQ (std::string (refused.description ()).rfind ("the answer is too large to send: a frame of ", 0), 0u)
    << refused.description ();
  EXPECT_NE (std::string (refused.description ()).find ("more than the 67108864 a frame may carry"),
             std::string::npos);
  EXPECT_STREQ (text.c_str (), "as before");

  serving.build_text_length = 0;
  auto again = std::make_unique<rmt_event_orvn_version> ();
  again->version_out = &text;
  EXPECT_TRUE (ask (0, std::move (again)).ok ());
  EXPECT_STREQ (text.c_str (), server_build);
  EXPECT_TRUE (client.is_connected ());
}

INSTANTIATE_TEST_SUITE_P (transports, rmt_connection_exchange, testing::Values ("tcp", "local_socket"),
                          [] (const testing::TestParamInfo<std::string> &info) { return info.param; });
INSTANTIATE_TEST_SUITE_P (transports, rmt_connection_frame_limit, testing::Values ("tcp"),
                          [] (const testing::TestParamInfo<std::string> &info) { return info.param; });

// Requests that arrive together are answered together: the serving side
// holds what it answers while it has the next request in hand, and writes
// it all before it waits again.
TEST (rmt_connection_burst, requests_read_together_are_answered_in_two_writes)
{
  prepare_library ();
  constexpr int burst = 5;
  int ends[2];
  ASSERT_EQ (socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  for (int end : ends)
    set_socket_timeouts (end);
  tcp_transport_t peer;
  peer.attach_borrowed_socket (ends[0]);
  rmt_message_channel_t channel (&peer, nullptr, true);
  for (int number = 0; number < burst; ++number)
    {
      rmt_event_api_version request;
      request.request_number = number;
      request.peer_actor_id = 0;
      rmt_message_t message;
      ASSERT_TRUE (request.write (message).ok ());
      ASSERT_TRUE (channel.send (message, 0).ok ());
    }

  // Served only now, with the whole burst waiting in the socket.
  base_event_server serving;
  rmt_connection_t server {rmt_actor_type_t::DISPATCHER, std::make_unique<rmt_serving_event_separator_t> (), nullptr};
  server.attach_request_handler (&serving);
  auto counted = std::make_unique<counting_transport> ();
  counting_transport *counting = counted.get ();
  counted->attach_borrowed_socket (ends[1]);
  ASSERT_TRUE (server.start (std::move (counted)).ok ());

  for (int number = 0; number < burst; ++number)
    {
      xml_message_t answer;
      int32_t from = 0;
      ASSERT_TRUE (channel.receive (answer, from).ok ());
      EXPECT_EQ (answer.request_number, number);
    }
  EXPECT_EQ (counting->send_now_calls.load (), 2);
  // The peer's close ends the server's receiver at once.
  close (ends[0]);
  server.join_threads (true);
  close (ends[1]);
}

namespace
{

// A connection over one end of a socket pair, started without registering.
void start_over (rmt_connection_t &connection, int socket)
{
  auto transport = std::make_unique<tcp_transport_t> ();
  transport->attach_borrowed_socket (socket);
  ASSERT_TRUE (connection.start (std::move (transport)).ok ());
}

} // namespace

// A serving side whose waiting requests pass its bound reads nothing more:
// the requests stay in the transport, and none is lost; as its code takes
// them, the rest come in, in order.
TEST (rmt_connection_serving_bounds, the_receiver_reads_nothing_more_while_waiting_requests_pass_the_bound)
{
  prepare_library ();
  int sockets[2];
  ASSERT_EQ (socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  rmt_request_handler_t holding;
  holding.role_mask = ~rmt_role_bits_t (0);
  uint64_t request_bytes = 0;
  {
    rmt_event_orvn_version sample;
    sample.version = long_text (1000);
    ASSERT_TRUE (measure_frame_body_length (sample, request_bytes).ok ());
  }
  holding.max_waiting_request_bytes = 3 * request_bytes;
  rmt_connection_t server {rmt_actor_type_t::DISPATCHER, std::make_unique<rmt_serving_event_separator_t> (), nullptr};
  server.attach_request_handler (&holding);
  rmt_connection_t client {rmt_actor_type_t::EXTERNAL_CLIENT,
                           std::make_unique<rmt_external_client_event_separator_t> (), nullptr};
  ASSERT_NO_FATAL_FAILURE (start_over (server, sockets[0]));
  ASSERT_NO_FATAL_FAILURE (start_over (client, sockets[1]));

  constexpr int sent = 100;
  std::vector<rmt_request_handle_t> handles (sent);
  for (rmt_request_handle_t &handle : handles)
    {
      auto request = std::make_unique<rmt_event_orvn_version> ();
      request->version = long_text (1000);
      rmt_event_p event = std::move (request);
      rmt_actor_id_t peer = unknown_actor;
      ASSERT_TRUE (client.send_event (peer, event, &handle, false, -1).ok ());
    }
  const auto deadline = std::chrono::steady_clock::now () + std::chrono::milliseconds (long_wait_ms);
  while (holding.request_queue.bytes () <= 3 * request_bytes && std::chrono::steady_clock::now () < deadline)
    std::this_thread::sleep_for (std::chrono::milliseconds (10));
  ASSERT_GT (holding.request_queue.bytes (), 3 * request_bytes);
  std::this_thread::sleep_for (std::chrono::milliseconds (200));
  EXPECT_LE (holding.request_queue.size (), 4u);
  EXPECT_LE (holding.request_queue.bytes (), 4 * request_bytes);

  std::vector<int32_t> numbers;
  while (numbers.size () < size_t (sent))
    {
      rmt_event_p request = holding.request_queue.take (std::chrono::milliseconds (long_wait_ms));
      ASSERT_NE (request, nullptr) << numbers.size () << " taken";
      numbers.push_back (request->request_number);
      ASSERT_TRUE (holding.send_answer (std::move (request), rmt_error_t ()).ok ());
    }
  for (int i = 0; i < sent; ++i)
    {
      EXPECT_EQ (numbers[i], handles[i].request_number);
      EXPECT_TRUE (handles[i].wait (long_wait_ms).ok ());
    }
  client.join_threads (true);
  server.join_threads (true);
  close (sockets[0]);
  close (sockets[1]);
}
