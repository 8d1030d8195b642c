#pragma once

#include "foundation/error_record.h"
#include "protocol/wire/actor_type.h"
#include "protocol/events/rmt_event.h"

class rmt_connection_t;
class rmt_request_handle_t;

// Where the peer interfaces hand their events: one operation that sends a
// request to an actor, registration required and without time-out. With a
// handle it returns once the event is queued and fills the handle; without,
// it blocks until the answer has been applied in the calling thread and
// returns the answer's outcome. The event is consumed in every case.
//
// Implemented over a client connection (below) and, in tests, by recorders.
// Thread safety is the implementation's; the connection's allows any thread.
class rmt_request_sender_t
{
public:
  virtual ~rmt_request_sender_t () = default;

  virtual rmt_error_t send_request (rmt_actor_id_t peer, rmt_event_p event, rmt_request_handle_t *handle) = 0;
  // The same for a request that must reach a job launched through this
  // client even when it has not registered yet (a stop): it is then kept
  // until the job registers, and the call returns 0 at once (see
  // rmt_connection_t::send_event_once_started). Base: send_request.
  virtual rmt_error_t send_request_once_started (rmt_actor_id_t peer, rmt_event_p event,
                                                 rmt_request_handle_t *handle);
};

// Sends through a connection's send_event (registration required, no time
// limit). The connection is borrowed and must outlive the sender.
class rmt_connection_request_sender_t final : public rmt_request_sender_t
{
public:
  explicit rmt_connection_request_sender_t (rmt_connection_t &connection_) : connection (connection_) {}

  rmt_error_t send_request (rmt_actor_id_t peer, rmt_event_p event, rmt_request_handle_t *handle) override;
  rmt_error_t send_request_once_started (rmt_actor_id_t peer, rmt_event_p event,
                                         rmt_request_handle_t *handle) override;

private:
  rmt_connection_t &connection;
};
