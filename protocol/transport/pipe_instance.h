#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "protocol/transport/socket_calls.h"
#include "protocol/wire/wire_frame.h"

// One instance of the local dispatcher's named pipe: a connected local
// (AF_UNIX stream) socket and the first bytes of the frame that the server
// has read from it ahead of the channel.
//
// The server's pipe loop owns its instances and their sockets. A
// pipe_transport_t attached to an instance (rmt_pipe_transport_factory_t)
// first hands out the read-ahead bytes and then reads the socket; it never
// closes the socket. A client-side pipe_transport_t owns an instance of its
// own, which never holds read-ahead bytes.
//
// Read-ahead: the server may stop after fewer than header_size bytes (a
// stream has no message boundaries); the transport reads the rest of the
// header from the socket. While a transport is attached, the unread bytes are
// consumed only under that transport's lock.
struct pipe_instance_t
{
  static constexpr int header_size = frame_header_size;

  // The instance's socket; invalid when none.
  socket_handle_t pipe = invalid_socket_handle;
  // Where the server reads the first bytes of a frame.
  std::array<unsigned char, header_size> header_bytes {};
  // Index in header_bytes of the next byte that nobody has consumed.
  int32_t unread = 0;
  // How many such bytes remain.
  int64_t unread_count = 0;
  // The server's own state of the instance; the transport does not use it.
  int32_t client_connected = 0;
  // The server's own read ahead is in progress; the transport does not use it.
  bool server_read_pending = false;
  // The server-side connection id of the instance, -1 when none.
  int32_t connection_id = -1;
};

// The pipe loop's instances and the table of (connection id, instance index)
// pairs, kept sorted by connection id. Owned by the loop and used on its
// thread (the factory's attach runs there too).
struct rmt_pipe_instance_table_t
{
  static constexpr int instance_count = 60;

  std::array<pipe_instance_t, instance_count> instances;
  std::vector<std::pair<int32_t, int32_t>> connections;

  // The instance of a connection id (binary search), or null when the id is
  // not in the table or its index does not name an instance.
  pipe_instance_t *find_instance (int32_t connection_id);
};
