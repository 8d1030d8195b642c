#pragma once

#include <chrono>

#include "protocol/events/rmt_event.h"

// Where the receiver thread delivers an incoming event: the answer handler
// (answers, error events, notifications) or the request handler (requests
// addressed to this side). handle takes ownership of the event.
class rmt_event_handler_t
{
public:
  virtual ~rmt_event_handler_t () = default;
  virtual void handle (rmt_event_p event) = 0;
  // Whether the handler takes another event now; false while it holds as
  // much as it may, and the receiver then reads nothing more (its peer's
  // bytes wait in the transport). Base: always.
  virtual bool has_room () { return true; }
  // Waits up to `wait` for has_room; whether it came. Base: at once.
  virtual bool wait_for_room (std::chrono::milliseconds wait)
  {
    (void) wait;
    return true;
  }
};
