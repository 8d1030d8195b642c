#pragma once

#include "protocol/events/rmt_event.h"

// Where the receiver thread delivers an incoming event: the answer handler
// (answers, error events, notifications) or the request handler (requests
// addressed to this side). handle takes ownership of the event.
class rmt_event_handler_t
{
public:
  virtual ~rmt_event_handler_t () = default;
  virtual void handle (rmt_event_p event) = 0;
};
