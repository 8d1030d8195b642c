/*
 * Instantiates the event class machinery for each listed dispatcher job class.
 */
#include "events/dispatcher_job_events.h"

#include "events/dispatcher_classes.h"
#include "protocol/events/event_class_impl.h"

RMT_DISPATCHER_JOB_EVENT_CLASSES (RMT_INSTANTIATE_EVENT_CLASS)
