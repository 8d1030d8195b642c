#pragma once

#include <cstdint>
#include <memory>

#include "protocol/transport/rmt_manager_config.h"
#include "protocol/transport/server_socket_table.h"
#include "protocol/transport/socket_transport.h"
#include "protocol/transport/transport_factory.h"

// The transport over one TCP socket. A client connects it to the
// dispatcher's host and port (it then owns the socket); the local dispatcher
// attaches it to a socket it accepted (the socket stays the dispatcher's).
//
// send and receive make one blocking call each, bounded by the socket's 2000
// ms time-outs (send_now one call that does not wait):
//   bytes moved: 0 with the count;
//   nothing moved within the wait, or an interrupted call: 1;
//   not connected, or closed by another thread during the call: 6;
//   peer closed or reset the connection: 5, transport closed;
//   any other failure: 8 (send) or 7 (receive) with the system's text,
//   transport closed.
// Thread safety as abstract_transport: one sender, one receiver, any closer.
class tcp_transport_t : public socket_transport_t
{
public:
  tcp_transport_t () = default;

  // Closes any earlier socket, then connects to host and port. Errors:
  // RMT_ERROR_GETADDRINFO (9) for an empty or null host, a port outside
  // 1-65535 (both refused before anything is tried) or a host that cannot
  // be resolved; RMT_ERROR_COULD_NOT_CONNECT (10) when no address accepts.
  // The text is the catalogue's followed by the facts: "Could not connect
  // to host 127.0.0.1:5599: Connection refused" (with every address tried
  // and its reason when the host named several or another). The transport
  // is then unconnected. Not to be called while another thread uses the
  // transport.
  rmt_error_t connect (const char *host, int32_t port);

  rmt_error_t send (const unsigned char *data, int32_t length, int32_t &sent) override;
  rmt_error_t send_now (const unsigned char *data, int32_t length, int32_t &sent) override;
  rmt_error_t receive (unsigned char *buffer, int32_t length, int32_t &received) override;
  void close () override;

  // Holds a socket that the local dispatcher owns, closing what was held
  // before, and sets `connected`. Closing the transport leaves the socket
  // open and sending; only its receiving side is shut down, so that the
  // transport's receiver wakes at once.
  void attach_borrowed_socket (socket_handle_t socket);
};

// Attaches TCP transports to the sockets of the dispatcher's socket loop.
class rmt_tcp_transport_factory_t : public rmt_transport_factory_t
{
public:
  // The table belongs to the socket loop and outlives the factory.
  explicit rmt_tcp_transport_factory_t (const rmt_server_socket_table_t &sockets_);

  std::unique_ptr<abstract_transport> create () override;
  // Looks the id up without adding it: an id the table does not hold
  // attaches an invalid socket, so the transport's first send or receive
  // fails (8 or 7) and closes it without closing any socket.
  void attach_transport (abstract_transport &transport, int32_t connection_id) override;

private:
  const rmt_server_socket_table_t &sockets;
};

// A new TCP transport connected to config.host and config.port; see
// rmt_create_transport_function_t for what happens to `out`.
rmt_error_t create_tcp_transport (const rmt_manager_config_t &config, std::unique_ptr<abstract_transport> &out);
