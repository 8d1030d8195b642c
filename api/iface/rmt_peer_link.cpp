/*
 * Stores the sender and peer id that every interface shares, and sends the three requests several
 * interfaces expose, each with no request values.
 */
#include "api/iface/rmt_peer_link.h"

#include "events/job_control_events.h"

rmt_peer_link_t::rmt_peer_link_t (rmt_request_sender_t *client_, rmt_actor_id_t peer_actor_id_)
  : client (client_), peer_actor_id (peer_actor_id_)
{
}

rmt_peer_link_t::~rmt_peer_link_t ()
{
  peer_actor_id = rmt_no_actor_id;
}

rmt_error_t rmt_peer_link_t::api_version (Orvapi_version_t *version,
                                          rmt_event_api_version::answer_callback_t callback,
                                          rmt_request_handle_t *handle)
{
  // The empty input tuple matches an event with no request values; build_event's static_assert
  // rejects any other count.
  return request<rmt_event_api_version> (handle, std::tuple (), std::tuple (version), std::move (callback));
}

rmt_error_t rmt_peer_link_t::orvn_version (orvn_string *version,
                                           rmt_event_orvn_version::answer_callback_t callback,
                                           rmt_request_handle_t *handle)
{
  return request<rmt_event_orvn_version> (handle, std::tuple (), std::tuple (version), std::move (callback));
}

rmt_error_t rmt_peer_link_t::state (int32_t *state, rmt_request_handle_t *handle)
{
  // No callback here, so the overload without one is used.
  return request<rmt_event_state> (handle, std::tuple (), std::tuple (state));
}
