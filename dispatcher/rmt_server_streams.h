#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "protocol/transport/socket_calls.h"

// The byte streams of the dispatcher's connections, as the dispatcher core
// sees them: it takes what has arrived and hands over what the peer will
// take, and never waits. A loop gives the core one object for all its
// connections and keeps owning the sockets behind them.
//
// Results (socket_transfer_t): moved with the count (possibly fewer bytes
// than asked for); nothing_moved when nothing has arrived or the peer takes
// nothing now; peer_closed when the peer closed or reset the connection;
// failed with the error number otherwise (also for a connection id that the
// loop does not know: EBADF).
//
// Used by the dispatcher thread only.
class rmt_server_streams_t
{
public:
  virtual ~rmt_server_streams_t () = default;

  virtual socket_transfer_t receive_ready (int32_t connection_id, unsigned char *buffer, int32_t length) = 0;
  virtual socket_transfer_t send_ready (int32_t connection_id, const unsigned char *data, int32_t length) = 0;
  // What the stream still holds for the peer of a connection, in units of
  // its own: a count that only sends raise and that falls only as the peer
  // takes (socket_queued_for_peer). -1 when it cannot tell (the default).
  virtual int64_t queued_for_peer (int32_t /* connection_id */) { return -1; }
};

// The streams of a loop's stream sockets (TCP or local), found by connection
// id through the loop's own table; calls that do not block.
class rmt_socket_streams_t final : public rmt_server_streams_t
{
public:
  // The socket of a connection id, invalid_socket_handle for none. It reads
  // the loop's table, which outlives this object.
  using lookup_t = std::function<socket_handle_t (int32_t connection_id)>;

  explicit rmt_socket_streams_t (lookup_t lookup_) : lookup (std::move (lookup_)) {}

  socket_transfer_t receive_ready (int32_t connection_id, unsigned char *buffer, int32_t length) override;
  socket_transfer_t send_ready (int32_t connection_id, const unsigned char *data, int32_t length) override;
  int64_t queued_for_peer (int32_t connection_id) override;

private:
  lookup_t lookup;
};
