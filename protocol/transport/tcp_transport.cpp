/*
 * Connects a TCP transport in one of two ways: as a client through tcp_connect, or by holding a
 * socket the dispatcher accepted. It also turns connect failures into catalogue errors. connect
 * and attach_borrowed_socket both pass the socket to hold_socket_locked under the transport's spin
 * lock, with a flag that says whether it is borrowed, and close releases it under the same lock.
 * send, send_now and receive each wrap one socket call between begin_call and finish_call. The
 * factory looks connection ids up in the socket loop's table, and create_tcp_transport hands a
 * transport out only after connect succeeded.
 */
#include "protocol/transport/tcp_transport.h"

#include <string>

#include <fmt/format.h>

#include "foundation/vocabulary/error_catalogue.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

// "host:port", an IPv6 address in brackets.
std::string endpoint_text (const std::string &host, int32_t port)
{
  // Any colon marks an IPv6 literal, so "::1" with 5599 gives "[::1]:5599" and "localhost" gives
  // "localhost:5599".
  if (host.find (':') != std::string::npos)
    return fmt::format ("[{}]:{}", host, port);
  return fmt::format ("{}:{}", host, port);
}

// The catalogue text of the code followed by what was tried and why it
// failed, as "Error in getaddrinfo: <facts>" or "Could not connect to host
// <facts>".
rmt_error_t connect_error (int code, const std::string &facts)
{
  const char *separator = code == RMT_ERROR_COULD_NOT_CONNECT ? " " : ": ";
  return rmt_error_t (code, fmt::format ("{}{}{}", rmt_error_message (code), separator, facts));
}

// Why nothing connected: the system's text alone when the one address
// tried is the host as given, else every address with its reason.
std::string connect_failure_facts (const std::string &host, int32_t port, const std::string &failures)
{
  const std::string tried = endpoint_text (host, port);
  const std::string same_address = host + ": ";
  if (failures.rfind (same_address, 0) == 0 && failures.find ("; ") == std::string::npos)
    return fmt::format ("{}: {}", tried, failures.substr (same_address.size ()));
  return fmt::format ("{} ({})", tried, failures);
}

}

rmt_error_t tcp_transport_t::connect (const char *host, int32_t port)
{
  // Closing first means every early return below leaves the transport unconnected.
  close ();
  const std::string address = host ? host : "";
  if (address.empty ())
    return connect_error (RMT_ERROR_GETADDRINFO, "no dispatcher address given");
  // Both argument checks return before any name resolution is tried.
  if (port < 1 || port > 65535)
    return connect_error (RMT_ERROR_GETADDRINFO, fmt::format ("port {} of {} is outside 1-65535", port, address));
  const std::string port_text = std::to_string (port);
  socket_handle_t socket = invalid_socket_handle;
  std::string failure;
  // Only the connected outcome falls through; for the other two, failure holds the system's text.
  switch (tcp_connect (address.c_str (), port_text.c_str (), socket, &failure))
    {
    case tcp_connect_outcome_t::cannot_resolve:
      return connect_error (RMT_ERROR_GETADDRINFO,
                            fmt::format ("cannot resolve {}: {}", endpoint_text (address, port), failure));
    case tcp_connect_outcome_t::no_address_connected:
      return connect_error (RMT_ERROR_COULD_NOT_CONNECT, connect_failure_facts (address, port, failure));
    case tcp_connect_outcome_t::connected:
      break;
    }
  // The socket is taken under the lock because close may run on another thread; false means the
  // transport owns the socket, unlike attach_borrowed_socket.
  spin_lock_guard guard (lock.get ());
  hold_socket_locked (socket, false);
  return rmt_error_t ();
}

rmt_error_t tcp_transport_t::send (const unsigned char *data, int32_t length, int32_t &sent)
{
  socket_holder_p used = begin_call ();
  if (!used)
    return rmt_error_t (RMT_ERROR_NOT_CONNECTED);
  // A null holder means nothing is connected; otherwise finish_call turns the call's outcome into
  // the codes listed with the class, reporting other failures as the given send or receive error.
  return finish_call (used, socket_send (used->socket, data, length), sent, {RMT_ERROR_SEND_ERROR, true});
}

rmt_error_t tcp_transport_t::send_now (const unsigned char *data, int32_t length, int32_t &sent)
{
  socket_holder_p used = begin_call ();
  if (!used)
    return rmt_error_t (RMT_ERROR_NOT_CONNECTED);
  return finish_call (used, socket_send_now (used->socket, data, length), sent, {RMT_ERROR_SEND_ERROR, true});
}

rmt_error_t tcp_transport_t::receive (unsigned char *buffer, int32_t length, int32_t &received)
{
  socket_holder_p used = begin_call ();
  if (!used)
    return rmt_error_t (RMT_ERROR_NOT_CONNECTED);
  return finish_call (used, socket_receive (used->socket, buffer, length), received,
                      {RMT_ERROR_RECEIVE_ERROR, true});
}

void tcp_transport_t::close ()
{
  spin_lock_guard guard (lock.get ());
  release_socket_locked ();
}

void tcp_transport_t::attach_borrowed_socket (socket_handle_t socket)
{
  spin_lock_guard guard (lock.get ());
  hold_socket_locked (socket, true);
}

rmt_tcp_transport_factory_t::rmt_tcp_transport_factory_t (const rmt_server_socket_table_t &sockets_)
  : sockets (sockets_)
{
}

std::unique_ptr<abstract_transport> rmt_tcp_transport_factory_t::create ()
{
  return std::make_unique<tcp_transport_t> ();
}

void rmt_tcp_transport_factory_t::attach_transport (abstract_transport &transport, int32_t connection_id)
{
  auto *tcp = dynamic_cast<tcp_transport_t *> (&transport);
  if (!tcp)
    return;
  auto entry = sockets.find (connection_id);
  // An id the table lacks attaches invalid_socket_handle, so whatever socket was held before is
  // still released.
  tcp->attach_borrowed_socket (entry != sockets.end () ? entry->second : invalid_socket_handle);
}

rmt_error_t create_tcp_transport (const rmt_manager_config_t &config, std::unique_ptr<abstract_transport> &out)
{
  auto transport = std::make_unique<tcp_transport_t> ();
  rmt_error_t result = transport->connect (config.host.c_str (), config.port);
  // out is assigned only on success, so a caller's earlier transport survives a failed connect.
  if (result.ok ())
    out = std::move (transport);
  return result;
}
