/*
 * Carries out the holder protocol: begin_call copies the holder reference under the lock, and the
 * transfer runs without the lock. finish_call then compares the copied reference with the current
 * one, to tell whether the transport was closed or attached again in the meantime.
 */
#include "protocol/transport/socket_transport.h"

#include "foundation/vocabulary/rmt_error_codes.h"

socket_transport_t::~socket_transport_t ()
{
  spin_lock_guard guard (lock.get ());
  release_socket_locked ();
}

socket_holder_p socket_transport_t::begin_call ()
{
  spin_lock_guard guard (lock.get ());
  if (!connected)
    return nullptr;
  return socket_holder;
}

rmt_error_t socket_transport_t::finish_call (const socket_holder_p &used, const socket_transfer_t &transfer,
                                             int32_t &count, failure_policy_t policy)
{
  // Moved bytes are reported as moved even when the transport was closed during the call.
  if (transfer.outcome == socket_outcome_t::moved)
    {
      count = transfer.count;
      return rmt_error_t ();
    }
  {
    spin_lock_guard guard (lock.get ());
    // Compares pointers, so any new holder counts as a different connection, even one for the same
    // descriptor number.
    if (socket_holder != used)
      return rmt_error_t (RMT_ERROR_NOT_CONNECTED);
  }
  if (transfer.outcome == socket_outcome_t::nothing_moved)
    return rmt_error_t (transport_nothing_moved);
  // Comes after the holder check, so a call that belongs to an old connection never closes a new
  // one.
  if (policy.close_on_failure)
    close ();
  if (transfer.outcome == socket_outcome_t::peer_closed)
    return rmt_error_t (RMT_ERROR_CONNECTION_LOST);
  return rmt_error_t (policy.failure_code, socket_error_text (transfer.error_number));
}

void socket_transport_t::release_socket_locked ()
{
  if (socket_holder && socket_holder->borrowed)
    stop_receiving (socket_holder->socket);
  else if (socket_holder)
    shutdown_socket (socket_holder->socket);
  socket_holder.reset ();
  connected = false;
}

void socket_transport_t::hold_socket_locked (socket_handle_t socket, bool borrowed)
{
  release_socket_locked ();
  socket_holder = std::make_shared<socket_holder_t> (socket, borrowed);
  connected = true;
}
