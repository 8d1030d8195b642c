#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "protocol/transport/socket_calls.h"

// Loopback sockets for transport tests. Each object closes what it holds.
namespace socket_test
{

// A TCP socket bound to an ephemeral port of 127.0.0.1; listening unless
// asked not to (a bound socket that does not listen refuses connections).
class loopback_port
{
public:
  socket_handle_t socket = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int32_t port = 0;

  explicit loopback_port (bool listening = true)
  {
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    bind (socket, reinterpret_cast<sockaddr *> (&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname (socket, reinterpret_cast<sockaddr *> (&address), &size);
    port = ntohs (address.sin_port);
    if (listening)
      listen (socket, 8);
  }
  ~loopback_port () { stop_listening (); }

  // The next connection, with the transport time-outs set.
  socket_handle_t accept_one () const
  {
    socket_handle_t accepted = accept4 (socket, nullptr, nullptr, SOCK_CLOEXEC);
    set_socket_timeouts (accepted);
    set_socket_no_delay (accepted);
    return accepted;
  }

  // Closes the socket: a connection still waiting to be accepted is reset.
  // Only by the thread that accepts.
  void stop_listening ()
  {
    if (socket >= 0)
      ::close (socket);
    socket = invalid_socket_handle;
  }
};

// Waits until a connection waits on the listening socket (true), limit_ms
// passes or *given_up is set (false).
inline bool wait_for_connection (socket_handle_t listener, int limit_ms, const std::atomic<bool> &given_up)
{
  constexpr int slice_ms = 50;
  for (int waited_ms = 0; waited_ms < limit_ms && !given_up.load (); waited_ms += slice_ms)
    {
      pollfd ready {listener, POLLIN, 0};
      if (::poll (&ready, 1, slice_ms) > 0)
        return true;
    }
  return false;
}

// Closes the handle it holds unless released.
struct scoped_socket
{
  socket_handle_t socket = invalid_socket_handle;
  explicit scoped_socket (socket_handle_t socket_) : socket (socket_) {}
  scoped_socket (const scoped_socket &) = delete;
  scoped_socket &operator= (const scoped_socket &) = delete;
  ~scoped_socket () { close_socket (socket); }
  void close ()
  {
    close_socket (socket);
    socket = invalid_socket_handle;
  }
};

// Moves exactly `length` bytes through the socket, waiting through its
// time-outs; false when the peer closed or the socket failed first.
inline bool transfer_all (socket_handle_t socket, unsigned char *bytes, int64_t length, bool sending)
{
  int64_t done = 0;
  while (done < length)
    {
      int32_t chunk = static_cast<int32_t> (length - done);
      socket_transfer_t transfer = sending ? socket_send (socket, bytes + done, chunk)
                                           : socket_receive (socket, bytes + done, chunk);
      if (transfer.outcome == socket_outcome_t::moved)
        done += transfer.count;
      else if (transfer.outcome != socket_outcome_t::nothing_moved)
        return false;
    }
  return true;
}

}
