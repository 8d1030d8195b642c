#include "events/local_queue_events.h"

#include "protocol/event_class_impl.h"

template class rmt_event_class<rmt_event_get_local_dispatcher_features, rmt_answer_flag_event_t>;
template class rmt_event_class<rmt_event_get_main_window_actor_id, rmt_answer_flag_event_t>;
template class rmt_event_class<rmt_event_start_gui_window, rmt_answer_flag_event_t>;
template class rmt_event_class<rmt_event_get_local_dispathcer_logs, rmt_answer_flag_event_t>;
template class rmt_event_class<rmt_event_external_get_gui_document_process_id, rmt_answer_flag_event_t,
                               rmt_with_callback>;
