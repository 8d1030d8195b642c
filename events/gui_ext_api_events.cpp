#include "events/gui_ext_api_events.h"

#include "protocol/event_class_impl.h"

template class rmt_event_class<rmt_event_external_start_graphical_document, rmt_answer_flag_event_t,
                               rmt_with_callback>;
template class rmt_event_class<rmt_event_external_launch_job_on_cluster_in_remote_gui, rmt_answer_flag_event_t>;
template class rmt_event_class<rmt_event_external_is_job_on_cluster_in_remote_gui_finished,
                               rmt_answer_flag_event_t>;
template class rmt_event_class<rmt_event_external_stop_job_in_remote_gui, rmt_answer_flag_event_t>;
template class rmt_event_class<rmt_event_is_document_closed, rmt_answer_flag_event_t>;
template class rmt_event_class<rmt_event_external_ask_to_close, rmt_answer_flag_event_t>;
template class rmt_event_class<rmt_event_external_run, rmt_answer_flag_event_t>;
template class rmt_event_class<rmt_event_external_pause, rmt_answer_flag_event_t>;

rmt_event_p rmt_gui_ext_api_group_t::create (int32_t id) const
{
  switch (id)
    {
    case rmt_event_external_start_graphical_document::event_id:
      return rmt_event_external_start_graphical_document::create ();
    case rmt_event_external_launch_job_on_cluster_in_remote_gui::event_id:
      return rmt_event_external_launch_job_on_cluster_in_remote_gui::create ();
    case rmt_event_external_is_job_on_cluster_in_remote_gui_finished::event_id:
      return rmt_event_external_is_job_on_cluster_in_remote_gui_finished::create ();
    case rmt_event_external_stop_job_in_remote_gui::event_id:
      return rmt_event_external_stop_job_in_remote_gui::create ();
    case rmt_event_is_document_closed::event_id:
      return rmt_event_is_document_closed::create ();
    case rmt_event_external_ask_to_close::event_id:
      return rmt_event_external_ask_to_close::create ();
    case rmt_event_external_run::event_id:
      return rmt_event_external_run::create ();
    case rmt_event_external_pause::event_id:
      return rmt_event_external_pause::create ();
    default:
      return nullptr;
    }
}

void register_gui_ext_api_event_group ()
{
  rmt_event_groups ().append (std::make_unique<rmt_gui_ext_api_group_t> ());
}
