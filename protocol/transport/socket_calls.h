#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The system calls that the transports and the local dispatcher make on
// stream sockets (TCP and local), with their results sorted into the few
// cases the transports tell apart. Every socket made here is created
// close-on-exec, and every send is made so that a vanished peer gives an
// error, never a signal. Thread-safe: each call works on the socket it is
// given and on nothing else.

using socket_handle_t = int;
constexpr socket_handle_t invalid_socket_handle = -1;

// What one transfer call did.
enum class socket_outcome_t
{
  // Some bytes moved: `count` says how many.
  moved,
  // The wait ended (time-out, interrupted call) and nothing moved.
  nothing_moved,
  // The peer closed or reset the connection.
  peer_closed,
  // Any other failure: `error_number` tells which.
  failed,
};

struct socket_transfer_t
{
  socket_outcome_t outcome = socket_outcome_t::failed;
  int32_t count = 0;
  int error_number = 0;
};

// One send or receive that blocks as long as the socket's own send or
// receive time-out allows (set_socket_timeouts). A length of 0 or less
// moves nothing and reports `moved` with count 0.
socket_transfer_t socket_send (socket_handle_t socket, const unsigned char *data, int32_t length);
socket_transfer_t socket_receive (socket_handle_t socket, unsigned char *buffer, int32_t length);
// A send that never waits, whatever the socket's blocking mode: what the
// socket takes at once moves, and a full socket reports nothing_moved.
socket_transfer_t socket_send_now (socket_handle_t socket, const unsigned char *data, int32_t length);
// The same, waiting at most wait_ms for the socket to become ready whatever
// its blocking mode and time-outs, and trying once more as the wait ends,
// ready or not (a peer that has taken a little frees room before a local
// socket tells it is ready).
socket_transfer_t socket_send_within (socket_handle_t socket, const unsigned char *data,
                                      int32_t length, int wait_ms);
socket_transfer_t socket_receive_within (socket_handle_t socket, unsigned char *buffer,
                                         int32_t length, int wait_ms);
// The same, for a reader that usually finds nothing yet: waits for bytes
// first and then takes them without blocking. On a local stream socket a
// thread blocked in a receive is woken each time the peer reads what this
// side wrote (the socket's room to write grew); a thread that waits in poll
// for bytes only is not.
socket_transfer_t socket_receive_when_readable (socket_handle_t socket, unsigned char *buffer,
                                                int32_t length, int wait_ms);

// What the socket still holds for its peer (SIOCOUTQ), so that a sender
// that the peer takes nothing from now can tell whether the peer took
// anything since it last looked: it falls only as the peer takes. On TCP
// the bytes that the peer's system has not acknowledged yet (sent or not);
// on a local stream socket the memory of the pieces the peer's program has
// not read to their end (not a count of bytes). -1 when the call fails.
int64_t socket_queued_for_peer (socket_handle_t socket);

// Keeps the handle out of child processes. False when the call fails.
bool clear_handle_inherit (socket_handle_t socket);
// Send and receive time-outs of transport_wait_ms (2000 ms). False when the
// call fails.
bool set_socket_timeouts (socket_handle_t socket);
// Sends small writes at once (TCP only). False when the call fails.
bool set_socket_no_delay (socket_handle_t socket);
// Ends both directions: a call blocked on the socket in another thread
// returns, and the peer sees the connection closed. The handle stays open.
void shutdown_socket (socket_handle_t socket);
// Ends the receiving direction only: a receive blocked on the socket in
// another thread returns at once, while the socket still sends (for a
// socket that its owner lends). The handle stays open.
void stop_receiving (socket_handle_t socket);
// Closes the handle; an invalid handle is left alone.
void close_socket (socket_handle_t socket);

// Whether the descriptor is open (for checks that a borrowed socket was not
// closed).
bool socket_handle_is_open (socket_handle_t socket);

enum class tcp_connect_outcome_t
{
  connected,
  cannot_resolve,
  no_address_connected,
};

// Resolves host and port text (any address family, stream sockets) and
// connects to the first address that accepts, in the order returned. On
// success `socket` is a connected socket with the transport time-outs and
// no-delay set; otherwise it is left invalid and, when `failure` is given,
// it gets why: the resolver's text, or for every address tried its
// numeric form and the system's text, as "<address>: <reason>" joined by
// "; ".
tcp_connect_outcome_t tcp_connect (const char *host, const char *port_text, socket_handle_t &socket,
                                   std::string *failure = nullptr);

// The system's text for an error number.
std::string socket_error_text (int error_number);

// A socket handle that a transport holds: owned (closed when the last
// reference goes) or borrowed (never closed here: it belongs to the local
// dispatcher's table). Held through socket_holder_p, so that a call that
// is moving bytes keeps an owned handle open even after its transport let
// go of it: a descriptor number is never closed and reused under a running
// call. Immutable after construction; thread-safe.
class socket_holder_t
{
public:
  const socket_handle_t socket;
  const bool borrowed;

  socket_holder_t (socket_handle_t socket_, bool borrowed_) : socket (socket_), borrowed (borrowed_) {}
  socket_holder_t (const socket_holder_t &) = delete;
  socket_holder_t &operator= (const socket_holder_t &) = delete;
  ~socket_holder_t ();
};

using socket_holder_p = std::shared_ptr<socket_holder_t>;
