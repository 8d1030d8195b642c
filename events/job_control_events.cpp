/*
 * Instantiates every job-control event class that its macro lists.
 */
#include "events/job_control_events.h"

#include "events/gui_con_ext_api_classes.h"
#include "protocol/events/event_class_impl.h"

RMT_JOB_CONTROL_EVENT_CLASSES (RMT_INSTANTIATE_EVENT_CLASS)
