/*
 * Implements the listening-socket calls with POSIX and Linux system calls. Addresses travel as raw
 * sockaddr bytes in vectors, which the two local helpers hand back to the system. A listener is
 * set up by resolving, then making a socket, binding it and listening, after which
 * accept_connection drains waiting connections and wait_sockets polls any set of sockets. The
 * peer-text functions turn accepted peer addresses into names with getnameinfo.
 */
#include "dispatcher/server_sockets.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace
{

// The vector must hold a whole sockaddr of its family, as copied from the resolver or from accept.
const sockaddr *as_sockaddr (const std::vector<unsigned char> &address)
{
  return reinterpret_cast<const sockaddr *> (address.data ());
}

socklen_t length_of (const std::vector<unsigned char> &address)
{
  return static_cast<socklen_t> (address.size ());
}

}

// The port becomes a decimal service string, e.g. 8080 gives "8080"; on a resolver error the list
// stays empty because it was cleared first.
int resolve_listen_addresses (const char *host, int32_t port, std::vector<listen_address_t> &addresses)
{
  addresses.clear ();
  addrinfo hints {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // With a null host, AI_PASSIVE makes the resolver return wildcard addresses suitable for bind.
  hints.ai_flags = AI_PASSIVE;
  addrinfo *found = nullptr;
  std::string service = std::to_string (port);
  int result = getaddrinfo (host, service.c_str (), &hints, &found);
  if (result != 0)
    return result;
  for (addrinfo *entry = found; entry; entry = entry->ai_next)
    {
      listen_address_t address;
      address.family = entry->ai_family;
      address.socket_type = entry->ai_socktype;
      address.protocol = entry->ai_protocol;
      address.is_ipv6 = entry->ai_family == AF_INET6;
      const auto *bytes = reinterpret_cast<const unsigned char *> (entry->ai_addr);
      // Each address is copied, so the list outlives freeaddrinfo below.
      address.address.assign (bytes, bytes + entry->ai_addrlen);
      addresses.push_back (std::move (address));
    }
  freeaddrinfo (found);
  return 0;
}

std::string resolver_error_text (int code)
{
  return gai_strerror (code);
}

socket_handle_t new_listening_socket (const listen_address_t &address)
{
  // SOCK_CLOEXEC is set in the same call that makes the socket, so no child started in between
  // inherits it.
  return ::socket (address.family, address.socket_type | SOCK_CLOEXEC, address.protocol);
}

bool bind_reusable (socket_handle_t socket, const listen_address_t &address)
{
  int on = 1;
  // The option must be set before bind to take effect; if setting it fails, nothing is bound.
  if (setsockopt (socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
    return false;
  return ::bind (socket, as_sockaddr (address.address), length_of (address.address)) == 0;
}

bool start_listening (socket_handle_t socket, int backlog)
{
  if (::listen (socket, backlog) != 0)
    return false;
  // The current flags are read first so that O_NONBLOCK is added to them, not put in their place.
  const int flags = ::fcntl (socket, F_GETFL);
  return flags >= 0 && ::fcntl (socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

// A socket bound to port 0 reports the port the system chose; ntohs turns it from network byte
// order.
int32_t local_port_of (socket_handle_t socket)
{
  sockaddr_storage address {};
  socklen_t length = sizeof address;
  if (getsockname (socket, reinterpret_cast<sockaddr *> (&address), &length) != 0)
    return -1;
  if (address.ss_family == AF_INET)
    return ntohs (reinterpret_cast<const sockaddr_in *> (&address)->sin_port);
  if (address.ss_family == AF_INET6)
    return ntohs (reinterpret_cast<const sockaddr_in6 *> (&address)->sin6_port);
  return -1;
}

socket_handle_t accept_connection (socket_handle_t listener, std::vector<unsigned char> &peer_address,
                                   accept_outcome_t &outcome)
{
  sockaddr_storage address {};
  socklen_t length = sizeof address;
  socket_handle_t accepted;
  do
    accepted = accept4 (listener, reinterpret_cast<sockaddr *> (&address), &length, SOCK_CLOEXEC);
  while (accepted < 0 && errno == EINTR);
  if (accepted < 0)
    {
      // A connection that went before it was taken counts as none.
      const bool none = errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED;
      outcome = none ? accept_outcome_t::none_waiting : accept_outcome_t::failed;
      return invalid_socket_handle;
    }
  outcome = accept_outcome_t::accepted;
  const auto *bytes = reinterpret_cast<const unsigned char *> (&address);
  // The kernel may report a length larger than the buffer when it truncated the address, so the
  // copy is clamped.
  peer_address.assign (bytes, bytes + std::min<size_t> (length, sizeof address));
  return accepted;
}

std::string tcp_peer_text (const std::vector<unsigned char> &peer_address)
{
  std::string text = "127.0.0.1";
  char host[65] = {};
  // NI_NAMEREQD makes the lookup fail instead of returning the numeric form, so an unnamed peer
  // keeps the default text.
  if (getnameinfo (as_sockaddr (peer_address), length_of (peer_address), host, sizeof host, nullptr, 0, NI_NAMEREQD)
      == 0)
    text = host;
  char numeric[NI_MAXHOST] = {};
  if (getnameinfo (as_sockaddr (peer_address), length_of (peer_address), numeric, sizeof numeric, nullptr, 0,
                   NI_NUMERICHOST)
      != 0)
    return text;
  if (text == numeric)
    return text;
  return text + " [" + numeric + "]";
}

const std::string &tcp_peer_text_cache_t::text_of (const std::vector<unsigned char> &peer_address)
{
  char numeric[NI_MAXHOST] = {};
  std::string key;
  if (getnameinfo (as_sockaddr (peer_address), length_of (peer_address), numeric, sizeof numeric, nullptr, 0,
                   NI_NUMERICHOST)
      == 0)
    key = numeric;
  // An empty key, from an address with no numeric form, never counts as a hit.
  auto known = texts.find (key);
  if (known != texts.end () && !key.empty ())
    return known->second;
  // The whole cache is dropped at 256 entries, which invalidates every reference it returned
  // before.
  if (texts.size () >= max_addresses)
    texts.clear ();
  // An address without a numeric form is looked up every time.
  return texts.insert_or_assign (key, tcp_peer_text (peer_address)).first->second;
}

std::string tcp_peer_endpoint (const std::vector<unsigned char> &peer_address)
{
  char host[NI_MAXHOST] = {};
  char port[NI_MAXSERV] = {};
  if (getnameinfo (as_sockaddr (peer_address), length_of (peer_address), host, sizeof host, port, sizeof port,
                   NI_NUMERICHOST | NI_NUMERICSERV)
      != 0)
    return std::string ();
  return std::string (host) + " port " + port;
}

bool socket_is_readable (socket_handle_t socket)
{
  pollfd entry {socket, POLLIN, 0};
  return ::poll (&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
}

wait_outcome_t wait_sockets (std::vector<socket_wait_t> &sockets, int wait_ms)
{
  std::vector<pollfd> entries (sockets.size ());
  for (size_t i = 0; i < sockets.size (); ++i)
    {
      socket_wait_t &wait = sockets[i];
      // Read interest wins over hang-up interest; e.g. a socket watched only for hang-up asks for
      // POLLRDHUP alone.
      const short events = static_cast<short> ((wait.watch_readable ? POLLIN : wait.watch_hang_up ? POLLRDHUP : 0)
                                               | (wait.watch_writable ? POLLOUT : 0));
      // The system reports a hang-up and errors whatever is asked: a socket
      // watched for nothing is left out.
      entries[i] = pollfd {events != 0 ? wait.socket : -1, events, 0};
      // The results are reset before polling, so a timeout or failure leaves them all false.
      wait.readable = wait.writable = wait.hung_up = false;
    }
  int result = poll (entries.data (), entries.size (), wait_ms);
  if (result < 0)
    return errno == EINTR ? wait_outcome_t::interrupted : wait_outcome_t::failed;
  if (result == 0)
    return wait_outcome_t::timed_out;
  for (size_t i = 0; i < sockets.size (); ++i)
    {
      socket_wait_t &wait = sockets[i];
      const short events = entries[i].revents;
      // poll reports these conditions whatever was asked, so they set the flag of whatever was
      // watched, and the next read or send tells which case it was.
      const short failed = POLLHUP | POLLERR | POLLNVAL;
      if (wait.watch_readable)
        wait.readable = (events & (POLLIN | failed)) != 0;
      else if (wait.watch_hang_up)
        wait.hung_up = (events & (POLLRDHUP | failed)) != 0;
      // A send tells what failed.
      wait.writable = wait.watch_writable && (events & (POLLOUT | failed)) != 0;
    }
  return wait_outcome_t::ready;
}
