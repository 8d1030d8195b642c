#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "protocol/transport/socket_calls.h"

// The system calls of the dispatcher's loops on listening sockets: address
// lookup, binding, accepting and waiting for sockets to become ready. Every socket
// made here is close-on-exec. Thread-safe: each call works on the handles it
// is given.

// One address to listen on, as the resolver gave it.
struct listen_address_t
{
  int family = 0;
  int socket_type = 0;
  int protocol = 0;
  bool is_ipv6 = false;
  // A sockaddr of `length` bytes.
  std::vector<unsigned char> address;
};

// The passive stream addresses of host (null: every local address) and
// port, in the resolver's order. 0, or the resolver's error code (its text:
// resolver_error_text).
int resolve_listen_addresses (const char *host, int32_t port, std::vector<listen_address_t> &addresses);
std::string resolver_error_text (int code);

// A new socket for the address; invalid on failure (errno set).
socket_handle_t new_listening_socket (const listen_address_t &address);
// Binds the socket with SO_REUSEADDR, so that a port whose last connection
// is in TIME_WAIT is free while a port with a listener is taken. False on
// failure (errno set).
bool bind_reusable (socket_handle_t socket, const listen_address_t &address);
// Listens; the socket is made non-blocking, so that accept_connection can
// take every connection that waits without ever blocking.
bool start_listening (socket_handle_t socket, int backlog);
// The local port of a bound socket; -1 when it cannot be read.
int32_t local_port_of (socket_handle_t socket);

// What accept_connection gave.
enum class accept_outcome_t
{
  accepted,
  // No connection waits (any more).
  none_waiting,
  failed,
};

// Accepts one connection (a blocking socket); invalid unless the outcome is
// accepted (errno set on failure). peer_address receives the peer's
// sockaddr.
socket_handle_t accept_connection (socket_handle_t listener, std::vector<unsigned char> &peer_address,
                                   accept_outcome_t &outcome);
// The peer text of a TCP connection: "127.0.0.1" unless the address
// resolves to a host name; then the name, followed by " [<numeric
// address>]" when the numeric form differs from it.
std::string tcp_peer_text (const std::vector<unsigned char> &peer_address);

// The peer texts of the addresses a loop has seen, each resolved once (a
// reverse lookup reads the hosts file, or asks a name server, every time):
// tcp_peer_text, kept by numeric address; the cache is emptied when it holds
// max_addresses. Used by one thread.
class tcp_peer_text_cache_t
{
public:
  static constexpr size_t max_addresses = 256;

  const std::string &text_of (const std::vector<unsigned char> &peer_address);

private:
  std::map<std::string, std::string> texts;
};
// The numeric address and port of a TCP peer: "127.0.0.1 port 40222"; empty
// when they cannot be read.
std::string tcp_peer_endpoint (const std::vector<unsigned char> &peer_address);

// What one wait for readable sockets gave.
enum class wait_outcome_t
{
  // Some handles are ready: see `ready`.
  ready,
  timed_out,
  interrupted,
  failed,
};

// One socket of a wait: what to watch it for, and what the wait found.
struct socket_wait_t
{
  socket_handle_t socket = invalid_socket_handle;
  // Also watch for room to send.
  bool watch_writable = false;
  // Watch for data; when not, for the peer's hang-up, when that is
  // watched. A socket watched for nothing is left out of the wait.
  bool watch_readable = true;
  bool watch_hang_up = true;
  // Data has come, or the peer closed, or the socket is in error (a read
  // tells which); only when watched.
  bool readable = false;
  // Room to send, or the socket is in error (only when watched).
  bool writable = false;
  // Not watched for data but for hang-up: the peer has closed (at least
  // its sending side) or the socket is in error.
  bool hung_up = false;
};

// Whether the socket is readable now (a connection waits on a listening
// socket), without waiting.
bool socket_is_readable (socket_handle_t socket);

// Waits at most wait_ms for any socket to become readable (and, where
// watched, writable); fills in what each one is.
wait_outcome_t wait_sockets (std::vector<socket_wait_t> &sockets, int wait_ms);

// The shape of wait_sockets, for loops that let a test put a failing wait in
// its place.
using socket_wait_function_t = std::function<wait_outcome_t (std::vector<socket_wait_t> &sockets, int wait_ms)>;
