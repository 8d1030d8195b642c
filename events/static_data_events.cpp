/*
 * Instantiates every static-data event class that its macro lists.
 */
#include "events/static_data_events.h"

#include "events/gui_con_ext_api_classes.h"
#include "protocol/events/event_class_impl.h"

RMT_STATIC_DATA_EVENT_CLASSES (RMT_INSTANTIATE_EVENT_CLASS)
