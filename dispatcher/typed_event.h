#pragma once

#include "foundation/error_record.h"
#include "protocol/events/rmt_event.h"

// Runs `handler` on the event as its class T, or gives otherwise (event)
// when the event is of another class (an id that the event groups map to
// another class is not served by the caller). Stateless; any thread.
template <class T, class Handler, class Otherwise>
rmt_error_t handle_as (rmt_event_t &event, Handler handler, Otherwise otherwise)
{
  auto *typed = dynamic_cast<T *> (&event);
  return typed ? handler (*typed) : otherwise (event);
}
