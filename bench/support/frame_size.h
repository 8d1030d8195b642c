#pragma once

// The bytes of the frame that carries an event (header, packed message,
// trailer), so that a raw reference can move as many. Header-only, for
// bench programs; a failure ends the run.

#include <cstddef>

#include "bench/support/must_succeed.h"
#include "foundation/packed_buffer.h"
#include "protocol/events/rmt_event.h"
#include "protocol/events/rmt_message.h"
#include "protocol/wire/wire_frame.h"

namespace bench_support
{

// With request number 1 (the event's peer actor id as it is).
inline size_t frame_size_of (rmt_event_t &event)
{
  event.request_number = 1;
  rmt_message_t message;
  must_succeed (event.write (message), "write");
  packed_buffer frame;
  // Doubling growth: the default's 1 MiB step would take and free a block
  // large enough to change how the allocator serves the run's large blocks.
  frame.growth_mode = 1;
  must_succeed (append_frame (frame, message, event.peer_actor_id), "append_frame");
  return static_cast<size_t> (frame.size);
}

} // namespace bench_support
