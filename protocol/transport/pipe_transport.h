#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "protocol/transport/pipe_instance.h"
#include "protocol/transport/rmt_manager_config.h"
#include "protocol/transport/socket_transport.h"
#include "protocol/transport/transport_factory.h"

// The transport over one instance of the local dispatcher's named pipe (a
// local stream socket, see local_socket.h).
//
// Server side: the pipe loop reads the first bytes of each frame into the
// instance itself, then attaches a transport through
// rmt_pipe_transport_factory_t; the transport hands out those bytes first and
// then reads the socket. Client side: connect opens the socket of a pipe
// name and the transport owns it, in an instance record of its own.
//
// send and receive wait at most 2000 ms each for the socket, whatever its
// blocking mode (send_now does not wait; a client's own socket gets the
// transport time-outs and is read by a wait for bytes and a read that does
// not block, see socket_receive_when_readable):
//   bytes moved (read-ahead bytes included): 0 with the count;
//   nothing moved within the wait: 1;
//   not attached, or closed by another thread during the call: 6;
//   peer closed or reset the connection: 5;
//   any other failure: RMT_ERROR_CUSTOM (118) with the system's text.
// The transport never closes itself on a failure: the channel over it does.
// No read is left pending between calls. Thread safety as
// abstract_transport; `lock` also guards `instance` and the instance's unread
// bytes.
class pipe_transport_t : public socket_transport_t
{
public:
  pipe_transport_t () = default;
  ~pipe_transport_t () override;

  // Closes what the transport held, then connects to the local socket of
  // the pipe name (local_socket_path). Errors: those of local_socket_path,
  // or RMT_ERROR_COULD_NOT_CONNECT (10). Not to be called while another
  // thread uses the transport.
  rmt_error_t connect (const std::string &pipe_name);

  rmt_error_t send (const unsigned char *data, int32_t length, int32_t &sent) override;
  rmt_error_t send_now (const unsigned char *data, int32_t length, int32_t &sent) override;
  rmt_error_t receive (unsigned char *buffer, int32_t length, int32_t &received) override;
  // Lets go of the instance. A borrowed instance and its socket stay open
  // (the server reconnects or closes them), the socket's receiving side shut
  // down so that a receive under way returns at once; an owned one's socket
  // closes.
  void close () override;

  // Refers to a server's instance (borrowed; it outlives the transport),
  // freeing an instance the transport owned, and sets `connected`.
  void attach_instance (pipe_instance_t &server_instance);

private:
  // The attached instance, or null. Under `lock`.
  pipe_instance_t *instance = nullptr;
  // Set when the transport owns its instance (client side).
  std::unique_ptr<pipe_instance_t> owned_instance;

  // Under `lock`: copies read-ahead bytes of the instance, if there are any.
  bool take_unread_locked (unsigned char *buffer, int32_t length, int32_t &received);
  // Under `lock`.
  void detach_locked ();
};

// Attaches pipe transports to the instances of the dispatcher's pipe loop.
class rmt_pipe_transport_factory_t : public rmt_transport_factory_t
{
public:
  // The table belongs to the pipe loop and outlives the factory.
  explicit rmt_pipe_transport_factory_t (rmt_pipe_instance_table_t &table_);

  std::unique_ptr<abstract_transport> create () override;
  // An id that the table does not hold, or whose instance index is
  // negative, leaves the transport as it was.
  void attach_transport (abstract_transport &transport, int32_t connection_id) override;

private:
  rmt_pipe_instance_table_t &table;
};

// A new pipe transport connected to the local socket named by
// config.second_address; see rmt_create_transport_function_t for `out`.
rmt_error_t create_pipe_transport (const rmt_manager_config_t &config, std::unique_ptr<abstract_transport> &out);
