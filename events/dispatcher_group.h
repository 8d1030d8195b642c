#pragma once

#include <cstdint>

#include "protocol/events/rmt_event_group.h"

// Creates the events that an actor exchanges with a job dispatcher by id
// (19, 30 to 40, 42 to 54, 63, 64, 69, 71 to 73, 129, 130, 132, 145, without
// 41 and 49): the classes of events/dispatcher_classes.h.
class rmt_dispatcher_group_t final : public rmt_event_group_t
{
public:
  rmt_event_p create (int32_t id) const override;
};

// Appends one rmt_dispatcher_group_t to rmt_event_groups ().
void register_dispatcher_event_group ();
