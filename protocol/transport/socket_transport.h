#pragma once

#include "protocol/transport/abstract_transport.h"
#include "protocol/transport/socket_calls.h"

// What the TCP and the local-socket transports share: the socket holder
// (`socket_holder`, guarded by `lock`) and the handling of one call on it.
//
// A call takes a reference to the holder under `lock`, releases `lock`, moves
// bytes, and then turns the outcome into the transport's result. Closing
// drops the transport's reference and shuts the socket down so that a call
// blocked in another thread returns at once: an owned socket in both
// directions, a borrowed one in its receiving direction only (its owner may
// still send on it); the descriptor of an owned socket closes when the last
// reference goes. A call that finds its holder
// gone (closed, or replaced by a new connect or attach) reports
// RMT_ERROR_NOT_CONNECTED (6) unless it moved bytes.
class socket_transport_t : public abstract_transport
{
public:
  // Closes the socket unless it is borrowed.
  ~socket_transport_t () override;

  // How an implementation reports the failure of one call.
  struct failure_policy_t
  {
    // The code of a failure other than a lost peer.
    int failure_code;
    // Whether a lost peer or a failure closes the transport.
    bool close_on_failure;
  };

protected:
  // The socket, or null when not connected. Under `lock`.
  socket_holder_p socket_holder;

  // Under `lock`: a reference to the holder for one call, or null when the
  // transport is not connected.
  socket_holder_p begin_call ();
  // The transport's result for the outcome of a call made with `used`.
  rmt_error_t finish_call (const socket_holder_p &used, const socket_transfer_t &transfer,
                           int32_t &count, failure_policy_t policy);
  // Under `lock`: lets go of the socket (shutting it down as above) and
  // clears `connected`.
  void release_socket_locked ();
  // Under `lock`: release_socket_locked, then holds `socket` and sets
  // `connected`.
  void hold_socket_locked (socket_handle_t socket, bool borrowed);
};
