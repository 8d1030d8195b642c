// The graphical-document, main-window, queue-manager and dispatcher
// interfaces.

#include "api/iface/rmt_peer_interfaces.h"

// The peer is whatever actor id the caller passes, unlike the other interfaces here, which take
// fixed ids or ids derived from a job.
rmt_iface_to_viz_document_for_external_client_t::rmt_iface_to_viz_document_for_external_client_t (
  rmt_request_sender_t *client_, rmt_actor_id_t document_actor_id)
  : rmt_peer_link_t (client_, document_actor_id)
{
}

rmt_error_t rmt_iface_to_viz_document_for_external_client_t::external_ask_to_close (rmt_request_handle_t *handle)
{
  // This carries nothing and binds nothing. close_before_free sends it through own_question::tell
  // and drops the answer.
  return request<rmt_event_external_ask_to_close> (handle, std::tuple (), std::tuple ());
}

rmt_error_t rmt_iface_to_viz_document_for_external_client_t::external_run (rmt_request_handle_t *handle)
{
  // run and pause are the same empty exchange under different event types.
  return request<rmt_event_external_run> (handle, std::tuple (), std::tuple ());
}

rmt_error_t rmt_iface_to_viz_document_for_external_client_t::external_pause (rmt_request_handle_t *handle)
{
  return request<rmt_event_external_pause> (handle, std::tuple (), std::tuple ());
}

// The peer is the fixed rmt_main_window_actor_id, so every such object addresses the same actor.
rmt_iface_to_main_window_for_external_client_t::rmt_iface_to_main_window_for_external_client_t (
  rmt_request_sender_t *client_)
  : rmt_peer_link_t (client_, rmt_main_window_actor_id)
{
}

rmt_error_t rmt_iface_to_main_window_for_external_client_t::external_start_graphical_document (
  const rmt_start_params &start_params, rmt_actor_id_t *new_actor_id,
  rmt_event_external_start_graphical_document::answer_callback_t callback, rmt_request_handle_t *handle)
{
  // start_params goes by reference through std::tie. The new document's actor id is written to
  // *new_actor_id, and the callback is forwarded.
  return request<rmt_event_external_start_graphical_document> (handle, std::tie (start_params),
                                                                std::tuple (new_actor_id), std::move (callback));
}

rmt_error_t rmt_iface_to_main_window_for_external_client_t::is_document_closed (rmt_actor_id_t document_actor_id,
                                                                                 bool *closed,
                                                                                 rmt_request_handle_t *handle)
{
  // The document's id travels as input to the main window rather than serving as this link's peer;
  // closed is written from the answer.
  return request<rmt_event_is_document_closed> (handle, std::tuple (document_actor_id), std::tuple (closed));
}

// The local queue manager, the remote queue manager and the server interfaces all target
// rmt_dispatcher_actor_id; they differ only in the events they send.
rmt_iface_to_local_queue_manager_for_external_client_t::rmt_iface_to_local_queue_manager_for_external_client_t (
  rmt_request_sender_t *client_)
  : rmt_peer_link_t (client_, rmt_dispatcher_actor_id)
{
}

rmt_error_t rmt_iface_to_local_queue_manager_for_external_client_t::external_get_gui_document_process_id (
  rmt_actor_id_t requested_actor_id, int32_t *process_id,
  rmt_event_external_get_gui_document_process_id::answer_callback_t callback, rmt_request_handle_t *handle)
{
  // requested_actor_id is the input, and the answered process id lands in *process_id.
  return request<rmt_event_external_get_gui_document_process_id> (handle, std::tuple (requested_actor_id),
                                                                   std::tuple (process_id), std::move (callback));
}

rmt_iface_to_remote_queue_manager_for_external_client_t::rmt_iface_to_remote_queue_manager_for_external_client_t (
  rmt_request_sender_t *client_)
  : rmt_peer_link_t (client_, rmt_dispatcher_actor_id)
{
}

rmt_error_t rmt_iface_to_remote_queue_manager_for_external_client_t::get_default_queue (
  orvn_string *default_queue, rmt_event_get_default_queue::answer_callback_t callback, rmt_request_handle_t *handle)
{
  // There are no inputs; the queue name is written to *default_queue, and the callback is
  // forwarded.
  return request<rmt_event_get_default_queue> (handle, std::tuple (), std::tuple (default_queue),
                                               std::move (callback));
}

rmt_error_t rmt_iface_to_remote_queue_manager_for_external_client_t::get_queues (
  rmt_out<Orvapi_string> queue_names, rmt_event_get_queues::answer_callback_t callback,
  rmt_request_handle_t *handle)
{
  // The queue names fill an rmt_out of strings.
  return request<rmt_event_get_queues> (handle, std::tuple (), std::tuple (queue_names), std::move (callback));
}

rmt_error_t rmt_iface_to_remote_queue_manager_for_external_client_t::start_job_get_stdouterr (
  const rmt_start_params &script_params, int32_t *new_job_id, orvn_string *new_job_stderr,
  orvn_string *new_job_stdout, rmt_event_start_job_get_stdouterr::answer_callback_t callback,
  rmt_request_handle_t *handle)
{
  // script_params goes by reference through std::tie, and three outputs, the job id, stderr and
  // stdout, are filled from one answer.
  return request<rmt_event_start_job_get_stdouterr> (handle, std::tie (script_params),
                                                     std::tuple (new_job_id, new_job_stderr, new_job_stdout),
                                                     std::move (callback));
}

rmt_error_t rmt_iface_to_remote_queue_manager_for_external_client_t::queue_job_ids (std::vector<int32_t> *ids,
                                                                                   rmt_request_handle_t *handle)
{
  // The job ids are written into the caller's vector.
  return request<rmt_event_queue_job_ids> (handle, std::tuple (), std::tuple (ids));
}

rmt_error_t rmt_iface_to_remote_queue_manager_for_external_client_t::kill_job (int32_t job_id,
                                                                              rmt_request_handle_t *handle)
{
  // job_id is the only input, and no output is bound; own_question::tell suits this, since the
  // answer changes nothing for the caller.
  return request<rmt_event_kill_job> (handle, std::tuple (job_id), std::tuple ());
}

rmt_iface_to_rmt_server_for_external_client_t::rmt_iface_to_rmt_server_for_external_client_t (
  rmt_request_sender_t *client_)
  : rmt_peer_link_t (client_, rmt_dispatcher_actor_id)
{
}

rmt_error_t rmt_iface_to_rmt_server_for_external_client_t::get_calc_jobs (std::vector<int32_t> *ids,
                                                                         rmt_request_handle_t *handle)
{
  // This has the same shape as queue_job_ids, but it goes through the server's event type.
  return request<rmt_event_get_calc_jobs> (handle, std::tuple (), std::tuple (ids));
}
