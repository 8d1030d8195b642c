/*
 * Tests rmt_external_client_t against a scripted dispatcher_t over TCP and over the local socket.
 * It covers repeated connects, pending requests failing on disconnect, job-id checks, connect
 * failures with their timeouts, and library initialisation. Authentication is checked per
 * dispatcher API version, together with the environment variable that refuses clear-text
 * passwords. Leftover threads are detected by counting threads named "RMT Sender" and "RMT
 * Receiver" under /proc/self/task, so the checks rely on Linux's proc filesystem. The client logs
 * into capturing_reporter, whose text is then searched for leaked passwords.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "api/client/client_authentication.h"
#include "api/client/create_external_client.h"
#include "api/client/init_api_library.h"
#include "api/client/rmt_external_client.h"
#include "events/dispatcher_queue_events.h"
#include "foundation/crypted_password.h"
#include "foundation/reporter.h"
#include "protocol/events/base_events.h"
#include "protocol/transport/pipe_transport.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_event_group.h"
#include "protocol/socket_test_support.h"
#include "remote_dispatcher.h"

using namespace remote_dispatcher;

namespace
{

// Upper bound for polls and for futures, so a hang fails the test instead of blocking it.
constexpr auto watchdog = std::chrono::seconds (60);

// Keeps every line the client logs.
class capturing_reporter final : public simple_reporter
{
public:
  // Joins the lines with no separator; it is enough for substring searches.
  std::string all_text ()
  {
    std::lock_guard<std::mutex> hold (mutex);
    std::string text;
    for (const std::string &line : lines)
      text += line;
    return text;
  }

protected:
  // Client threads may log while the test reads all_text, so both sides hold the mutex.
  void write_message (const report_message_t &message) override
  {
    std::lock_guard<std::mutex> hold (mutex);
    lines.push_back (message.text);
  }

private:
  std::mutex mutex;
  std::vector<std::string> lines;
};

// Threads of this process with the given name.
int threads_named (const std::string &name)
{
  // Each entry under /proc/self/task is one thread of this process, and its comm file holds the
  // thread's name.
  int count = 0;
  for (const auto &task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
      std::ifstream comm (task.path () / "comm");
      std::string line;
      if (std::getline (comm, line) && line == name)
        ++count;
    }
  return count;
}

int connection_threads ()
{
  // Zero means both connection threads are gone.
  return threads_named ("RMT Sender") + threads_named ("RMT Receiver");
}

// Waits (bounded) until the condition holds.
template <class Condition>
bool eventually (Condition condition)
{
  const auto deadline = std::chrono::steady_clock::now () + watchdog;
  while (!condition ())
    {
      if (std::chrono::steady_clock::now () > deadline)
        return false;
      std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
  return true;
}

// Sets an environment variable while the object lives.
class scoped_environment
{
public:
  // Any earlier value is saved so the destructor can restore it; a null value unsets the variable
  // for the object's lifetime.
  scoped_environment (const char *name_, const char *value) : name (name_)
  {
    if (const char *saved = std::getenv (name))
      previous = saved;
    if (value)
      setenv (name, value, 1);
    else
      unsetenv (name);
  }
  // Not copyable, so the variable is restored exactly once.
  scoped_environment (const scoped_environment &) = delete;
  scoped_environment &operator= (const scoped_environment &) = delete;
  ~scoped_environment ()
  {
    // A variable that was unset before is unset again rather than left set to an empty text.
    if (previous)
      setenv (name, previous->c_str (), 1);
    else
      unsetenv (name);
  }

private:
  // Only the pointer is kept, so the caller's string must outlive the object.
  const char *name;
  std::optional<std::string> previous;
};

class external_client : public testing::Test
{
protected:
  void SetUp () override { init_api_library (); }

  capturing_reporter log;

  // Empty user and crypted text mean the client connects with no user. A local-socket dispatcher
  // needs the pipe transport factory, because without it the client would use its default
  // transport.
  std::unique_ptr<rmt_external_client_t> make_client (const dispatcher_t &dispatcher, const std::string &user = "",
                                                      const std::string &crypted = "")
  {
    auto client = std::make_unique<rmt_external_client_t> (
      rmt_actor_type_t::EXTERNAL_CLIENT, std::make_unique<rmt_external_client_event_separator_t> (), nullptr, &log);
    rmt_manager_config_t config = dispatcher.client_config ();
    config.set_user_and_crypted_password (user, crypted);
    client->set_config (config);
    if (dispatcher.kind () == transport_t::local_socket)
      client->set_create_transport_function (create_pipe_transport);
    return client;
  }
};

class external_client_over : public external_client, public testing::WithParamInterface<transport_t>
{
};

// With a handle the send uses no time limit; without one it waits for the answer, for at most
// 20000.
rmt_error_t send_to_dispatcher (rmt_external_client_t &client, rmt_event_p event, rmt_request_handle_t *handle)
{
  rmt_actor_id_t dispatcher = rmt_dispatcher_actor_id;
  return client.send_event (dispatcher, event, handle, true, handle ? -1 : 20000);
}

} // namespace

TEST_P (external_client_over, connects_disconnects_and_connects_again)
{
  script_t script;
  // The default-queue request is never answered, so it stays pending until the disconnect.
  script.never_answered = {RMT_EVENT_GET_DEFAULT_QUEUE};
  dispatcher_t dispatcher (GetParam (), script);
  auto client = make_client (dispatcher);

  for (int round = 1; round <= 2; ++round)
    {
      SCOPED_TRACE (round);
      ASSERT_TRUE (client->connect_to_dispatcher (nullptr).ok ());
      EXPECT_TRUE (client->is_connected ());
      // The dispatcher's records cover every round, so round n expects n registrations and,
      // further down, n departures and n default-queue requests.
      EXPECT_TRUE (eventually ([&] { return dispatcher.seen ().registered_actors ().size () == size_t (round); }));
      ASSERT_TRUE (send_to_dispatcher (*client, std::make_unique<rmt_event_orvn_version> (), nullptr).ok ());

      rmt_request_handle_t pending;
      ASSERT_TRUE (send_to_dispatcher (*client, std::make_unique<rmt_event_get_default_queue> (), &pending).ok ());
      EXPECT_TRUE (eventually ([&] {
        auto ids = dispatcher.seen ().received_ids ();
        return std::count (ids.begin (), ids.end (), RMT_EVENT_GET_DEFAULT_QUEUE) == round;
      }));

      client->disconnect ();
      EXPECT_FALSE (client->is_connected ());
      EXPECT_FALSE (client->is_registered ());
      // Checked without polling: disconnect must have ended both connection threads by the time it
      // returns.
      EXPECT_EQ (connection_threads (), 0);
      // The pending request must end with CONNECTION_LOST; the wait runs on another thread so a
      // request that never ends shows up as a timeout.
      auto waited = std::async (std::launch::async, [&] { return pending.wait (-1); });
      ASSERT_EQ (waited.wait_for (watchdog), std::future_status::ready);
      EXPECT_EQ (waited.get ().code, RMT_ERROR_CONNECTION_LOST);
      EXPECT_TRUE (eventually ([&] { return dispatcher.seen ().departed_actors ().size () == size_t (round); }));
      // After the disconnect a send is refused with DISPATCHER_IS_DOWN.
      EXPECT_EQ (send_to_dispatcher (*client, std::make_unique<rmt_event_orvn_version> (), nullptr).code,
                 RMT_ERROR_DISPATCHER_IS_DOWN);
    }
}

INSTANTIATE_TEST_SUITE_P (transports, external_client_over, testing::Values (transport_t::tcp, transport_t::local_socket),
                          [] (const testing::TestParamInfo<transport_t> &info) {
                            return info.param == transport_t::tcp ? std::string ("tcp") : std::string ("local_socket");
                          });

TEST_F (external_client, a_connect_forgets_the_local_dispatcher_and_main_window_of_an_earlier_one)
{
  dispatcher_t dispatcher (transport_t::tcp, script_t ());
  auto client = make_client (dispatcher);
  // Values an earlier connection could have left behind; connecting resets them to false and -1.
  client->is_local_dispatcher = true;
  client->main_window_actor_id = -4;
  ASSERT_TRUE (client->connect_to_dispatcher (nullptr).ok ());
  EXPECT_FALSE (client->is_local_dispatcher);
  EXPECT_EQ (client->main_window_actor_id, -1);
}

TEST_F (external_client, jobs_the_dispatcher_lists_pass_the_job_checks)
{
  script_t script;
  script.running_jobs = {4, 7};
  dispatcher_t dispatcher (transport_t::tcp, script);
  auto client = make_client (dispatcher);
  ASSERT_TRUE (client->connect_to_dispatcher (nullptr).ok ());
  // Jobs 4 and 7 are in the scripted list and pass the check with code 0; 5 is not, and the send
  // fails with TASK_NOT_STARTED.
  for (rmt_actor_id_t job : {4, 7, 5})
    {
      rmt_request_handle_t handle;
      rmt_event_p event = std::make_unique<rmt_event_orvn_version> ();
      rmt_actor_id_t peer = job;
      rmt_error_t sent = client->send_event (peer, event, &handle, true, -1);
      EXPECT_EQ (sent.code, job == 5 ? RMT_ERROR_TASK_NOT_STARTED : 0) << job;
    }
  client->disconnect ();
}

TEST_F (external_client, a_closed_port_fails_with_10_and_leaves_no_thread)
{
  int32_t closed_port = 0;
  {
    // The port is bound and released when this block ends, so nothing listens on it when the
    // client connects.
    socket_test::loopback_port bound (false);
    closed_port = bound.port;
  }
  auto client = create_external_client ();
  rmt_manager_config_t config;
  config.host = "127.0.0.1";
  config.port = closed_port;
  client->set_config (config);
  EXPECT_EQ (client->connect_to_dispatcher (nullptr).code, RMT_ERROR_COULD_NOT_CONNECT);
  EXPECT_FALSE (client->is_connected ());
  EXPECT_EQ (connection_threads (), 0);
}

TEST_F (external_client, an_unanswered_job_list_times_out_and_leaves_no_thread)
{
  script_t script;
  script.never_answered = {RMT_EVENT_GET_CALC_JOBS};
  dispatcher_t dispatcher (transport_t::tcp, script);
  auto client = make_client (dispatcher);
  rmt_external_client_timeouts_t timeouts;
  // The job list is never answered, so the connect waits 200 for it and then fails with
  // WAIT_TIMEOUT, ending its threads and leaving the dispatcher's roll.
  timeouts.calc_jobs_ms = 200;
  client->set_timeouts (timeouts);
  EXPECT_EQ (client->connect_to_dispatcher (nullptr).code, RMT_ERROR_WAIT_TIMEOUT);
  EXPECT_FALSE (client->is_connected ());
  EXPECT_EQ (connection_threads (), 0);
  EXPECT_TRUE (eventually ([&] { return dispatcher.seen ().departed_actors ().size () == 1; }));
}

TEST_F (external_client, destroying_a_connected_client_ends_its_threads)
{
  dispatcher_t dispatcher (transport_t::tcp, script_t ());
  auto client = make_client (dispatcher);
  ASSERT_TRUE (client->connect_to_dispatcher (nullptr).ok ());
  // Destroying the client without a disconnect must end its threads by the time reset returns.
  client.reset ();
  EXPECT_EQ (connection_threads (), 0);
  EXPECT_TRUE (eventually ([&] { return dispatcher.seen ().departed_actors ().size () == 1; }));
}

TEST_F (external_client, disconnect_without_a_connect_does_nothing)
{
  auto client = create_external_client ();
  client->disconnect ();
  EXPECT_FALSE (client->is_connected ());
}

TEST (init_api_library, a_second_call_keeps_the_registry)
{
  init_api_library ();
  const size_t groups = rmt_event_groups ().size ();
  // Initialisation registers the event groups; a second call adds none.
  EXPECT_GE (groups, 4u);
  init_api_library ();
  EXPECT_EQ (rmt_event_groups ().size (), groups);
}

TEST (init_api_library, exchanges_before_it_fail_with_61)
{
  // The threadsafe style runs the child as a fresh run of the test binary, so no earlier test has
  // initialised the library in it.
  GTEST_FLAG_SET (death_test_style, "threadsafe");
  // A fresh process, where nothing has initialised the library yet.
  EXPECT_EXIT (
    {
      socket_test::loopback_port listening;
      auto client = create_external_client ();
      rmt_manager_config_t config;
      config.host = "127.0.0.1";
      config.port = listening.port;
      client->set_config (config);
      rmt_error_t result = client->connect_to_dispatcher (nullptr);
      std::exit (result.code == RMT_ERROR_NOT_INITED && !client->is_connected () ? 0 : 1);
    },
    testing::ExitedWithCode (0), "");
}

namespace
{

const std::string password = "Sw0rdfish-9";
const std::string other_password = "not-the-password";

// undecryptable stands for a crypted text that encrypt_password_worker did not produce; none means
// no user at all.
enum class secret_kind
{
  none,
  right,
  wrong,
  undecryptable,
};

// One connect attempt: the dispatcher's API version, whether it predates registration, the secret
// the client holds, and whether clear-text passwords are refused.
struct authentication_case
{
  const char *name;
  Orvapi_version_t version;
  bool predates_registration;
  secret_kind secret;
  bool refuse_clear_text;
  int expected_code;
  // The authentication the dispatcher received: -1 none, 63 or 64.
  int32_t sent_id;
};

// Registering dispatchers at 0.6 and above receive event 64 with the crypted text as given, so the
// refusal changes nothing for them. Dispatchers at 0.5 that predate registration receive event 63
// with the clear password. There the client fails before sending when the text cannot be decrypted
// or clear text is refused. A 0.5 dispatcher that still registers fails before any authentication
// is sent.
const authentication_case authentication_cases[] = {
  {"current, no user", {0, 9}, false, secret_kind::none, false, 0, -1},
  {"current, right password", {0, 9}, false, secret_kind::right, false, 0, 64},
  {"current, wrong password", {0, 9}, false, secret_kind::wrong, false, RMT_ERROR_AUTHENTICATION_FAILED, 64},
  {"current, undecryptable text", {0, 9}, false, secret_kind::undecryptable, false,
   RMT_ERROR_AUTHENTICATION_FAILED, 64},
  {"0.6, right password", {0, 6}, false, secret_kind::right, false, 0, 64},
  {"0.6, clear texts refused", {0, 6}, false, secret_kind::right, true, 0, 64},
  {"0.5, no user", {0, 5}, true, secret_kind::none, false, 0, -1},
  {"0.5, right password", {0, 5}, true, secret_kind::right, false, 0, 63},
  {"0.5, wrong password", {0, 5}, true, secret_kind::wrong, false, RMT_ERROR_AUTHENTICATION_FAILED, 63},
  {"0.5, undecryptable text", {0, 5}, true, secret_kind::undecryptable, false,
   RMT_ERROR_FAILED_TO_DECRYPT_PASSWORD, -1},
  {"0.5, clear texts refused", {0, 5}, true, secret_kind::right, true, RMT_ERROR_AUTHENTICATION_FAILED, -1},
  {"0.5 claimed by a registering dispatcher", {0, 5}, false, secret_kind::right, false,
   RMT_ERROR_AUTHENTICATION_FAILED, -1},
};

// none yields an empty text, which is what the client is given when there is no user.
std::string crypted_text_of (secret_kind kind)
{
  std::string crypted;
  switch (kind)
    {
    case secret_kind::none:
      break;
    case secret_kind::right:
      encrypt_password_worker (password, crypted);
      break;
    case secret_kind::wrong:
      encrypt_password_worker (other_password, crypted);
      break;
    case secret_kind::undecryptable:
      crypted = "JHVuZGVjcnlwdGFibGUk";
      break;
    }
  return crypted;
}

std::string file_text (const std::string &path)
{
  std::ifstream file (path, std::ios::binary);
  return std::string (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char> ());
}

} // namespace

TEST_F (external_client, authenticates_by_the_dispatchers_version)
{
  // Each case gets its own script, dispatcher and client, so cases cannot affect each other.
  for (const authentication_case &c : authentication_cases)
    {
      SCOPED_TRACE (c.name);
      script_t script;
      script.api_version = c.version;
      script.predates_registration = c.predates_registration;
      script.users["alice"] = password;
      const std::string crypted = crypted_text_of (c.secret);
      const std::string user = c.secret == secret_kind::none ? "" : "alice";
      // Set for this case only and restored at the end of the iteration.
      scoped_environment refusal (refuse_clear_text_password_variable, c.refuse_clear_text ? "YES" : nullptr);
      std::string dispatcher_log;
      {
        dispatcher_t dispatcher (transport_t::tcp, script);
        auto client = make_client (dispatcher, user, crypted);
        rmt_error_t result = client->connect_to_dispatcher (nullptr);
        EXPECT_EQ (result.code, c.expected_code) << result.description ();
        const std::string text = result.description ();
        // The error's description must contain neither the password nor the crypted text.
        EXPECT_EQ (text.find (password), std::string::npos);
        if (!crypted.empty ())
          {
            EXPECT_EQ (text.find (crypted), std::string::npos);
          }

        std::vector<authentication_t> sent = dispatcher.seen ().authentications ();
        EXPECT_EQ (sent.size (), c.sent_id < 0 ? 0u : 1u);
        if (c.sent_id >= 0 && sent.size () == 1)
          {
            EXPECT_EQ (sent[0].event_id, c.sent_id);
            EXPECT_EQ (sent[0].user_name, "alice");
            // Event 64 carries the crypted text unchanged; event 63 carries the clear password the
            // client decrypted, which is the other password when the secret is wrong.
            const std::string expected_secret = c.sent_id == 64 ? crypted
                                                : c.secret == secret_kind::right ? password
                                                                                 : other_password;
            EXPECT_EQ (sent[0].secret, expected_secret);
          }
        EXPECT_EQ (client->is_connected (), c.expected_code == 0);
        if (c.expected_code != 0)
          {
            // A failed connect must leave no connection thread behind.
            EXPECT_EQ (connection_threads (), 0);
          }
        client.reset ();
        // Read while the dispatcher still exists and after the client is gone.
        dispatcher_log = file_text (dispatcher.log_path);
      }
      const std::string client_log = log.all_text ();
      // An empty crypted text is skipped, because find of an empty string always succeeds.
      for (const std::string *secret : {&password, &other_password, &crypted})
        if (!secret->empty ())
          {
            EXPECT_EQ (client_log.find (*secret), std::string::npos);
            EXPECT_EQ (dispatcher_log.find (*secret), std::string::npos);
          }
    }
}

// ORVAPI_REFUSE_CLEAR_TEXT_PASSWORD, read at each connect, towards a
// dispatcher that asks for a clear password: the spellings of yes refuse,
// those of no allow, and any other value refuses, its text saying what it
// read.
struct refusal_case
{
  // Null: unset.
  const char *value;
  // Whether the connect fails with AUTHENTICATION_FAILED and sends no authentication.
  bool refused;
  // The text adds that the value was taken as yes.
  bool taken_as_yes;
};

// Unset and empty allow clear text, as the spellings of no do; only values that are neither yes
// nor no carry taken_as_yes.
const refusal_case refusal_cases[] = {
  {nullptr, false, false}, {"", false, false},    {"yes", true, false},  {"TRUE", true, false},
  {"1", true, false},      {"On", true, false},   {"no", false, false},  {"False", false, false},
  {"0", false, false},     {"OFF", false, false}, {"maybe", true, true}, {"yes please", true, true},
  {"2", true, true},
};

TEST_F (external_client, the_clear_text_refusal_takes_the_spellings_of_yes_and_no_and_refuses_on_anything_else)
{
  for (const refusal_case &c : refusal_cases)
    {
      SCOPED_TRACE (c.value ? std::string ("'") + c.value + "'" : "unset");
      script_t script;
      // A 0.5 dispatcher that predates registration asks for the clear password, so the variable
      // decides the outcome.
      script.api_version = {0, 5};
      script.predates_registration = true;
      script.users["alice"] = password;
      scoped_environment refusal (refuse_clear_text_password_variable, c.value);
      dispatcher_t dispatcher (transport_t::tcp, script);
      auto client = make_client (dispatcher, "alice", crypted_text_of (secret_kind::right));
      rmt_error_t result = client->connect_to_dispatcher (nullptr);
      EXPECT_EQ (result.code, c.refused ? RMT_ERROR_AUTHENTICATION_FAILED : 0) << result.description ();
      EXPECT_EQ (dispatcher.seen ().authentications ().size (), c.refused ? 0u : 1u);
      if (c.refused)
        {
          // Every refused case in the table has a value, so c.value is not null here.
          const std::string told = std::string ("ORVAPI_REFUSE_CLEAR_TEXT_PASSWORD='") + c.value + "'";
          EXPECT_NE (std::string (result.description ()).find (told), std::string::npos) << result.description ();
          EXPECT_EQ (std::string (result.description ()).find ("neither yes nor no, taken as yes") != std::string::npos,
                     c.taken_as_yes)
            << result.description ();
        }
    }
}
