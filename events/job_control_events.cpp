#include "events/job_control_events.h"

#include "protocol/event_class_impl.h"

template class rmt_event_class<rmt_event_stop>;
template class rmt_event_class<rmt_event_run_to_date>;
template class rmt_event_class<rmt_event_current_step>;
template class rmt_event_class<rmt_event_total_steps>;
template class rmt_event_class<rmt_event_get_time_moment>;
template class rmt_event_class<rmt_event_state>;
template class rmt_event_class<rmt_event_get_objects_count, rmt_event_t, rmt_with_callback>;
template class rmt_event_class<rmt_event_get_objects_names, rmt_event_t, rmt_with_callback>;
