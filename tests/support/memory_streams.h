#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "dispatcher/rmt_server_streams.h"

// The dispatcher core's byte streams held in memory, for tests and fuzz
// targets that drive the core without sockets or a loop. Per connection: the
// bytes its peer has sent and the core has not read yet, whether the peer
// has closed, everything the core has sent, how many bytes the peer takes
// per send (0: none now; no limit by default) and what the stream tells it
// holds for the peer (queued_for_peer; -1, cannot tell, by default).
// Single-threaded.
class memory_streams_t final : public rmt_server_streams_t
{
public:
  static constexpr uint64_t unlimited = ~uint64_t (0);

  struct stream_t
  {
    std::string input;
    size_t read = 0;
    bool peer_closed = false;
    std::string output;
    uint64_t takes_per_send = unlimited;
    int64_t queued = -1;
  };

  std::map<int32_t, stream_t> streams;

  socket_transfer_t receive_ready (int32_t connection_id, unsigned char *buffer, int32_t length) override
  {
    auto entry = streams.find (connection_id);
    if (entry == streams.end ())
      return failed (EBADF);
    stream_t &stream = entry->second;
    size_t available = stream.input.size () - stream.read;
    if (available == 0)
      return stream.peer_closed ? outcome (socket_outcome_t::peer_closed) : outcome (socket_outcome_t::nothing_moved);
    size_t count = std::min (available, static_cast<size_t> (std::max (length, 0)));
    std::memcpy (buffer, stream.input.data () + stream.read, count);
    stream.read += count;
    return moved (count);
  }

  socket_transfer_t send_ready (int32_t connection_id, const unsigned char *data, int32_t length) override
  {
    auto entry = streams.find (connection_id);
    if (entry == streams.end ())
      return failed (EBADF);
    stream_t &stream = entry->second;
    if (stream.peer_closed)
      return outcome (socket_outcome_t::peer_closed);
    uint64_t count = std::min<uint64_t> (stream.takes_per_send, static_cast<uint64_t> (std::max (length, 0)));
    if (count == 0)
      return outcome (socket_outcome_t::nothing_moved);
    stream.output.append (reinterpret_cast<const char *> (data), count);
    return moved (count);
  }

  int64_t queued_for_peer (int32_t connection_id) override
  {
    auto entry = streams.find (connection_id);
    return entry == streams.end () ? -1 : entry->second.queued;
  }

  // Bytes of the connection's input that the core has not read yet.
  size_t unread (int32_t connection_id) const
  {
    auto entry = streams.find (connection_id);
    return entry == streams.end () ? 0 : entry->second.input.size () - entry->second.read;
  }

private:
  static socket_transfer_t outcome (socket_outcome_t kind)
  {
    socket_transfer_t transfer;
    transfer.outcome = kind;
    return transfer;
  }
  static socket_transfer_t failed (int error_number)
  {
    socket_transfer_t transfer = outcome (socket_outcome_t::failed);
    transfer.error_number = error_number;
    return transfer;
  }
  static socket_transfer_t moved (size_t count)
  {
    socket_transfer_t transfer = outcome (socket_outcome_t::moved);
    transfer.count = static_cast<int32_t> (count);
    return transfer;
  }
};
