/*
 * Implements the pipe transport on top of the socket holder handling of socket_transport_t. A
 * client connects and owns a private instance record, while the server's factory attaches a
 * transport to a borrowed instance found by connection id. A receive first drains the instance's
 * read-ahead header bytes under the lock and only then reads the socket, while sends go straight
 * to the socket. Each change of state (connect, attach, close, destruction) detaches first under
 * the lock, so a transport refers to at most one instance and one socket holder at a time.
 */
#include "protocol/transport/pipe_transport.h"

#include <algorithm>
#include <cstring>

#include "protocol/transport/local_socket.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

// Failures other than a lost peer: 118 with the system's text; the channel
// closes the transport.
constexpr socket_transport_t::failure_policy_t pipe_failure_policy {RMT_ERROR_CUSTOM, false};

}

// Detaches under the lock before the base destructor runs, so `instance` stops pointing at a
// record that the pipe loop owns; a borrowed socket only stops receiving.
pipe_transport_t::~pipe_transport_t ()
{
  spin_lock_guard guard (lock.get ());
  detach_locked ();
}

rmt_error_t pipe_transport_t::connect (const std::string &pipe_name)
{
  // Lets go of any earlier instance or socket first, so a connect that fails leaves the transport
  // not connected.
  close ();
  std::string path;
  rmt_error_t result = local_socket_path (pipe_name, path);
  if (!result.ok ())
    return result;
  socket_handle_t socket = invalid_socket_handle;
  result = local_socket_connect (path, socket);
  if (!result.ok ())
    return result;
  // The socket is ours and blocking, with its own time-outs. A receive waits
  // in poll and then reads without blocking, so that the peer's reads of
  // what this side sends do not wake the receiving thread.
  set_socket_timeouts (socket);
  spin_lock_guard guard (lock.get ());
  // Detaches again under the lock, since another thread may have used the transport since close;
  // the old owned record is freed when owned_instance is replaced.
  detach_locked ();
  owned_instance = std::make_unique<pipe_instance_t> ();
  owned_instance->pipe = socket;
  instance = owned_instance.get ();
  // False: the transport owns this socket, so its holder closes the descriptor when the last
  // reference goes.
  hold_socket_locked (socket, false);
  return rmt_error_t ();
}

rmt_error_t pipe_transport_t::send (const unsigned char *data, int32_t length, int32_t &sent)
{
  socket_holder_p used = begin_call ();
  if (!used)
    return rmt_error_t (RMT_ERROR_NOT_CONNECTED);
  // With pipe_failure_policy a failure never closes the transport here; the channel over it
  // decides that.
  return finish_call (used, socket_send_within (used->socket, data, length, transport_wait_ms), sent,
                      pipe_failure_policy);
}

rmt_error_t pipe_transport_t::send_now (const unsigned char *data, int32_t length, int32_t &sent)
{
  socket_holder_p used = begin_call ();
  if (!used)
    return rmt_error_t (RMT_ERROR_NOT_CONNECTED);
  return finish_call (used, socket_send_now (used->socket, data, length), sent, pipe_failure_policy);
}

rmt_error_t pipe_transport_t::receive (unsigned char *buffer, int32_t length, int32_t &received)
{
  socket_holder_p used;
  bool owned = false;
  {
    spin_lock_guard guard (lock.get ());
    if (!connected)
      return rmt_error_t (RMT_ERROR_NOT_CONNECTED);
    // Read-ahead bytes are handed out on their own, even when fewer than asked for: with 3 unread
    // bytes and length 16 the call returns 3 and does not touch the socket.
    if (take_unread_locked (buffer, length, received))
      return rmt_error_t ();
    used = socket_holder;
    // Only a client's own socket waits in poll before reading; a borrowed server socket uses the
    // try, wait, try-again receive.
    owned = owned_instance != nullptr;
  }
  socket_transfer_t transfer = owned ? socket_receive_when_readable (used->socket, buffer, length, transport_wait_ms)
                                     : socket_receive_within (used->socket, buffer, length, transport_wait_ms);
  return finish_call (used, transfer, received, pipe_failure_policy);
}

bool pipe_transport_t::take_unread_locked (unsigned char *buffer, int32_t length, int32_t &received)
{
  if (!instance || instance->unread_count <= 0 || length <= 0)
    return false;
  // Example: unread 2, unread_count 6 and length 4 copy header_bytes[2..5], leaving unread 6 and
  // unread_count 2.
  int32_t count = static_cast<int32_t> (std::min<int64_t> (length, instance->unread_count));
  std::memcpy (buffer, instance->header_bytes.data () + instance->unread, static_cast<size_t> (count));
  instance->unread += count;
  instance->unread_count -= count;
  received = count;
  return true;
}

void pipe_transport_t::close ()
{
  spin_lock_guard guard (lock.get ());
  detach_locked ();
}

void pipe_transport_t::detach_locked ()
{
  // Marks the owned record's handle invalid; the holder reference, not the record, decides when
  // the descriptor closes.
  if (owned_instance)
    owned_instance->pipe = invalid_socket_handle;
  instance = nullptr;
  release_socket_locked ();
}

void pipe_transport_t::attach_instance (pipe_instance_t &server_instance)
{
  spin_lock_guard guard (lock.get ());
  detach_locked ();
  // Frees a client-side record; its socket holder was already released by detach_locked.
  owned_instance.reset ();
  instance = &server_instance;
  // True: the socket stays the pipe loop's, so releasing it later only stops receiving and never
  // closes it.
  hold_socket_locked (server_instance.pipe, true);
}

rmt_pipe_transport_factory_t::rmt_pipe_transport_factory_t (rmt_pipe_instance_table_t &table_)
  : table (table_)
{
}

std::unique_ptr<abstract_transport> rmt_pipe_transport_factory_t::create ()
{
  return std::make_unique<pipe_transport_t> ();
}

void rmt_pipe_transport_factory_t::attach_transport (abstract_transport &transport, int32_t connection_id)
{
  // dynamic_cast gives null for a transport of another kind, which is then left unattached.
  auto *pipe = dynamic_cast<pipe_transport_t *> (&transport);
  pipe_instance_t *found = table.find_instance (connection_id);
  if (pipe && found)
    pipe->attach_instance (*found);
}

rmt_error_t create_pipe_transport (const rmt_manager_config_t &config, std::unique_ptr<abstract_transport> &out)
{
  auto transport = std::make_unique<pipe_transport_t> ();
  // On failure `out` is left as it was and the new transport is destroyed on return.
  rmt_error_t result = transport->connect (config.second_address);
  if (result.ok ())
    out = std::move (transport);
  return result;
}
