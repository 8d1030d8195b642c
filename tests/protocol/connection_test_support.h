#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/reporter.h"
#include "protocol/events/base_events.h"
#include "protocol/transport/message_channel.h"
#include "protocol/transport/network_init.h"
#include "protocol/events/rmt_event_group.h"
#include "protocol/connection/rmt_serving_event_separator.h"
#include "protocol/events/rmt_message.h"
#include "protocol/transport/tcp_transport.h"
#include "protocol/socket_test_support.h"

// Helpers for tests of whole connections over loopback sockets.
namespace connection_test
{

// Keeps every line the reporter is given.
class capturing_reporter final : public simple_reporter
{
public:
  std::vector<std::string> taken ()
  {
    std::lock_guard<std::mutex> hold (mutex);
    return lines;
  }

protected:
  void write_message (const report_message_t &message) override
  {
    std::lock_guard<std::mutex> hold (mutex);
    lines.push_back (message.text);
  }

private:
  std::mutex mutex;
  std::vector<std::string> lines;
};

// How long a fixture waits for its client to connect, and for a whole set-up
// (connect and registration included): beyond that it fails with a message
// instead of waiting on.
constexpr int connect_wait_ms = 10000;
constexpr int set_up_limit_ms = 30000;

// Runs `cut` once limit_ms has passed, unless the guard goes first. For waits
// that a test cannot bound itself (a connect waits 300 s for its
// registration): the cut ends them with an error, so that the test fails
// with a message instead of hanging.
class deadline_guard
{
public:
  deadline_guard (int limit_ms, std::function<void ()> cut_)
    : cut (std::move (cut_)), watcher ([this, limit_ms] { watch (limit_ms); })
  {
  }
  deadline_guard (const deadline_guard &) = delete;
  deadline_guard &operator= (const deadline_guard &) = delete;
  ~deadline_guard ()
  {
    {
      std::lock_guard<std::mutex> hold (mutex);
      dismissed = true;
    }
    woken.notify_all ();
    watcher.join ();
  }

  bool fired () const { return fired_.load (); }

private:
  std::function<void ()> cut;
  std::mutex mutex;
  std::condition_variable woken;
  bool dismissed = false;
  std::atomic<bool> fired_ {false};
  std::thread watcher;

  void watch (int limit_ms)
  {
    std::unique_lock<std::mutex> hold (mutex);
    if (woken.wait_for (hold, std::chrono::milliseconds (limit_ms), [this] { return dismissed; }))
      return;
    fired_ = true;
    hold.unlock ();
    cut ();
  }
};

// The library's initialisation as far as the protocol needs it: the network
// flag and the base event group (registered once per test program).
inline void prepare_library ()
{
  static const bool prepared = [] {
    init_network ();
    register_base_event_group ();
    return true;
  }();
  (void) prepared;
}

// A peer that the test scripts frame by frame: it listens on an ephemeral
// loopback port, accepts one connection and then receives and sends events
// on it. Receives give up after five transport waits without a byte, so a
// script whose client never writes fails instead of hanging; the accept
// gives up after connect_wait_ms, and cut_off ends every wait at once.
class scripted_peer
{
public:
  socket_test::loopback_port listener;

  int32_t port () const { return listener.port; }

  // Waits for the client to connect; false (with a test failure, and the
  // listening socket closed, which resets a connection still waiting) when
  // none came within connect_wait_ms or the peer was cut off.
  bool accept ()
  {
    if (!socket_test::wait_for_connection (listener.socket, connect_wait_ms, cut))
      {
        listener.stop_listening ();
        ADD_FAILURE () << "the client did not connect within " << connect_wait_ms << " ms";
        return false;
      }
    std::lock_guard<std::mutex> hold (mutex);
    socket = std::make_unique<socket_test::scoped_socket> (listener.accept_one ());
    transport = std::make_unique<tcp_transport_t> ();
    transport->attach_borrowed_socket (socket->socket);
    channel = std::make_unique<rmt_message_channel_t> (transport.get (), nullptr, true);
    if (cut)
      shutdown_socket (socket->socket);
    return true;
  }

  // From any thread: ends the peer's waits and its client's, by shutting
  // the accepted connection down and giving up accepting.
  void cut_off ()
  {
    std::lock_guard<std::mutex> hold (mutex);
    cut = true;
    if (socket)
      shutdown_socket (socket->socket);
  }

  // The next event from the client, read through the registered groups; null
  // (with a test failure) when none can be read.
  rmt_event_p receive ()
  {
    if (!channel)
      {
        ADD_FAILURE () << "no client is connected";
        return nullptr;
      }
    rmt_message_t message;
    rmt_error_t result = channel->receive (message, message.peer_actor_id);
    if (result.ok ())
      result = message.parse_xml ();
    rmt_event_p event;
    if (result.ok ())
      event = create_event_by_id (static_cast<int32_t> (message.get_event_id (&result)));
    if (event)
      result = event->read (message);
    EXPECT_TRUE (result.ok ()) << result.description ();
    return result.ok () ? std::move (event) : nullptr;
  }

  // The next event, which must be of class E.
  template <class E>
  std::unique_ptr<E> receive_as ()
  {
    rmt_event_p event = receive ();
    E *typed = dynamic_cast<E *> (event.get ());
    EXPECT_NE (typed, nullptr) << "received id " << (event ? event->id : -1);
    if (!typed)
      return nullptr;
    event.release ();
    return std::unique_ptr<E> (typed);
  }

  void send (const rmt_event_t &event)
  {
    ASSERT_NE (channel, nullptr) << "no client is connected";
    rmt_message_t message;
    ASSERT_TRUE (event.write (message).ok ());
    ASSERT_TRUE (channel->send (message, message.peer_actor_id).ok ());
  }

  // Bytes as they are, for frames no channel would write.
  void send_raw (const std::vector<unsigned char> &bytes)
  {
    ASSERT_NE (socket, nullptr) << "no client is connected";
    ASSERT_EQ (::send (socket->socket, bytes.data (), bytes.size (), MSG_NOSIGNAL),
               static_cast<ssize_t> (bytes.size ()));
  }

  // Answers a received request with an error event.
  void send_error (const rmt_event_t &request, int code)
  {
    send (*request.make_error_answer (rmt_error_t (code)));
  }

  // Sends a flag-class request back as its own answer.
  template <class E>
  void send_back (std::unique_ptr<E> &request)
  {
    request->is_answer = true;
    send (*request);
  }

  void close ()
  {
    if (transport)
      transport->close ();
    if (socket)
      socket->close ();
  }

private:
  std::mutex mutex;
  std::atomic<bool> cut {false};
  std::unique_ptr<socket_test::scoped_socket> socket;
  std::unique_ptr<tcp_transport_t> transport;
  std::unique_ptr<rmt_message_channel_t> channel;
};

// A notification as the dispatcher forwards it: from the job's actor id.
inline std::unique_ptr<rmt_event_notification> job_notification (rmt_actor_id_t job_actor,
                                                                 rmt_notification_type_t type)
{
  auto event = std::make_unique<rmt_event_notification> ();
  event->notification = type;
  event->peer_actor_id = job_actor;
  return event;
}

} // namespace connection_test

#include "protocol/transport/local_socket.h"
#include "protocol/transport/pipe_transport.h"
#include "protocol/connection/rmt_connection.h"
#include "protocol/transport/transport_factory.h"

#include <unistd.h>

#include <atomic>

namespace connection_test
{

// A listening endpoint of one transport kind on this machine: it points a
// client connection at itself and hands out the server side of the next
// connection as a transport.
class loopback_link
{
public:
  virtual ~loopback_link () = default;
  virtual void configure (rmt_connection_t &client) = 0;
  // Waits for a client to connect: null (and the listening socket closed,
  // which resets a connection still waiting) when none came within
  // connect_wait_ms or the link was cut off.
  virtual std::unique_ptr<abstract_transport> accept () = 0;
  // Closes the server side of every accepted connection, as a server does
  // when it drops a connection.
  virtual void drop_accepted () = 0;
  // From any thread: ends every wait on the link's connections at once (both
  // sides see them shut down) and gives up accepting.
  virtual void cut_off () = 0;

protected:
  std::mutex mutex;
  std::atomic<bool> cut {false};
};

class tcp_link final : public loopback_link
{
public:
  void configure (rmt_connection_t &client) override
  {
    rmt_manager_config_t config;
    config.host = "127.0.0.1";
    config.port = listener.port;
    client.set_config (config);
  }
  std::unique_ptr<abstract_transport> accept () override
  {
    if (!socket_test::wait_for_connection (listener.socket, connect_wait_ms, cut))
      {
        listener.stop_listening ();
        return nullptr;
      }
    std::lock_guard<std::mutex> hold (mutex);
    accepted.push_back (std::make_unique<socket_test::scoped_socket> (listener.accept_one ()));
    auto transport = std::make_unique<tcp_transport_t> ();
    transport->attach_borrowed_socket (accepted.back ()->socket);
    return transport;
  }
  void drop_accepted () override
  {
    std::lock_guard<std::mutex> hold (mutex);
    accepted.clear ();
  }
  void cut_off () override
  {
    std::lock_guard<std::mutex> hold (mutex);
    cut = true;
    for (const auto &socket : accepted)
      shutdown_socket (socket->socket);
  }

private:
  socket_test::loopback_port listener;
  std::vector<std::unique_ptr<socket_test::scoped_socket>> accepted;
};

// The local socket that stands for the local dispatcher's named pipe; the
// server side is a pipe instance as the dispatcher's pipe loop keeps them.
class local_link final : public loopback_link
{
public:
  local_link ()
  {
    static std::atomic<int> serial {0};
    name = "orvapi_test." + std::to_string (getpid ()) + "." + std::to_string (serial++);
    EXPECT_TRUE (local_socket_path (name, path).ok ());
    EXPECT_TRUE (local_socket_listen (path, listener).ok ());
  }
  ~local_link () override
  {
    drop_accepted ();
    close_socket (listener);
    local_socket_remove (path);
  }
  void configure (rmt_connection_t &client) override
  {
    rmt_manager_config_t config;
    config.second_address = name;
    client.set_config (config);
    client.set_create_transport_function (create_pipe_transport);
  }
  std::unique_ptr<abstract_transport> accept () override
  {
    if (!socket_test::wait_for_connection (listener, connect_wait_ms, cut))
      {
        close_socket (listener);
        listener = invalid_socket_handle;
        return nullptr;
      }
    socket_handle_t socket = invalid_socket_handle;
    EXPECT_TRUE (local_socket_accept (listener, socket).ok ());
    std::lock_guard<std::mutex> hold (mutex);
    instances.push_back (std::make_unique<pipe_instance_t> ());
    instances.back ()->pipe = socket;
    auto transport = std::make_unique<pipe_transport_t> ();
    transport->attach_instance (*instances.back ());
    return transport;
  }
  void drop_accepted () override
  {
    std::lock_guard<std::mutex> hold (mutex);
    for (const std::unique_ptr<pipe_instance_t> &instance : instances)
      {
        close_socket (instance->pipe);
        instance->pipe = invalid_socket_handle;
      }
  }
  void cut_off () override
  {
    std::lock_guard<std::mutex> hold (mutex);
    cut = true;
    for (const std::unique_ptr<pipe_instance_t> &instance : instances)
      shutdown_socket (instance->pipe);
  }

private:
  std::string name;
  std::string path;
  socket_handle_t listener = invalid_socket_handle;
  std::vector<std::unique_ptr<pipe_instance_t>> instances;
};

} // namespace connection_test
