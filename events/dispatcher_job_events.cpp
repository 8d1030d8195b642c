#include "events/dispatcher_job_events.h"

#include "protocol/event_class_impl.h"

template class rmt_event_class<rmt_event_start_job>;
template class rmt_event_class<rmt_event_start_job_get_stdouterr, rmt_event_t, rmt_with_callback>;
template class rmt_event_class<rmt_event_launch_runorvn_sh, rmt_answer_flag_event_t>;
template class rmt_event_class<rmt_event_kill_job>;
template class rmt_event_class<rmt_event_change_queue_of_job>;
template class rmt_event_class<rmt_event_authenticate>;
template class rmt_event_class<rmt_event_authenticate_by_crypted_password>;
template class rmt_event_class<rmt_event_get_dispatcher_feature_list>;
template class rmt_event_class<rmt_event_get_version_suffix_list>;
template class rmt_event_class<rmt_event_get_user_version_suffix_list>;
template class rmt_event_class<rmt_event_get_version_ext_info, rmt_answer_flag_event_t>;
template class rmt_event_class<rmt_event_actor_finished, rmt_answer_flag_event_t>;
