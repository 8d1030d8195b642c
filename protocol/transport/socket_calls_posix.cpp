/*
 * Implements the socket calls on POSIX: each transfer is one send or recv whose return value
 * classify sorts into moved, nothing moved, peer closed or failed. Sends pass MSG_NOSIGNAL, and
 * the timed and non-waiting variants pass MSG_DONTWAIT and wait with poll, so that wait_ms bounds
 * the wait instead of the socket's blocking mode. A length of zero or less returns before any
 * handle check, and apart from socket_send and socket_receive a negative handle gives a failed
 * outcome with EBADF without a system call. tcp_connect walks the resolver's list and collects one
 * failure text per address.
 */
#include "protocol/transport/socket_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "foundation/system_info.h"
#include "protocol/transport/abstract_transport.h"

namespace
{

// Adds "<numeric address>: <system text>" for one address that did not
// connect to the failure text of tcp_connect (when there is one).
void note_connect_failure (std::string *failure, const addrinfo &address, int error_number)
{
  if (!failure)
    return;
  // Starts as "?" and getnameinfo's result is ignored, so a failed lookup does not prevent the
  // note.
  char numeric[NI_MAXHOST] = "?";
  (void) getnameinfo (address.ai_addr, address.ai_addrlen, numeric, sizeof numeric, nullptr, 0, NI_NUMERICHOST);
  // Notes are joined with "; " in the order the addresses were tried.
  if (!failure->empty ())
    *failure += "; ";
  *failure += std::string (numeric) + ": " + system_error_text (error_number);
}

socket_transfer_t classify (ssize_t result)
{
  socket_transfer_t transfer;
  if (result > 0)
    {
      transfer.outcome = socket_outcome_t::moved;
      transfer.count = static_cast<int32_t> (result);
      return transfer;
    }
  // A zero return from recv is the peer's orderly close.
  if (result == 0)
    {
      transfer.outcome = socket_outcome_t::peer_closed;
      return transfer;
    }
  // errno is read at once, before any other call can change it.
  transfer.error_number = errno;
  switch (transfer.error_number)
    {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    // An interrupted call is treated like a time-out: nothing moved, and no error is reported.
    case EINTR:
      transfer.outcome = socket_outcome_t::nothing_moved;
      break;
    // Reset and broken pipe both mean the peer is gone; EPIPE comes back as an error rather than a
    // signal because sends pass MSG_NOSIGNAL.
    case ECONNRESET:
    case EPIPE:
      transfer.outcome = socket_outcome_t::peer_closed;
      break;
    default:
      transfer.outcome = socket_outcome_t::failed;
      break;
    }
  return transfer;
}

// A moved outcome with count 0, for lengths of zero or less.
socket_transfer_t nothing_to_move ()
{
  socket_transfer_t transfer;
  transfer.outcome = socket_outcome_t::moved;
  return transfer;
}

// Waits until the socket is ready for `events`; false when the wait ended
// first (time-out or interrupted call).
bool wait_ready (socket_handle_t socket, short events, int wait_ms)
{
  pollfd entry {socket, events, 0};
  // poll returns 0 on a time-out and -1 on an error, including EINTR, and both count as not ready;
  // an error or hang-up on the socket counts as ready, so the call that follows reports it.
  return poll (&entry, 1, wait_ms) > 0;
}

socket_transfer_t bad_handle ()
{
  socket_transfer_t transfer;
  // The outcome keeps its default, failed, with EBADF as the reason.
  transfer.error_number = EBADF;
  return transfer;
}

// Makes the non-blocking call `move` (a send or a receive); when it moved
// nothing, waits up to wait_ms for the socket to be ready for `events` and
// makes it once more, ready or not: a local socket tells that it has room
// for a send only once three quarters of its buffer are free, while a send
// goes through as soon as its peer has taken a piece of what it holds (a
// few tens of KiB), so that a peer that reads slowly shows as progress at
// the end of a wait.
template <class Move>
socket_transfer_t move_within (socket_handle_t socket, short events, int wait_ms, Move move)
{
  // The first try never blocks, and only a try that moved nothing leads to a wait. For example, a
  // full send buffer gives EAGAIN, poll waits up to wait_ms, and the second try reports what the
  // socket takes then, or nothing_moved.
  socket_transfer_t transfer = classify (move ());
  if (transfer.outcome != socket_outcome_t::nothing_moved)
    return transfer;
  (void) wait_ready (socket, events, wait_ms);
  // The second try is made even after a time-out, and its result is final: there is no third try.
  return classify (move ());
}

}

socket_transfer_t socket_send (socket_handle_t socket, const unsigned char *data, int32_t length)
{
  if (length <= 0)
    return nothing_to_move ();
  // Blocks as far as the socket's blocking mode and send time-out allow.
  return classify (::send (socket, data, static_cast<size_t> (length), MSG_NOSIGNAL));
}

socket_transfer_t socket_receive (socket_handle_t socket, unsigned char *buffer, int32_t length)
{
  if (length <= 0)
    return nothing_to_move ();
  return classify (::recv (socket, buffer, static_cast<size_t> (length), 0));
}

socket_transfer_t socket_send_now (socket_handle_t socket, const unsigned char *data, int32_t length)
{
  if (length <= 0)
    return nothing_to_move ();
  if (socket < 0)
    return bad_handle ();
  // MSG_DONTWAIT makes this one call non-blocking without changing the socket's mode.
  return classify (::send (socket, data, static_cast<size_t> (length), MSG_NOSIGNAL | MSG_DONTWAIT));
}

socket_transfer_t socket_send_within (socket_handle_t socket, const unsigned char *data,
                                      int32_t length, int wait_ms)
{
  if (length <= 0)
    return nothing_to_move ();
  if (socket < 0)
    return bad_handle ();
  return move_within (socket, POLLOUT, wait_ms, [&] {
    return ::send (socket, data, static_cast<size_t> (length), MSG_NOSIGNAL | MSG_DONTWAIT);
  });
}

socket_transfer_t socket_receive_within (socket_handle_t socket, unsigned char *buffer,
                                         int32_t length, int wait_ms)
{
  if (length <= 0)
    return nothing_to_move ();
  if (socket < 0)
    return bad_handle ();
  return move_within (socket, POLLIN, wait_ms, [&] {
    return ::recv (socket, buffer, static_cast<size_t> (length), MSG_DONTWAIT);
  });
}

socket_transfer_t socket_receive_when_readable (socket_handle_t socket, unsigned char *buffer,
                                                int32_t length, int wait_ms)
{
  if (length <= 0)
    return nothing_to_move ();
  if (socket < 0)
    return bad_handle ();
  // Waiting for readable bytes only keeps the thread asleep while the peer reads what this side
  // sent.
  if (!wait_ready (socket, POLLIN, wait_ms))
    {
      socket_transfer_t transfer;
      transfer.outcome = socket_outcome_t::nothing_moved;
      return transfer;
    }
  // Once poll reports ready, the non-blocking recv takes what is there; a hang-up gives 0, which
  // classify reports as peer_closed.
  return classify (::recv (socket, buffer, static_cast<size_t> (length), MSG_DONTWAIT));
}

int64_t socket_queued_for_peer (socket_handle_t socket)
{
  int queued = 0;
  // SIOCOUTQ writes an int; a negative handle or a failed ioctl gives -1.
  if (socket < 0 || ioctl (socket, SIOCOUTQ, &queued) != 0)
    return -1;
  return queued;
}

bool clear_handle_inherit (socket_handle_t socket)
{
  int flags = fcntl (socket, F_GETFD);
  // Keeps the other descriptor flags and adds FD_CLOEXEC.
  return flags != -1 && fcntl (socket, F_SETFD, flags | FD_CLOEXEC) == 0;
}

bool set_socket_timeouts (socket_handle_t socket)
{
  // Splits milliseconds into seconds and microseconds: 2000 ms gives {2, 0}, and 2500 would give
  // {2, 500000}.
  timeval wait {transport_wait_ms / 1000, (transport_wait_ms % 1000) * 1000};
  // Both options are attempted even when the first fails, and the result is true only if both were
  // set.
  bool receive_set = setsockopt (socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) == 0;
  bool send_set = setsockopt (socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait) == 0;
  return receive_set && send_set;
}

bool set_socket_no_delay (socket_handle_t socket)
{
  int on = 1;
  return setsockopt (socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

void shutdown_socket (socket_handle_t socket)
{
  // SHUT_RDWR wakes calls blocked in other threads but, unlike close, leaves the descriptor number
  // in use.
  if (socket >= 0)
    ::shutdown (socket, SHUT_RDWR);
}

void stop_receiving (socket_handle_t socket)
{
  if (socket >= 0)
    ::shutdown (socket, SHUT_RD);
}

void close_socket (socket_handle_t socket)
{
  if (socket >= 0)
    ::close (socket);
}

bool socket_handle_is_open (socket_handle_t socket)
{
  return socket >= 0 && fcntl (socket, F_GETFD) != -1;
}

tcp_connect_outcome_t tcp_connect (const char *host, const char *port_text, socket_handle_t &socket,
                                   std::string *failure)
{
  // The handle starts invalid, so every failing path returns it that way.
  socket = invalid_socket_handle;
  if (failure)
    failure->clear ();
  addrinfo hints {};
  // AF_UNSPEC takes both IPv4 and IPv6 results.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *addresses = nullptr;
  const int resolved = getaddrinfo (host, port_text, &hints, &addresses);
  if (resolved != 0)
    {
      if (failure)
        *failure = resolved == EAI_SYSTEM ? system_error_text (errno) : std::string (gai_strerror (resolved));
      return tcp_connect_outcome_t::cannot_resolve;
    }
  for (addrinfo *address = addresses; address; address = address->ai_next)
    {
      // SOCK_CLOEXEC sets close-on-exec at creation, so an exec in another thread cannot inherit
      // the socket between two calls.
      int candidate = ::socket (address->ai_family, address->ai_socktype | SOCK_CLOEXEC,
                                address->ai_protocol);
      if (candidate < 0)
        {
          note_connect_failure (failure, *address, errno);
          continue;
        }
      if (::connect (candidate, address->ai_addr, address->ai_addrlen) != 0)
        {
          note_connect_failure (failure, *address, errno);
          ::close (candidate);
          continue;
        }
      // Failures to set these options are ignored, and the connection is kept either way.
      set_socket_timeouts (candidate);
      set_socket_no_delay (candidate);
      socket = candidate;
      break;
    }
  // The address list is freed on both the success and the failure path, after the loop has stopped
  // using it.
  freeaddrinfo (addresses);
  return socket >= 0 ? tcp_connect_outcome_t::connected : tcp_connect_outcome_t::no_address_connected;
}

std::string socket_error_text (int error_number)
{
  return system_error_text (error_number);
}

socket_holder_t::~socket_holder_t ()
{
  // A borrowed handle belongs to the dispatcher's table, which closes it itself.
  if (!borrowed)
    close_socket (socket);
}
