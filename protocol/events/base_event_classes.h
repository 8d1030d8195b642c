#pragma once

#include "protocol/events/base_events.h"
#include "protocol/events/event_class_list.h"

// The classes of the base group (protocol/events/base_events.h), in the order the
// group's factory tries them.
#define RMT_BASE_EVENT_CLASSES(X) \
  X (rmt_event_error)             \
  X (rmt_event_notification)      \
  X (rmt_event_api_version)       \
  X (rmt_event_orvn_version)      \
  X (rmt_event_set_job_id)        \
  X (rmt_event_check_api_version) \
  X (rmt_event_register_actor)

using rmt_base_event_classes = RMT_EVENT_CLASS_LIST (RMT_BASE_EVENT_CLASSES);
