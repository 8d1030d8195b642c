/*
 * Forwards request events to a connection: the connection-backed sender hands each to send_event,
 * or to send_event_once_started for requests that must wait for a job to register, while the base
 * class's once-started variant simply calls send_request.
 */
#include "api/iface/rmt_request_sender.h"

#include <utility>

#include "protocol/connection/rmt_connection.h"

rmt_error_t rmt_connection_request_sender_t::send_request (rmt_actor_id_t peer, rmt_event_p event,
                                                           rmt_request_handle_t *handle)
{
  // send_event takes the peer by reference and leaves it at -1.
  rmt_actor_id_t target = peer;
  return connection.send_event (target, event, handle, true, -1);
}

rmt_error_t rmt_request_sender_t::send_request_once_started (rmt_actor_id_t peer, rmt_event_p event,
                                                             rmt_request_handle_t *handle)
{
  // Senders that do not override this treat a once-started request as an ordinary one.
  return send_request (peer, std::move (event), handle);
}

rmt_error_t rmt_connection_request_sender_t::send_request_once_started (rmt_actor_id_t peer, rmt_event_p event,
                                                                        rmt_request_handle_t *handle)
{
  rmt_actor_id_t target = peer;
  return connection.send_event_once_started (target, event, handle);
}
