/*
 * Instantiates each event class named by RMT_WELL_QUERY_EVENT_CLASSES with
 * RMT_INSTANTIATE_EVENT_CLASS.
 */
#include "events/well_query_events.h"

#include "events/gui_con_ext_api_classes.h"
#include "protocol/events/event_class_impl.h"

RMT_WELL_QUERY_EVENT_CLASSES (RMT_INSTANTIATE_EVENT_CLASS)
