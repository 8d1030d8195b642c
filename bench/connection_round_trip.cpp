#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/must_succeed.h"
#include "protocol/events/base_events.h"
#include "protocol/transport/network_init.h"
#include "protocol/connection/rmt_connection.h"
#include "protocol/events/rmt_message.h"
#include "protocol/connection/rmt_serving_event_separator.h"
#include "protocol/transport/socket_calls.h"
#include "protocol/transport/tcp_transport.h"
#include "protocol/wire/wire_frame.h"
#include "tests/protocol/socket_test_support.h"

// One blocking request and its answer between two connections of ours on
// loopback TCP: the client's send_event queues the request for its sender
// thread and waits; the serving side's receiver thread reads it, its request
// handler answers at once, its sender sends the answer, and the client's
// receiver hands it to the waiting caller. Beside it, a raw socket
// ping-pong of the same frame sizes, measured in the same run: the
// difference is what the connection's threads, queues and encoding cost.
namespace
{

const Orvapi_version_t served_version (0, 9);

// Answers version requests and the registration on the receiver thread.
class version_server final : public rmt_request_handler_t
{
public:
  version_server () { role_mask = rmt_role_bits ({1}); }

  void on_request_queued () override
  {
    while (rmt_event_p request = request_queue.take (std::chrono::milliseconds (0)))
      {
        if (request->id == RMT_EVENT_API_VERSION)
          static_cast<rmt_event_api_version &> (*request).version = served_version;
        must_succeed (send_answer (std::move (request), rmt_error_t ()), "send_answer");
      }
  }
};

void prepare_library ()
{
  static const bool prepared = [] {
    init_network ();
    register_base_event_group ();
    return true;
  }();
  (void) prepared;
}

// A registered client connection and the serving connection it talks to.
struct connection_pair
{
  socket_test::loopback_port listener;
  socket_handle_t accepted = invalid_socket_handle;
  version_server serving;
  rmt_connection_t server {rmt_actor_type_t::DISPATCHER, std::make_unique<rmt_serving_event_separator_t> (), nullptr};
  rmt_connection_t client {rmt_actor_type_t::EXTERNAL_CLIENT,
                           std::make_unique<rmt_external_client_event_separator_t> (), nullptr};
  rmt_error_t connected;

  connection_pair ()
  {
    prepare_library ();
    server.attach_request_handler (&serving);
    rmt_manager_config_t config;
    config.host = "127.0.0.1";
    config.port = listener.port;
    client.set_config (config);
    std::thread accepting ([this] {
      accepted = listener.accept_one ();
      auto transport = std::make_unique<tcp_transport_t> ();
      transport->attach_borrowed_socket (accepted);
      must_succeed (server.start (std::move (transport)), "start");
    });
    connected = client.connect (-1, nullptr);
    accepting.join ();
  }
  ~connection_pair ()
  {
    client.join_threads (true);
    shutdown_socket (accepted);
    server.join_threads (true);
    close_socket (accepted);
  }
};

// The size of the frame that carries the event.
int64_t frame_size_of (const rmt_event_t &event)
{
  rmt_message_t message;
  must_succeed (event.write (message), "write");
  packed_buffer body;
  must_succeed (message.pack (body), "pack");
  return frame_header_size + static_cast<int64_t> (body.size) + 4;
}

void connection_round_trip (benchmark::State &state)
{
  connection_pair pair;
  if (!pair.connected.ok ())
    {
      state.SkipWithError ("connect failed");
      return;
    }
  Orvapi_version_t version;
  for (auto _ : state)
    {
      auto request = std::make_unique<rmt_event_api_version> ();
      request->version_out = &version;
      rmt_event_p event = std::move (request);
      rmt_actor_id_t dispatcher = 0;
      if (!pair.client.send_event (dispatcher, event, nullptr, true, -1).ok ())
        {
          state.SkipWithError ("round trip failed");
          break;
        }
    }
  benchmark::DoNotOptimize (version);
}

// Request and answer frames of the round trip above, as plain bytes.
void raw_socket_ping_pong (benchmark::State &state)
{
  rmt_event_api_version request;
  request.request_number = 1;
  request.peer_actor_id = 0;
  const int64_t request_size = frame_size_of (request);
  request.version = served_version;
  const int64_t answer_size = frame_size_of (request);

  socket_test::loopback_port listener;
  socket_handle_t client = invalid_socket_handle;
  tcp_connect ("127.0.0.1", std::to_string (listener.port).c_str (), client);
  socket_handle_t server = listener.accept_one ();
  std::thread echo ([server, request_size, answer_size] {
    std::vector<unsigned char> bytes (static_cast<size_t> (std::max (request_size, answer_size)));
    while (socket_test::transfer_all (server, bytes.data (), request_size, false) && socket_test::transfer_all (server, bytes.data (), answer_size, true))
      {
      }
  });
  std::vector<unsigned char> bytes (static_cast<size_t> (std::max (request_size, answer_size)), 'r');
  for (auto _ : state)
    {
      if (!socket_test::transfer_all (client, bytes.data (), request_size, true) || !socket_test::transfer_all (client, bytes.data (), answer_size, false))
        {
          state.SkipWithError ("ping-pong failed");
          break;
        }
    }
  shutdown_socket (client);
  shutdown_socket (server);
  echo.join ();
  close_socket (client);
  close_socket (server);
  state.counters["request_bytes"] = static_cast<double> (request_size);
  state.counters["answer_bytes"] = static_cast<double> (answer_size);
}

} // namespace

BENCHMARK (connection_round_trip)->UseRealTime ();
BENCHMARK (raw_socket_ping_pong)->UseRealTime ();
