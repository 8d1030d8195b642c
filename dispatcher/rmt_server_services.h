#pragma once

#include <cstdint>

#include "protocol/wire/actor_type.h"
#include "protocol/events/rmt_event.h"

// What the dispatcher core does for its engine: the events and job
// notifications that go out after the current loop turn. The core
// implements it and hands it to its engine (rmt_server_engine::attach)
// before it first calls the engine; it outlives the engine's calls.
// Dispatcher thread only.
class rmt_server_services_t
{
public:
  // Sends `event` to its peer_actor_id after the loop turn, shown as coming
  // from shown_sender (0 when the dispatcher itself answers).
  virtual void queue_delayed_event (rmt_event_p event, rmt_actor_id_t shown_sender) = 0;
  // Broadcasts a job notification (an rmt_notification_type_t value) to the
  // clients after the loop turn.
  virtual void queue_notification (int32_t type, int32_t job_id) = 0;

protected:
  ~rmt_server_services_t () = default;
};
