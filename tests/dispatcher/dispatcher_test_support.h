#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dispatcher/rmt_server_engine.h"
#include "dispatcher/rmt_server_pipe_loop.h"
#include "dispatcher/rmt_server_socket_loop.h"
#include "events/dispatcher_group.h"
#include "events/dispatcher_job_events.h"
#include "events/dispatcher_queue_events.h"
#include "events/gui_con_ext_api_group.h"
#include "events/gui_ext_api_events.h"
#include "events/local_queue_events.h"
#include "foundation/spin_lock.h"
#include "protocol/events/base_events.h"
#include "protocol/transport/message_channel.h"
#include "protocol/transport/pipe_transport.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_message.h"
#include "protocol/transport/tcp_transport.h"
#include "protocol/wire/wire_frame.h"
#include "support/temp_folder.h"

// A dispatcher loop on a thread of the test, with a small engine, and actors
// that talk to it over real sockets.
namespace dispatcher_test
{

// The event groups, registered once per test program.
inline void register_event_groups ()
{
  static const bool registered = [] {
    register_base_event_group ();
    register_dispatcher_event_group ();
    register_gui_ext_api_event_group ();
    register_gui_con_ext_api_event_group ();
    return true;
  }();
  (void) registered;
}

// The engine of the tests. It answers "local dispatcher features" at once,
// answers "kill job" later (a delayed "actor finished" event to the main
// window and a notification that the job ended), and refuses everything
// else with RMT_ERROR_NOT_SUPPORTED_IN_LOCAL_QUEUE. What the core tells it
// is recorded under a lock, for the test thread.
class test_engine : public rmt_server_engine
{
public:
  rmt_error_t handle_event (rmt_event_t &event, rmt_server_connection_t &) override
  {
    if (auto *features = dynamic_cast<rmt_event_get_local_dispatcher_features *> (&event))
      {
        features->features = {feature_length == 0 ? std::string ("test engine") : std::string (feature_length, 'f')};
        return rmt_error_t ();
      }
    if (auto *kill = dynamic_cast<rmt_event_kill_job *> (&event))
      {
        auto finished = std::make_unique<rmt_event_actor_finished> ();
        finished->finished_actor_id = kill->job_id_to_kill;
        finished->peer_actor_id = main_window_actor_id ();
        queue_delayed_event (std::move (finished), rmt_dispatcher_actor_id);
        queue_notification (RMT_NOTIFICATION_TASK_ENDED, kill->job_id_to_kill);
        return rmt_error_t (RMT_ERROR_DISPATCHER_SKIP_MSG);
      }
    return rmt_error_t (RMT_ERROR_NOT_SUPPORTED_IN_LOCAL_QUEUE, "not in the test engine");
  }
  rmt_error_t list_job_ids (std::set<int32_t> &) override { return rmt_error_t (); }
  rmt_error_t start_job (rmt_server_connection_t &, const rmt_start_params &, int32_t &, std::string &,
                         std::string &) override
  {
    return rmt_error_t (RMT_ERROR_NOT_SUPPORTED_IN_LOCAL_QUEUE);
  }
  rmt_error_t kill_job (rmt_event_t &, int32_t) override { return rmt_error_t (RMT_ERROR_NOT_SUPPORTED_IN_LOCAL_QUEUE); }
  void on_actor_registered (rmt_server_connection_t &record) override
  {
    std::lock_guard<std::mutex> guard (lock);
    registered.push_back (record.actor_id);
    if (record.actor_type == rmt_actor_type_t::MAIN_WINDOW)
      main_window = record.actor_id;
  }
  void on_actor_disconnected (rmt_server_connection_t &record) override
  {
    std::lock_guard<std::mutex> guard (lock);
    disconnected.push_back (record.actor_id);
    if (record.actor_id == main_window)
      main_window = rmt_no_actor_id;
  }
  void on_loop_turn () override { ++turns; }
  void add_output_file (const std::string &path) override
  {
    std::lock_guard<std::mutex> guard (lock);
    output_files.push_back (path);
  }
  void get_actor_user (rmt_actor_id_t actor_id, std::string &user) override
  {
    std::lock_guard<std::mutex> guard (lock);
    auto entry = users.find (actor_id);
    if (entry != users.end ())
      user = entry->second;
  }
  rmt_actor_id_t main_window_actor_id () override
  {
    std::lock_guard<std::mutex> guard (lock);
    return main_window;
  }

  std::vector<rmt_actor_id_t> registered_ids ()
  {
    std::lock_guard<std::mutex> guard (lock);
    return registered;
  }
  std::vector<rmt_actor_id_t> disconnected_ids ()
  {
    std::lock_guard<std::mutex> guard (lock);
    return disconnected;
  }
  std::vector<std::string> output_file_list ()
  {
    std::lock_guard<std::mutex> guard (lock);
    return output_files;
  }
  void set_user (rmt_actor_id_t actor_id, std::string user)
  {
    std::lock_guard<std::mutex> guard (lock);
    users[actor_id] = std::move (user);
  }

  std::atomic<int> turns {0};
  // The length of the one feature answered; 0: "test engine".
  std::atomic<size_t> feature_length {0};

private:
  std::mutex lock;
  std::vector<rmt_actor_id_t> registered;
  std::vector<rmt_actor_id_t> disconnected;
  std::vector<std::string> output_files;
  std::map<rmt_actor_id_t, std::string> users;
  rmt_actor_id_t main_window = rmt_no_actor_id;
};

// The bytes of one whole frame of the event addressed to `receiver` with
// that request number, its value block padded with `padding` bytes that
// nobody reads.
inline std::vector<unsigned char> padded_frame (rmt_event_t &event, rmt_actor_id_t receiver, int32_t number,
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

// The bytes a message travels as (without the frame header).
inline std::vector<unsigned char> packed_bytes (const xml_message_t &message)
{
  packed_buffer buffer;
  EXPECT_TRUE (message.pack (buffer).ok ());
  return std::vector<unsigned char> (buffer.storage, buffer.storage + buffer.size);
}

// One actor on its own connection, used from the test thread only. A
// receive gives up after five transport waits in a row without a byte,
// unless waits_are_limited is false (for an actor whose answers may take
// long behind another's work).
class test_actor
{
public:
  explicit test_actor (std::unique_ptr<abstract_transport> transport_, bool waits_are_limited = true)
    : transport (std::move (transport_)), channel (transport.get (), nullptr, waits_are_limited)
  {
  }

  // Sends the event to the receiver with the actor's next request number
  // (unless keep_number is set), which it returns.
  int32_t send (rmt_event_t &event, rmt_actor_id_t receiver, bool keep_number = false)
  {
    if (!keep_number)
      event.request_number = next_request++;
    event.peer_actor_id = receiver;
    rmt_message_t message;
    EXPECT_TRUE (event.write (message).ok ());
    last_sent = packed_bytes (message);
    EXPECT_TRUE (channel.send (message, receiver).ok ());
    return event.request_number;
  }

  // The next message, its XML left as received.
  rmt_error_t receive_raw (rmt_message_t &message) { return channel.receive (message, message.peer_actor_id); }

  // The next message read as its event (an rmt_event_error for an error
  // answer); null when nothing could be read.
  rmt_event_p receive_event ()
  {
    rmt_message_t message;
    rmt_error_t received = receive_raw (message);
    EXPECT_TRUE (received.ok ()) << received.description ();
    if (!received.ok () || !message.parse_xml ().ok ())
      return nullptr;
    rmt_event_p event = create_event_by_id (static_cast<int32_t> (message.get_event_id (nullptr)));
    EXPECT_NE (event, nullptr);
    if (event)
      {
        EXPECT_TRUE (event->read (message).ok ());
      }
    return event;
  }

  // The next message as an event of class T; null (and a test failure)
  // for another class.
  template <class T>
  std::unique_ptr<T> receive_as ()
  {
    rmt_event_p event = receive_event ();
    auto *typed = dynamic_cast<T *> (event.get ());
    if (!typed)
      {
        auto *error = dynamic_cast<rmt_event_error *> (event.get ());
        ADD_FAILURE () << "got event " << (event ? event->id : -1)
                       << (error ? std::string (" with error ") + error->error.description () : std::string ());
        return nullptr;
      }
    event.release ();
    return std::unique_ptr<T> (typed);
  }

  // The error code of the next message: 0 for an answer that is not an
  // error event, -1 when nothing could be read.
  int next_error_code ()
  {
    rmt_event_p event = receive_event ();
    if (!event)
      return -1;
    auto *error = dynamic_cast<rmt_event_error *> (event.get ());
    return error ? error->error.code : 0;
  }

  // Registers and returns the error code of the answer (0: registered).
  int register_as (rmt_actor_type_t type, int32_t external_job_id = -1,
                   Orvapi_version_t self_version = Orvapi_version_t (0, 9),
                   Orvapi_version_t required = Orvapi_version_t (0, 3))
  {
    rmt_event_register_actor registration;
    registration.actor_type = type;
    registration.self_api_version = self_version;
    registration.self_orvn_version = "test";
    registration.required_dispatcher_api_version = required;
    registration.external_job_id = external_job_id;
    send (registration, rmt_dispatcher_actor_id);
    return next_error_code ();
  }

  // The actor id the dispatcher knows this actor by.
  rmt_actor_id_t self_id ()
  {
    rmt_event_get_self_actor_id query;
    send (query, rmt_dispatcher_actor_id);
    auto answer = receive_as<rmt_event_get_self_actor_id> ();
    return answer ? answer->actor_id : -100;
  }

  // Registers (expecting success) and returns the actor id.
  rmt_actor_id_t join (rmt_actor_type_t type, int32_t external_job_id = -1)
  {
    EXPECT_EQ (register_as (type, external_job_id), 0);
    return self_id ();
  }

  // Proves that nothing else is waiting for this actor: the next message
  // is the answer to a fresh question.
  void expect_nothing_pending ()
  {
    rmt_event_get_self_actor_id query;
    int32_t number = send (query, rmt_dispatcher_actor_id);
    rmt_event_p event = receive_event ();
    ASSERT_NE (event, nullptr);
    EXPECT_EQ (event->id, RMT_EVENT_GET_SELF_ACTOR_ID);
    EXPECT_EQ (event->request_number, number);
  }

  std::unique_ptr<abstract_transport> transport;
  rmt_message_channel_t channel;
  int32_t next_request = 1;
  // The packed form of the last message sent.
  std::vector<unsigned char> last_sent;
};

// How long a test waits at most for what it expects to come: a bound that
// ends a test that hangs, not a time anything must keep. What comes after
// work (a stand-in job starting on a model, a step, a large answer) takes
// many times its usual time on a loaded machine under the sanitizers.
inline constexpr auto hang_bound = std::chrono::seconds (120);

// Waits until the condition holds, checking every 10 ms for at most
// `limit`.
template <class Condition>
bool eventually (Condition condition, std::chrono::seconds limit = hang_bound)
{
  auto deadline = std::chrono::steady_clock::now () + limit;
  while (!condition ())
    {
      if (std::chrono::steady_clock::now () > deadline)
        return false;
      std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
  return true;
}

inline std::string file_text (const std::string &path)
{
  std::ifstream file (path);
  std::stringstream text;
  text << file.rdbuf ();
  return text.str ();
}

// A TCP transport whose receive buffer a test fixes: SO_RCVBUF, which the
// system doubles and then no longer grows as the program reads.
class tcp_transport_with_buffer : public tcp_transport_t
{
public:
  bool set_receive_buffer (int bytes)
  {
    spin_lock_guard guard (lock.get ());
    return socket_holder && setsockopt (socket_holder->socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
  }
  // The connected socket; -1 when there is none.
  int native_socket ()
  {
    spin_lock_guard guard (lock.get ());
    return socket_holder ? int (socket_holder->socket) : -1;
  }
};

enum class loop_kind_t
{
  tcp,
  local_socket,
};

inline std::string loop_kind_name (const testing::TestParamInfo<loop_kind_t> &info)
{
  return info.param == loop_kind_t::tcp ? "tcp" : "local_socket";
}

// A dispatcher loop of either kind running on its own thread with a
// test_engine, logging into a file of a temporary folder. The local socket
// lives in a private temporary folder (XDG_RUNTIME_DIR points there while
// the object lives). `max_pending_output` bounds the bytes that may wait for
// one peer before those who send to it are held back; `wait`, when given,
// takes the place of the loop's wait for ready sockets;
// registration_timeout_ms, when above 0, is how long a connection may stay
// unregistered; stalled_reader_timeout_ms, when above 0, how long a client
// may take nothing while bytes wait for it, else a day: a test that sets
// none is not about it, and a loaded machine may keep its clients from
// reading for longer than the dispatcher's default. Stopped and joined on
// destruction.
class running_dispatcher
{
public:
  explicit running_dispatcher (loop_kind_t kind_, uint64_t max_pending_output_ = rmt_server::default_max_pending_output,
                               socket_wait_function_t wait = {}, int32_t registration_timeout_ms_ = 0,
                               int32_t stalled_reader_timeout_ms_ = 0)
    : kind (kind_), max_pending_output (max_pending_output_), wait_function (std::move (wait)),
      registration_timeout_ms (registration_timeout_ms_), stalled_reader_timeout_ms (stalled_reader_timeout_ms_)
  {
    register_event_groups ();
    log_path = folder / "dispatcher.log";
    auto owned_engine = std::make_unique<test_engine> ();
    engine = owned_engine.get ();
    if (kind == loop_kind_t::tcp)
      start_tcp (std::move (owned_engine));
    else
      start_pipe (std::move (owned_engine));
  }
  running_dispatcher (const running_dispatcher &) = delete;
  running_dispatcher &operator= (const running_dispatcher &) = delete;
  ~running_dispatcher ()
  {
    stop ();
    if (kind == loop_kind_t::local_socket)
      {
        if (had_runtime_folder)
          setenv ("XDG_RUNTIME_DIR", saved_runtime_folder.c_str (), 1);
        else
          unsetenv ("XDG_RUNTIME_DIR");
      }
  }

  // Sets the stop flag, wakes the loop and joins its thread.
  void stop ()
  {
    stop_flag = 1;
    if (tcp_loop)
      tcp_loop->wake ();
    if (pipe_loop)
      pipe_loop->wake ();
    if (thread.joinable ())
      thread.join ();
  }


  std::unique_ptr<abstract_transport> connect_transport ()
  {
    if (kind == loop_kind_t::tcp)
      {
        auto transport = std::make_unique<tcp_transport_t> ();
        EXPECT_TRUE (transport->connect ("127.0.0.1", port).ok ());
        return transport;
      }
    auto transport = std::make_unique<pipe_transport_t> ();
    EXPECT_TRUE (transport->connect (pipe_name).ok ());
    return transport;
  }

  std::unique_ptr<test_actor> connect () { return std::make_unique<test_actor> (connect_transport ()); }
  // A client whose receives wait as long as it takes: for answers that
  // come after a job's work, which a loaded machine does many times slower.
  // A hang ends with the test watchdog.
  std::unique_ptr<test_actor> connect_patient ()
  {
    return std::make_unique<test_actor> (connect_transport (), false);
  }
  // A client whose receive buffer is fixed at twice `bytes` over TCP (see
  // tcp_transport_with_buffer). Over the local socket what waits for a
  // reader is held by the sender's side alone: there it is connect ().
  std::unique_ptr<test_actor> connect_with_receive_buffer (int bytes)
  {
    if (kind != loop_kind_t::tcp)
      return connect ();
    auto transport = std::make_unique<tcp_transport_with_buffer> ();
    EXPECT_TRUE (transport->connect ("127.0.0.1", port).ok ());
    EXPECT_TRUE (transport->set_receive_buffer (bytes));
    return std::make_unique<test_actor> (std::move (transport));
  }

  std::string log () const { return file_text (log_path); }
  bool log_eventually_has (const std::string &text) const
  {
    return eventually ([&] { return log ().find (text) != std::string::npos; });
  }

  loop_kind_t kind;
  temp_folder folder;
  std::string log_path;
  test_engine *engine = nullptr;
  rmt_stop_flag_t stop_flag {0};
  std::unique_ptr<rmt_server_socket_loop> tcp_loop;
  std::unique_ptr<rmt_server_pipe_loop> pipe_loop;
  int32_t port = -1;
  std::string pipe_name;
  std::thread thread;

private:
  uint64_t max_pending_output;
  socket_wait_function_t wait_function;
  int32_t registration_timeout_ms;
  int32_t stalled_reader_timeout_ms;
  static constexpr int32_t day_ms = 24 * 60 * 60 * 1000;
  bool had_runtime_folder = false;
  std::string saved_runtime_folder;

  void configure (rmt_server &server)
  {
    server.set_max_pending_output (max_pending_output);
    if (registration_timeout_ms > 0)
      server.set_registration_timeout_ms (registration_timeout_ms);
    server.set_stalled_reader_timeout_ms (stalled_reader_timeout_ms > 0 ? stalled_reader_timeout_ms : day_ms);
  }

  void start_tcp (std::unique_ptr<test_engine> owned_engine)
  {
    tcp_loop = std::make_unique<rmt_server_socket_loop> (std::move (owned_engine));
    configure (tcp_loop->server ());
    tcp_loop->set_stop_flag (&stop_flag);
    EXPECT_EQ (tcp_loop->open_log_file (log_path), 0);
    rmt_error_t bound = tcp_loop->bind_ports (0, 0, true);
    EXPECT_TRUE (bound.ok ()) << bound.description ();
    port = tcp_loop->listening_port (0);
    if (wait_function)
      tcp_loop->set_wait_function (wait_function);
    thread = std::thread ([this] { tcp_loop->run (); });
  }

  void start_pipe (std::unique_ptr<test_engine> owned_engine)
  {
    const char *runtime_folder = getenv ("XDG_RUNTIME_DIR");
    had_runtime_folder = runtime_folder != nullptr;
    if (runtime_folder)
      saved_runtime_folder = runtime_folder;
    std::string sockets = folder / "run";
    std::filesystem::create_directory (sockets);
    std::filesystem::permissions (sockets, std::filesystem::perms::owner_all);
    setenv ("XDG_RUNTIME_DIR", sockets.c_str (), 1);
    pipe_name = make_local_pipe_name ();
    pipe_loop = std::make_unique<rmt_server_pipe_loop> (std::move (owned_engine), pipe_name);
    configure (pipe_loop->server ());
    pipe_loop->set_stop_flag (&stop_flag);
    EXPECT_EQ (pipe_loop->open_log_file (log_path), 0);
    orvn_error_t created = pipe_loop->create_pipes ();
    EXPECT_TRUE (created.ok ()) << created.message;
    if (wait_function)
      pipe_loop->set_wait_function (wait_function);
    thread = std::thread ([this] { pipe_loop->run_main_loop (); });
  }
};

}
