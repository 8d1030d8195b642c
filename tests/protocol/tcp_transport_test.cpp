/*
 * Tests the TCP transport and its factory against real loopback sockets: connecting or failing to,
 * moving frames both ways, noticing a closed peer, and a close from another thread waking a
 * blocked receive. tcp_pair gives a test a client transport connected to a loopback listener, plus
 * the accepted server socket, which its scoped_socket closes at the end. Server-side transports
 * get their socket by connection id from a table through rmt_tcp_transport_factory_t and only
 * borrow it, so closing or destroying them leaves it open. A client transport that connected
 * itself closes its socket when destroyed. The last tests cover create_tcp_transport and the
 * replaceable process-wide creation function.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "protocol/transport/pipe_transport.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/scripted_transport.h"
#include "protocol/socket_test_support.h"
#include "protocol/transport/tcp_transport.h"
#include "protocol/transport_test_support.h"

using socket_test::loopback_port;
using socket_test::scoped_socket;

namespace
{

// A client transport connected to a listener, and the server's end.
struct tcp_pair
{
  loopback_port listener;
  tcp_transport_t client;
  scoped_socket server {invalid_socket_handle};

  // The listener is already listening when the body runs, so connect completes into its backlog
  // and accept_one then takes that queued connection on the same thread, with no second thread
  // needed.
  tcp_pair ()
  {
    rmt_error_t result = client.connect ("127.0.0.1", listener.port);
    EXPECT_TRUE (result.ok ()) << result.description ();
    server.socket = listener.accept_one ();
  }
};

// Receives at most 64 bytes; only the error code is returned, and the byte count comes back
// through count.
int32_t receive_some (abstract_transport &transport, int32_t &count)
{
  unsigned char buffer[64];
  return transport.receive (buffer, sizeof buffer, count).code;
}

}

TEST (tcp_transport, connect_where_nobody_listens)
{
  // The port is bound but has no listen, so the connection is refused: COULD_NOT_CONNECT, and a
  // later receive reports NOT_CONNECTED instead of touching a socket.
  loopback_port bound_only (false);
  tcp_transport_t transport;
  EXPECT_EQ (transport.connect ("127.0.0.1", bound_only.port).code, RMT_ERROR_COULD_NOT_CONNECT);
  EXPECT_FALSE (transport.is_connected ());
  int32_t count = 0;
  EXPECT_EQ (receive_some (transport, count), RMT_ERROR_NOT_CONNECTED);
}

TEST (tcp_transport, connect_to_a_port_that_cannot_be_resolved)
{
  tcp_transport_t transport;
  // The port -1 fails at address resolution (RMT_ERROR_GETADDRINFO), and the transport stays
  // unconnected.
  EXPECT_EQ (transport.connect ("127.0.0.1", -1).code, RMT_ERROR_GETADDRINFO);
  EXPECT_FALSE (transport.is_connected ());
}

TEST (tcp_transport, frames_both_ways_small_and_large)
{
  tcp_pair pair;
  tcp_transport_t server;
  // Connection id 3 maps to the accepted socket; attach_transport looks the id up and hands that
  // socket to server.
  rmt_server_socket_table_t table {{3, pair.server.socket}};
  rmt_tcp_transport_factory_t factory (table);
  factory.attach_transport (server, 3);
  // An empty block and one of 3 MiB (3 << 20 = 3,145,728 bytes), each sent client to server and
  // then server to client.
  for (size_t size : {size_t (0), size_t (3) << 20})
    {
      SCOPED_TRACE (size);
      transport_test::expect_round_trip (pair.client, server, -3, size);
      transport_test::expect_round_trip (server, pair.client, 4, size);
    }
}

TEST (tcp_transport, peer_closed_then_not_connected)
{
  tcp_pair pair;
  // The client's first receive sees the stream end and reports CONNECTION_LOST once; after that
  // the transport is disconnected, so the next receive gives NOT_CONNECTED.
  pair.server.close ();
  int32_t count = 0;
  EXPECT_EQ (receive_some (pair.client, count), RMT_ERROR_CONNECTION_LOST);
  EXPECT_FALSE (pair.client.is_connected ());
  EXPECT_EQ (receive_some (pair.client, count), RMT_ERROR_NOT_CONNECTED);
}

TEST (tcp_transport, idle_receive_waits_and_stays_connected)
{
  tcp_pair pair;
  int32_t count = 0;
  // With nothing sent, the receive waits out its time-out and reports transport_nothing_moved,
  // which does not drop the connection; a single byte sent afterwards is then received with count
  // 1.
  EXPECT_EQ (receive_some (pair.client, count), transport_nothing_moved);
  EXPECT_TRUE (pair.client.is_connected ());

  unsigned char byte = 42;
  ASSERT_EQ (::send (pair.server.socket, &byte, 1, MSG_NOSIGNAL), 1);
  EXPECT_EQ (receive_some (pair.client, count), RMT_ERROR_OK);
  EXPECT_EQ (count, 1);
}

TEST (tcp_transport, send_to_a_closed_peer_fails_without_a_signal)
{
  tcp_pair pair;
  pair.server.close ();
  std::vector<unsigned char> block (4096, 1);
  rmt_error_t result;
  // The first sends after the peer closes can still succeed, because the bytes only go into the
  // local buffer, so the loop retries up to 2000 times with 1 ms pauses until one fails. The
  // process must survive with CONNECTION_LOST, since a SIGPIPE would end it.
  for (int attempt = 0; attempt < 2000 && result.ok (); ++attempt)
    {
      int32_t sent = 0;
      result = pair.client.send (block.data (), static_cast<int32_t> (block.size ()), sent);
      if (result.ok ())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
  EXPECT_EQ (result.code, RMT_ERROR_CONNECTION_LOST);
  EXPECT_FALSE (pair.client.is_connected ());
}

TEST (tcp_transport, close_wakes_a_receive_in_another_thread)
{
  tcp_pair pair;
  rmt_error_t result;
  auto start = std::chrono::steady_clock::now ();
  std::thread receiver ([&] {
    unsigned char buffer[16];
    int32_t count = 0;
    result = pair.client.receive (buffer, sizeof buffer, count);
  });
  // The pause gives the receiver time to block in its wait before close is called from this
  // thread.
  std::this_thread::sleep_for (std::chrono::milliseconds (50));
  pair.client.close ();
  receiver.join ();
  EXPECT_EQ (result.code, RMT_ERROR_NOT_CONNECTED);
  // Woken by the close, not by the end of its 2000 ms wait.
  EXPECT_LT (std::chrono::steady_clock::now () - start, std::chrono::milliseconds (1500));

  unsigned char byte = 0;
  // recv returning 0 means the server sees the stream end, so the close shut the socket itself,
  // not just the transport.
  EXPECT_EQ (::recv (pair.server.socket, &byte, 1, 0), 0);
}

TEST (tcp_transport, destroying_a_client_transport_closes_its_socket)
{
  loopback_port listener;
  auto client = std::make_unique<tcp_transport_t> ();
  ASSERT_TRUE (client->connect ("127.0.0.1", listener.port).ok ());
  scoped_socket server (listener.accept_one ());
  client.reset ();
  unsigned char byte = 0;
  // recv returning 0 shows that destroying the client closed the socket it connected itself.
  EXPECT_EQ (::recv (server.socket, &byte, 1, 0), 0);
}

TEST (tcp_transport_factory, attached_transport_borrows_the_socket)
{
  tcp_pair pair;
  rmt_server_socket_table_t table {{7, pair.server.socket}};
  rmt_tcp_transport_factory_t factory (table);
  std::unique_ptr<abstract_transport> server = factory.create ();
  EXPECT_FALSE (server->is_connected ());
  factory.attach_transport (*server, 7);
  EXPECT_TRUE (server->is_connected ());

  // Closing a borrowed transport only detaches it: the socket stays open, and a byte sent on it
  // still reaches the client.
  server->close ();
  EXPECT_FALSE (server->is_connected ());
  EXPECT_TRUE (socket_handle_is_open (pair.server.socket));
  unsigned char byte = 9;
  ASSERT_EQ (::send (pair.server.socket, &byte, 1, MSG_NOSIGNAL), 1);
  int32_t count = 0;
  EXPECT_EQ (receive_some (pair.client, count), RMT_ERROR_OK);
  EXPECT_EQ (count, 1);

  // After a second attach, destroying the transport also leaves the borrowed socket open; the
  // scoped_socket closes it.
  factory.attach_transport (*server, 7);
  server.reset ();
  EXPECT_TRUE (socket_handle_is_open (pair.server.socket));
}

TEST (tcp_transport_factory, unknown_connection_id_is_not_added)
{
  tcp_pair pair;
  rmt_server_socket_table_t table {{7, pair.server.socket}};
  rmt_tcp_transport_factory_t factory (table);
  for (bool sending : {true, false})
    {
      tcp_transport_t server;
      // Id 8 is not in the table. The table does not grow, and the transport claims to be
      // connected until its first send or receive fails with SEND_ERROR or RECEIVE_ERROR plus a
      // text, which disconnects it.
      factory.attach_transport (server, 8);
      EXPECT_EQ (table.size (), 1u);
      EXPECT_TRUE (server.is_connected ());
      unsigned char buffer[4] = {};
      int32_t count = 0;
      rmt_error_t result = sending ? server.send (buffer, 4, count) : server.receive (buffer, 4, count);
      EXPECT_EQ (result.code, sending ? RMT_ERROR_SEND_ERROR : RMT_ERROR_RECEIVE_ERROR);
      EXPECT_NE (result.text, nullptr);
      EXPECT_FALSE (server.is_connected ());
    }
  EXPECT_TRUE (socket_handle_is_open (pair.server.socket));
}

TEST (tcp_transport_factory, other_kind_of_transport_left_alone)
{
  rmt_server_socket_table_t table {{7, 0}};
  rmt_tcp_transport_factory_t factory (table);
  pipe_transport_t pipe;
  // Attaching through the TCP factory leaves a pipe transport unconnected.
  factory.attach_transport (pipe, 7);
  EXPECT_FALSE (pipe.is_connected ());
}

TEST (create_tcp_transport, replaces_the_transport_only_on_success)
{
  loopback_port listener;
  loopback_port bound_only (false);
  rmt_manager_config_t config;
  config.host = "127.0.0.1";
  config.port = bound_only.port;

  // On a failed connect, out must still hold the same scripted object. Only a success replaces it
  // with a connected tcp_transport_t.
  std::unique_ptr<abstract_transport> out = std::make_unique<scripted_transport> ();
  abstract_transport *before = out.get ();
  EXPECT_EQ (create_tcp_transport (config, out).code, RMT_ERROR_COULD_NOT_CONNECT);
  EXPECT_EQ (out.get (), before);

  config.port = listener.port;
  ASSERT_TRUE (create_tcp_transport (config, out).ok ());
  ASSERT_NE (dynamic_cast<tcp_transport_t *> (out.get ()), nullptr);
  EXPECT_TRUE (out->is_connected ());
}

TEST (create_tcp_transport, the_process_wide_function_can_be_replaced)
{
  rmt_create_transport_function_t &function = get_create_transport_function ();
  rmt_create_transport_function_t original = function;
  // Only EXPECTs come before the restore, never ASSERTs, so the original function is always put
  // back. The second half then checks that the restored function again makes a TCP transport, here
  // connecting to "localhost".
  int calls = 0;
  function = [&calls] (const rmt_manager_config_t &, std::unique_ptr<abstract_transport> &out) {
    ++calls;
    out = std::make_unique<scripted_transport> ();
    return rmt_error_t ();
  };
  std::unique_ptr<abstract_transport> out;
  EXPECT_TRUE (get_create_transport_function () (rmt_manager_config_t (), out).ok ());
  EXPECT_EQ (calls, 1);
  EXPECT_NE (dynamic_cast<scripted_transport *> (out.get ()), nullptr);
  function = original;

  loopback_port listener;
  rmt_manager_config_t config;
  config.host = "localhost";
  config.port = listener.port;
  EXPECT_TRUE (get_create_transport_function () (config, out).ok ());
  EXPECT_NE (dynamic_cast<tcp_transport_t *> (out.get ()), nullptr);
}
