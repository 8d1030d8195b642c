/*
 * Compares two loopback TCP round trips, timed in the same run: a message sent and received
 * through a message channel, and a raw socket ping-pong of the same byte count. Each benchmark
 * builds a loopback_connection and starts an echo thread on its server end. It then runs the timed
 * loop on the client end and shuts both sockets down so the echo loop fails out. Only after that
 * does it join the thread. The byte count comes from frame_size, so both benchmarks report the
 * same bytes per iteration.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

#include "bench/support/must_succeed.h"
#include "protocol/transport/message_channel.h"
#include "protocol/transport/socket_calls.h"
#include "protocol/transport/tcp_transport.h"
#include "tests/protocol/socket_test_support.h"

// One blocking round trip of a frame between two endpoints on loopback TCP:
// the client's channel sends a message, an echo thread receives it through
// its own channel and sends it back. Beside it, a raw socket ping-pong of
// the same number of bytes, measured in the same run.
namespace
{

// A message of one event-id attribute and a payload string of block_size 'p' characters, so the
// argument sets the frame's size.
xml_message_t message_of_size (size_t block_size)
{
  xml_message_t message;
  must_succeed (message.set_attribute (message.event_id_node (true), "event_id", "RMT_EVENT_STATE"), "set_attribute");
  must_succeed (message.write_variable<std::string> ("payload", std::string (block_size, 'p')),
                "write_variable<std::string>");
  message.request_number = 1;
  return message;
}

// Packs the message anew and adds the frame header size and 4 bytes to the packed body's size.
int64_t frame_size (const xml_message_t &message)
{
  packed_buffer body;
  must_succeed (message.pack (body), "pack");
  return frame_header_size + static_cast<int64_t> (body.size) + 4;
}

// Both ends of one loopback TCP connection as raw sockets, and a transport
// over each (borrowing it).
struct loopback_connection
{
  socket_handle_t client = invalid_socket_handle;
  socket_handle_t server = invalid_socket_handle;
  tcp_transport_t client_transport;
  tcp_transport_t server_transport;

  // The listener accepts exactly the one connection made just before. The transports only borrow
  // the sockets, which is why the destructor closes them itself.
  loopback_connection ()
  {
    socket_test::loopback_port listener;
    tcp_connect ("127.0.0.1", std::to_string (listener.port).c_str (), client);
    server = listener.accept_one ();
    client_transport.attach_borrowed_socket (client);
    server_transport.attach_borrowed_socket (server);
  }
  ~loopback_connection ()
  {
    close_socket (client);
    close_socket (server);
  }

  // Ends the echo thread's loop.
  void stop () const
  {
    // Shutting down both ends makes the echo thread's pending transfer fail. Without this, join
    // would wait forever.
    shutdown_socket (client);
    shutdown_socket (server);
  }
};

void channel_round_trip (benchmark::State &state)
{
  loopback_connection connection;
  xml_message_t message = message_of_size (static_cast<size_t> (state.range (0)));
  std::thread echo ([&connection] {
    // Echoes each message back to the peer it came from and returns at the first failed receive or
    // send.
    rmt_message_channel_t channel (&connection.server_transport, nullptr, false);
    for (;;)
      {
        xml_message_t received;
        int32_t peer = 0;
        if (!channel.receive (received, peer).ok () || !channel.send (received, peer).ok ())
          return;
      }
  });
  rmt_message_channel_t channel (&connection.client_transport, nullptr, false);
  for (auto _ : state)
    {
      xml_message_t answer;
      int32_t peer = 0;
      // On failure the loop ends, but the connection is still stopped and the echo joined below.
      if (!channel.send (message, 3).ok () || !channel.receive (answer, peer).ok ())
        {
          state.SkipWithError ("round trip failed");
          break;
        }
    }
  connection.stop ();
  echo.join ();
  state.SetBytesProcessed (state.iterations () * frame_size (message));
  state.counters["frame_bytes"] = static_cast<double> (frame_size (message));
}

void raw_socket_ping_pong (benchmark::State &state)
{
  loopback_connection connection;
  int64_t length = frame_size (message_of_size (static_cast<size_t> (state.range (0))));
  std::thread echo ([&connection, length] {
    std::vector<unsigned char> bytes (static_cast<size_t> (length));
    // The echo does the client's two transfers in the opposite order.
    while (socket_test::transfer_all (connection.server, bytes.data (), length, false)
           && socket_test::transfer_all (connection.server, bytes.data (), length, true))
      {
      }
  });
  std::vector<unsigned char> bytes (static_cast<size_t> (length), 'r');
  for (auto _ : state)
    {
      if (!socket_test::transfer_all (connection.client, bytes.data (), length, true)
          || !socket_test::transfer_all (connection.client, bytes.data (), length, false))
        {
          state.SkipWithError ("ping-pong failed");
          break;
        }
    }
  connection.stop ();
  echo.join ();
  state.SetBytesProcessed (state.iterations () * length);
  state.counters["frame_bytes"] = static_cast<double> (length);
}
}

// Real time is measured because each round trip's work is split across two threads.
BENCHMARK (channel_round_trip)->Arg (64)->Arg (4096)->Arg (256 * 1024)->UseRealTime ();
BENCHMARK (raw_socket_ping_pong)->Arg (64)->Arg (4096)->Arg (256 * 1024)->UseRealTime ();
