#pragma once

#include <cstdint>

#include "Orvapi.h"
#include "api/iface/rmt_request_path.h"
#include "foundation/orvn_string.h"
#include "protocol/wire/actor_type.h"
#include "protocol/events/base_events.h"
#include "protocol/connection/rmt_request_handle.h"

// What every peer interface holds: the client through which it sends (not
// owned; it must outlive the interface) and the actor that receives its
// requests. Destroying an interface sets the peer id to -1 first.
//
// The request methods that several interfaces offer live here, protected,
// one piece of code each; an interface makes the ones of its peer public.
// Every request method returns the sender's result: with a handle OK once
// queued, without one the answer's outcome; a bad count or capacity gives
// RMT_ERROR_WRONG_PARAM (46) before anything is sent. Outputs (any may be
// null) and the handle must stay valid until the answer has been applied or
// the handle released. Thread safety: that of the client; an interface
// object holds no state that a request changes.
class rmt_peer_link_t
{
public:
  rmt_peer_link_t (rmt_request_sender_t *client, rmt_actor_id_t peer_actor_id);
  rmt_peer_link_t (const rmt_peer_link_t &) = delete;
  rmt_peer_link_t &operator= (const rmt_peer_link_t &) = delete;
  virtual ~rmt_peer_link_t ();

  rmt_actor_id_t get_peer_actor_id () const { return peer_actor_id; }
  rmt_request_sender_t *get_client () const { return client; }

protected:
  rmt_request_sender_t *client;
  rmt_actor_id_t peer_actor_id;

  // The peer's API version ("version").
  rmt_error_t api_version (Orvapi_version_t *version, rmt_event_api_version::answer_callback_t callback,
                           rmt_request_handle_t *handle);
  // The peer's product version text ("version").
  rmt_error_t orvn_version (orvn_string *version, rmt_event_orvn_version::answer_callback_t callback,
                            rmt_request_handle_t *handle);
  // The state of a job or a graphical document, an Orvapi_job_state_t.
  rmt_error_t state (int32_t *state, rmt_request_handle_t *handle);

  template <class Event, class... Inputs, class... Outputs>
  rmt_error_t request (rmt_request_handle_t *handle, const std::tuple<Inputs...> &inputs,
                       const std::tuple<Outputs...> &outputs)
  {
    return rmt_send_request<Event> (*client, peer_actor_id, handle, inputs, outputs);
  }

  template <class Event, class... Inputs, class... Outputs>
  rmt_error_t request (rmt_request_handle_t *handle, const std::tuple<Inputs...> &inputs,
                       const std::tuple<Outputs...> &outputs, typename Event::answer_callback_t callback)
  {
    return rmt_send_request<Event> (*client, peer_actor_id, handle, inputs, outputs, std::move (callback));
  }
};
