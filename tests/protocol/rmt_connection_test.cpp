/*
 * Tests rmt_connection_t from the client side against a scripted_peer that plays the dispatcher's
 * part over a loopback port: registration and its fallback to older exchanges, the checks
 * send_event makes before queueing, time-outs, request numbering, a lost peer, write failures,
 * undecodable requests and the reporter's log. Each test builds its client through make_client,
 * then connects through connect_with, which runs the peer's script on a second thread while the
 * client's connect blocks on the main thread. The last test checks rmt_take_request_number alone
 * against an rmt_answer_handler_t.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <future>
#include <thread>

#include "connection_test_support.h"
#include "foundation/build_info.h"
#include "probe_event.h"
#include "protocol/connection/protocol_versions.h"
#include "protocol/connection/rmt_connection.h"

using connection_test::scripted_peer;

namespace
{

// Bound for waits expected to succeed; it only ends a hang, it does not pace the tests.
constexpr int32_t long_wait_ms = 20000;

class rmt_connection : public testing::Test
{
protected:
  // Without this a send fails with RMT_ERROR_NOT_INITED, as the initialisation test below checks
  // in a fresh process.
  void SetUp () override { connection_test::prepare_library (); }

  // Declared before client on purpose: members are initialised in declaration order, and
  // make_client reads peer.port ().
  scripted_peer peer;
  std::unique_ptr<rmt_connection_t> client = make_client (rmt_actor_type_t::EXTERNAL_CLIENT);

  // Tests replace `client` with one of another actor type or with a capturing reporter; the
  // reporter may be null.
  std::unique_ptr<rmt_connection_t> make_client (rmt_actor_type_t type, reporter_t *reporter = nullptr)
  {
    auto connection = std::make_unique<rmt_connection_t> (
      type, std::make_unique<rmt_external_client_event_separator_t> (), reporter);
    rmt_manager_config_t config;
    config.host = "127.0.0.1";
    config.port = peer.port ();
    connection->set_config (config);
    return connection;
  }

  // Connects while the peer accepts and plays its script on another thread.
  // A connect that does not end in time (a script that failed before it
  // answered the registration) is cut off and fails the test.
  rmt_error_t connect_with (const std::function<void (scripted_peer &)> &script, int32_t external_job_id = -1)
  {
    connection_test::deadline_guard guard (connection_test::set_up_limit_ms, [this] { peer.cut_off (); });
    // The script is captured by reference, which holds because the thread is joined before this
    // function returns; if the accept fails the script does not run and the connect fails on its
    // own.
    std::thread playing ([this, &script] {
      if (peer.accept ())
        script (peer);
    });
    // Blocks until the registration exchange, or its fallback, has ended.
    rmt_error_t result = client->connect (external_job_id, nullptr);
    playing.join ();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_FALSE (guard.fired ()) << "the connect did not end within " << connection_test::set_up_limit_ms << " ms";
    return result;
  }

  // A connect that the peer answers with a registration.
  void connect_registered ()
  {
    ASSERT_TRUE (connect_with ([] (scripted_peer &p) {
                   auto registration = p.receive_as<rmt_event_register_actor> ();
                   ASSERT_NE (registration, nullptr);
                   // Echoes the registration back unchanged, so the dispatcher's version fields
                   // keep whatever defaults the event has.
                   p.send_back (registration);
                 }).ok ());
  }

  // Sends a version request to `to` with a handle.
  rmt_error_t send_with_handle (rmt_actor_id_t to, rmt_request_handle_t &handle, Orvapi_version_t *out = nullptr)
  {
    // Null by default: the answer's version is then written nowhere.
    auto request = std::make_unique<rmt_event_api_version> ();
    request->version_out = out;
    rmt_event_p event = std::move (request);
    // With a handle the call returns once the request is queued, and the answer is waited on
    // through the handle, as the job tests do.
    return client->send_event (to, event, &handle, true, -1);
  }
};

} // namespace

TEST_F (rmt_connection, registers_with_its_type_and_versions_and_learns_the_dispatchers)
{
  rmt_error_t result = connect_with ([] (scripted_peer &p) {
    auto registration = p.receive_as<rmt_event_register_actor> ();
    ASSERT_NE (registration, nullptr);
    // The registration is the first request of a fresh connection, so it takes number 0 and goes
    // to actor 0.
    EXPECT_EQ (registration->request_number, 0);
    EXPECT_EQ (registration->peer_actor_id, 0);
    EXPECT_EQ (registration->actor_type, rmt_actor_type_t::EXTERNAL_CLIENT);
    EXPECT_EQ (registration->self_api_version, Orvapi_version_t (0, 9));
    EXPECT_EQ (registration->self_orvn_version, get_build_version (false));
    EXPECT_EQ (registration->required_dispatcher_api_version, Orvapi_version_t (0, 3));
    EXPECT_EQ (registration->external_job_id, -1);
    registration->dispatcher_api_version = Orvapi_version_t (0, 8);
    registration->dispatcher_orvn_version = "4.3.0";
    p.send_back (registration);
  });
  ASSERT_TRUE (result.ok ()) << result.description ();
  EXPECT_TRUE (client->is_registered ());
  EXPECT_TRUE (client->is_connected ());
  ASSERT_NE (client->get_dispatcher_version (), nullptr);
  EXPECT_EQ (*client->get_dispatcher_version (), Orvapi_version_t (0, 8));
  EXPECT_EQ (client->get_dispatcher_version_text (), "4.3.0");
}

// A registration refused with RMT_ERROR_UNSUPPORTED_EVENT or RMT_ERROR_CREATE_EVENT sends the
// listed actor types to the older exchanges. For example "a dispatcher without a version text":
// the check answers 1, the version request answers 0.5, the text request fails, and the connect
// still succeeds with the text "<4.1.3".
TEST_F (rmt_connection, falls_back_to_the_older_exchanges)
{
  struct case_t
  {
    const char *name;
    rmt_actor_type_t type;
    int registration_error;
    // The older exchanges: the check's result, then failures of the version
    // and version-text requests (0: answered).
    int check_result;
    int version_error;
    int text_error;
    int expected;
    Orvapi_version_t version;
    const char *text;
  };
  // Marks cases in which no dispatcher version is checked.
  const Orvapi_version_t none (0, 0);
  const case_t cases[] = {
    {"a client through all three", rmt_actor_type_t::CLIENT, RMT_ERROR_UNSUPPORTED_EVENT, 1, 0, 0, 0, {0, 5}, "4.0.9"},
    {"a dispatcher without a version text", rmt_actor_type_t::EXTERNAL_CLIENT, RMT_ERROR_CREATE_EVENT, 1, 0,
     RMT_ERROR_UNSUPPORTED_EVENT, 0, {0, 5}, "<4.1.3"},
    {"a refused version", rmt_actor_type_t::EXTERNAL_CLIENT, RMT_ERROR_UNSUPPORTED_EVENT, 0, 0, 0,
     RMT_ERROR_WRONG_API_VERSION, none, ""},
    {"a failed version request", rmt_actor_type_t::EXTERNAL_CLIENT, RMT_ERROR_UNSUPPORTED_EVENT, 1,
     RMT_ERROR_TASK_ENDED, 0, RMT_ERROR_TASK_ENDED, none, ""},
    {"a failed version-text request", rmt_actor_type_t::EXTERNAL_CLIENT, RMT_ERROR_UNSUPPORTED_EVENT, 1, 0,
     RMT_ERROR_TASK_ENDED, RMT_ERROR_TASK_ENDED, {0, 5}, ""},
    {"a job registers by its job id", rmt_actor_type_t::JOB, RMT_ERROR_CREATE_EVENT, -1, 0, 0, 0, {0, 6}, "<4.2.1"},
    {"another actor type keeps the error", rmt_actor_type_t::DISPATCHER, RMT_ERROR_UNSUPPORTED_EVENT, -1, 0, 0,
     RMT_ERROR_UNSUPPORTED_EVENT, none, ""},
    {"another error is kept", rmt_actor_type_t::EXTERNAL_CLIENT, RMT_ERROR_SHOULD_NOT_BE_CALLED, -1, 0, 0,
     RMT_ERROR_SHOULD_NOT_BE_CALLED, none, ""},
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.name);
      // A fresh client per case, connected with external job id 12, so every registration must
      // carry 12.
      client = make_client (c.type);
      rmt_error_t result = connect_with (
        [&c] (scripted_peer &p) {
          auto registration = p.receive_as<rmt_event_register_actor> ();
          ASSERT_NE (registration, nullptr);
          EXPECT_EQ (registration->external_job_id, 12);
          p.send_error (*registration, c.registration_error);
          // A job sends its id and goes on without waiting for an answer, so its connect succeeds
          // although the script never answers.
          if (c.type == rmt_actor_type_t::JOB)
            {
              auto set_job_id = p.receive_as<rmt_event_set_job_id> ();
              ASSERT_NE (set_job_id, nullptr);
              EXPECT_EQ (set_job_id->cur_job_id, 12);
              return; // never answered
            }
          // A negative check_result marks cases where the client must give up after the refused
          // registration, so the script sends nothing more.
          if (c.check_result < 0)
            return;
          auto check = p.receive_as<rmt_event_check_api_version> ();
          ASSERT_NE (check, nullptr);
          EXPECT_EQ (check->min_api_version, Orvapi_version_t (0, 3));
          EXPECT_EQ (check->cur_api_version, Orvapi_version_t (0, 9));
          check->result = c.check_result;
          p.send (*check);
          // Any result but 1 ends the exchange, and the connect fails with
          // RMT_ERROR_WRONG_API_VERSION.
          if (c.check_result != 1)
            return;
          auto version = p.receive_as<rmt_event_api_version> ();
          ASSERT_NE (version, nullptr);
          if (c.version_error)
            return p.send_error (*version, c.version_error);
          version->version = Orvapi_version_t (0, 5);
          p.send (*version);
          auto text = p.receive_as<rmt_event_orvn_version> ();
          ASSERT_NE (text, nullptr);
          if (c.text_error)
            return p.send_error (*text, c.text_error);
          text->version = "4.0.9";
          p.send (*text);
        },
        12);
      EXPECT_EQ (result.code, c.expected);
      // Registered exactly when the connect succeeded, whichever path it took.
      EXPECT_EQ (client->is_registered (), c.expected == 0);
      // Whatever happened, the threads run until the owner joins them.
      EXPECT_TRUE (client->is_connected ());
      // Also checked when a later step failed after a version was learned, e.g. a failed text
      // request still leaves 0.5 recorded.
      if (c.expected == 0 || c.version.major_version () != 0 || c.version.minor_version () != 0)
        {
          ASSERT_NE (client->get_dispatcher_version (), nullptr);
          EXPECT_EQ (*client->get_dispatcher_version (), c.version);
        }
      EXPECT_EQ (client->get_dispatcher_version_text (), c.text);
      // Joined and closed before the next case, so the peer can accept a new connection.
      client->join_threads (true);
      peer.close ();
    }
}

TEST_F (rmt_connection, send_event_checks_before_it_queues)
{
  rmt_event_p event = std::make_unique<rmt_event_api_version> ();
  rmt_actor_id_t peer_id = 0;
  // Refused before connecting, and even so the call sets the id to -1 and takes the event.
  EXPECT_EQ (client->send_event (peer_id, event, nullptr, false, -1).code, RMT_ERROR_DISPATCHER_IS_DOWN);
  EXPECT_EQ (peer_id, -1);
  EXPECT_EQ (event, nullptr);

  // Registration refused: connected, not registered.
  ASSERT_EQ (connect_with ([] (scripted_peer &p) {
               auto registration = p.receive_as<rmt_event_register_actor> ();
               ASSERT_NE (registration, nullptr);
               p.send_error (*registration, RMT_ERROR_SHOULD_NOT_BE_CALLED);
             }).code,
             RMT_ERROR_SHOULD_NOT_BE_CALLED);
  // With the flag set a send is refused while unregistered; without it the request still goes out,
  // and the peer receives it.
  rmt_request_handle_t handle;
  event = std::make_unique<rmt_event_api_version> ();
  peer_id = 0;
  EXPECT_EQ (client->send_event (peer_id, event, &handle, true, -1).code, RMT_ERROR_DISPATCHER_IS_DOWN);
  event = std::make_unique<rmt_event_api_version> ();
  peer_id = 0;
  EXPECT_TRUE (client->send_event (peer_id, event, &handle, false, -1).ok ());
  auto unregistered = peer.receive_as<rmt_event_api_version> ();
  ASSERT_NE (unregistered, nullptr);
  // The peer never answers, so the handle is released rather than waited on.
  handle.release ();
  client->join_threads (true);
  peer.close ();

  // Jobs: the dispatcher reports job 7 started and then ended.
  connect_registered ();
  peer.send (*connection_test::job_notification (7, RMT_NOTIFICATION_TASK_STARTED));
  ASSERT_TRUE (client->get_job_tracker ().wait_job_started (7, client->get_job_tracker ().mark ()).ok ());
  rmt_request_handle_t to_running;
  EXPECT_TRUE (send_with_handle (7, to_running).ok ());
  peer.send (*connection_test::job_notification (7, RMT_NOTIFICATION_TASK_ENDED));
  ASSERT_TRUE (client->get_job_tracker ().wait_job_ended (7, client->get_job_tracker ().mark ()).ok ());
  // A request already waiting on job 7 fails once the job's end is reported.
  EXPECT_EQ (to_running.wait (long_wait_ms).code, RMT_ERROR_TASK_ENDED);

  struct case_t
  {
    rmt_actor_id_t to;
    int expected;
  };
  // 7 has ended, 8 and -2 were never reported started, while 0, -3 and -4 pass the job checks.
  for (case_t c : {case_t {7, RMT_ERROR_TASK_ENDED}, case_t {8, RMT_ERROR_TASK_NOT_STARTED},
                   case_t {-2, RMT_ERROR_TASK_NOT_STARTED}, case_t {0, 0}, case_t {-3, 0}, case_t {-4, 0}})
    {
      rmt_request_handle_t sent;
      EXPECT_EQ (send_with_handle (c.to, sent).code, c.expected) << c.to;
      sent.release ();
    }
}

TEST_F (rmt_connection, a_main_window_skips_the_job_checks)
{
  client = make_client (rmt_actor_type_t::MAIN_WINDOW);
  connect_registered ();
  rmt_request_handle_t handle;
  // Job 8 was never started, yet the request goes out with its actor id intact.
  EXPECT_TRUE (send_with_handle (8, handle).ok ());
  auto request = peer.receive_as<rmt_event_api_version> ();
  ASSERT_NE (request, nullptr);
  EXPECT_EQ (request->peer_actor_id, 8);
}

TEST (rmt_connection_initialisation, sends_fail_before_the_network_start)
{
  // The threadsafe style re-runs the test binary for the child, so the child really starts with
  // nothing initialised.
  GTEST_FLAG_SET (death_test_style, "threadsafe");
  // A fresh process, where nothing has initialised the library yet.
  EXPECT_EXIT (
    {
      rmt_connection_t connection (rmt_actor_type_t::EXTERNAL_CLIENT,
                                   std::make_unique<rmt_external_client_event_separator_t> (), nullptr);
      rmt_event_p event = std::make_unique<rmt_event_api_version> ();
      rmt_actor_id_t peer = 0;
      rmt_error_t result = connection.send_event (peer, event, nullptr, false, -1);
      std::exit (result.code == RMT_ERROR_NOT_INITED && peer == -1 && !event ? 0 : 1);
    },
    testing::ExitedWithCode (0), "");
}

TEST_F (rmt_connection, a_blocking_send_times_out_and_its_late_answer_is_dropped)
{
  connect_registered ();
  std::promise<void> timed_out;
  // The peer answers the first request only after the client has given up on it, so that answer
  // always arrives late.
  auto playing = std::async (std::launch::async, [this, gave_up = timed_out.get_future ()] () mutable {
    auto first = peer.receive_as<rmt_event_api_version> ();
    ASSERT_NE (first, nullptr);
    gave_up.wait ();
    first->version = Orvapi_version_t (0, 7);
    peer.send (*first);
    auto second = peer.receive_as<rmt_event_api_version> ();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->request_number, first->request_number + 1);
    second->version = Orvapi_version_t (0, 8);
    peer.send (*second);
  });

  Orvapi_version_t first_out (0, 0), second_out (0, 0);
  auto request = std::make_unique<rmt_event_api_version> ();
  request->version_out = &first_out;
  rmt_event_p event = std::move (request);
  rmt_actor_id_t to = 0;
  // Registration used number 0, so this request is number 1 and the next is 2, as the peer checks.
  EXPECT_EQ (client->send_event (to, event, nullptr, true, 50).code, RMT_ERROR_WAIT_TIMEOUT);
  timed_out.set_value ();

  request = std::make_unique<rmt_event_api_version> ();
  request->version_out = &second_out;
  event = std::move (request);
  to = 0;
  EXPECT_TRUE (client->send_event (to, event, nullptr, true, long_wait_ms).ok ());
  playing.get ();
  EXPECT_EQ (second_out, Orvapi_version_t (0, 8));
  // The late answer came before the second and was dropped unapplied.
  EXPECT_EQ (first_out, Orvapi_version_t (0, 0));
  // The timed-out number is free again once its late answer has come.
  EXPECT_FALSE (client->get_answer_handler ().is_number_in_use (1));
}

// The counter survives join_threads and a new connect: registration 0, sends 1 and 2, then the
// second registration takes 3.
TEST_F (rmt_connection, request_numbers_count_on_across_connects)
{
  connect_registered ();
  for (int32_t expected : {1, 2})
    {
      rmt_request_handle_t handle;
      ASSERT_TRUE (send_with_handle (0, handle).ok ());
      EXPECT_EQ (handle.request_number, expected);
      handle.release ();
    }
  client->join_threads (true);
  peer.close ();
  ASSERT_TRUE (connect_with ([] (scripted_peer &p) {
                 auto registration = p.receive_as<rmt_event_register_actor> ();
                 ASSERT_NE (registration, nullptr);
                 EXPECT_EQ (registration->request_number, 3);
                 p.send_back (registration);
               }).ok ());
}

TEST_F (rmt_connection, a_lost_peer_fails_the_waiting_request_and_later_sends)
{
  connect_registered ();
  auto closing = std::async (std::launch::async, [this] {
    auto request = peer.receive_as<rmt_event_api_version> ();
    EXPECT_NE (request, nullptr);
    peer.close ();
  });
  rmt_event_p event = std::make_unique<rmt_event_api_version> ();
  rmt_actor_id_t to = 0;
  // The peer closes after reading the request, so the blocking wait ends with the lost connection
  // rather than hanging.
  EXPECT_EQ (client->send_event (to, event, nullptr, true, -1).code, RMT_ERROR_CONNECTION_LOST);
  closing.get ();
  EXPECT_FALSE (client->is_connected ());
  event = std::make_unique<rmt_event_api_version> ();
  to = 0;
  // Once the connection is lost, later sends are refused before anything is queued.
  EXPECT_EQ (client->send_event (to, event, nullptr, false, -1).code, RMT_ERROR_DISPATCHER_IS_DOWN);
}

TEST_F (rmt_connection, a_request_that_cannot_be_written_fails_alone)
{
  connect_registered ();
  // The job list and the authentications too: their callers learn the
  // failure at once rather than at the end of their time-outs.
  rmt_event_p event;
  rmt_actor_id_t to = 0;
  for (int32_t id : {RMT_EVENT_API_VERSION, RMT_EVENT_GET_CALC_JOBS, RMT_EVENT_AUTHENTICATE,
                     RMT_EVENT_AUTHENTICATE_BY_CRYPTED_PASSWORD})
    {
      auto broken = std::make_unique<probe_event> (id);
      broken->write_failure = RMT_ERROR_BUFFER_WRONG_ENUM;
      event = std::move (broken);
      to = 0;
      // Each returns the event's own write error, and the connection goes on, as the answered
      // request below shows.
      EXPECT_EQ (client->send_event (to, event, nullptr, true, long_wait_ms).code, RMT_ERROR_BUFFER_WRONG_ENUM) << id;
    }

  auto answering = std::async (std::launch::async, [this] {
    auto request = peer.receive_as<rmt_event_api_version> ();
    ASSERT_NE (request, nullptr);
    request->version = Orvapi_version_t (1, 2);
    peer.send (*request);
  });
  Orvapi_version_t out;
  auto request = std::make_unique<rmt_event_api_version> ();
  request->version_out = &out;
  event = std::move (request);
  to = 0;
  EXPECT_TRUE (client->send_event (to, event, nullptr, true, long_wait_ms).ok ());
  answering.get ();
  EXPECT_EQ (out, Orvapi_version_t (1, 2));
}

TEST_F (rmt_connection, an_undecodable_request_is_refused_with_29_when_it_can_be_answered)
{
  connect_registered ();
  // Id 3 has a name but no class.
  for (int32_t number : {-1, 4})
    peer.send (*make_probe (3, number, -5));
  auto refusal = peer.receive_as<rmt_event_error> ();
  ASSERT_NE (refusal, nullptr);
  EXPECT_EQ (refusal->error.code, RMT_ERROR_UNSUPPORTED_EVENT);
  // The refusal keeps the request's number and actor id so that the sender can match it.
  EXPECT_EQ (refusal->request_number, 4);
  EXPECT_EQ (refusal->peer_actor_id, -5);
}

TEST_F (rmt_connection, logs_what_the_threads_could_not_do)
{
  connection_test::capturing_reporter log;
  client = make_client (rmt_actor_type_t::EXTERNAL_CLIENT, &log);
  connect_registered ();
  auto broken = std::make_unique<probe_event> (RMT_EVENT_API_VERSION);
  broken->write_failure = RMT_ERROR_BUFFER_WRONG_ENUM;
  rmt_event_p event = std::move (broken);
  rmt_actor_id_t to = 0;
  rmt_request_handle_t pending;
  EXPECT_EQ (client->send_event (to, event, nullptr, true, long_wait_ms).code, RMT_ERROR_BUFFER_WRONG_ENUM);
  EXPECT_TRUE (send_with_handle (0, pending).ok ());
  ASSERT_NE (peer.receive_as<rmt_event_api_version> (), nullptr);

  // A frame whose trailer is wrong, though its message unpacks.
  rmt_message_t message;
  ASSERT_TRUE (connection_test::job_notification (7, RMT_NOTIFICATION_TASK_STARTED)->write (message).ok ());
  packed_buffer body;
  ASSERT_TRUE (message.pack (body).ok ());
  // An extra word after the packed message, counted in the frame's length word below.
  body.append_int32 (0);
  packed_buffer frame;
  // The fourth word is the body's length, including the extra word.
  for (int32_t word : {int32_t (0xBEDA6666u), 7, -1, int32_t (body.size), int32_t (0xABED9876u)})
    frame.append_int32 (word);
  frame.append_bytes (body.storage, body.size);
  peer.send_raw (std::vector<unsigned char> (frame.storage, frame.storage + frame.size));

  // The corrupted frame ends the receiver, which fails the request still waiting.
  EXPECT_EQ (pending.wait (long_wait_ms).code, RMT_ERROR_CONNECTION_LOST);
  // Joined before reading the log, so every thread's lines are in.
  client->join_threads (true);
  const std::vector<std::string> expected = {
    std::string ("data_sender error: ") + rmt_error_t (RMT_ERROR_BUFFER_WRONG_ENUM).description () + "\n",
    std::string ("data_receiver error: ") + rmt_error_t (RMT_ERROR_MESSAGE_CORRUPTED).description () + "\n",
    "data_receiver: transport is not connected, exiting\n",
  };
  EXPECT_EQ (log.taken (), expected);
}

TEST (rmt_take_request_number, wraps_to_zero_and_skips_numbers_in_use)
{
  constexpr int32_t last = std::numeric_limits<int32_t>::max ();
  rmt_answer_handler_t handler;
  handler.register_pending (make_probe (12, last, 0));
  handler.register_pending (make_probe (12, 0, 0));
  handler.handle (make_probe (12, 0, 0));
  handler.register_pending (make_probe (12, 2, 0));
  handler.release (2, true);
  // Passed by reference: each call advances the counter, so the three calls return different
  // numbers.
  int32_t counter = last - 1;
  std::vector<int32_t> taken;
  for (int i = 0; i < 3; ++i)
    taken.push_back (rmt_take_request_number (counter, handler));
  // From one below the maximum the first call yields last-1; the numbers near the top and the wrap
  // are passed over, giving 1; and 2 is passed over for 3.
  EXPECT_EQ (taken, (std::vector<int32_t> {last - 1, 1, 3}));
}
