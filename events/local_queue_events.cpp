/*
 * Instantiates every local-queue event class that its macro lists.
 */
#include "events/local_queue_events.h"

#include "events/gui_con_ext_api_classes.h"
#include "protocol/events/event_class_impl.h"

RMT_LOCAL_QUEUE_EVENT_CLASSES (RMT_INSTANTIATE_EVENT_CLASS)
