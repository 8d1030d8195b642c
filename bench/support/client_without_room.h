#pragma once

// A client of a dispatcher that has no room for what it asked: it asks a
// job for four answers of 32 MiB (get_well_params of 2,047 ids of the
// model's first well x 2,047 parameters), then one request under the number
// of the fourth and one numbered -1, whose answers would match none of its
// open requests, and reads nothing after its registration. It stays
// connected while it lives. Header-only, for bench programs; throws
// std::runtime_error when its registration fails.

#include <memory>
#include <stdexcept>

#include "events/well_query_events.h"
#include "protocol/events/base_events.h"
#include "protocol/events/rmt_message.h"
#include "protocol/transport/abstract_transport.h"
#include "protocol/transport/message_channel.h"
#include "protocol/wire/actor_type.h"

namespace bench_support
{

class client_without_room_t
{
public:
  client_without_room_t (std::unique_ptr<abstract_transport> transport_, int32_t job_id)
    : transport (std::move (transport_)), channel (transport.get (), nullptr, true)
  {
    register_as_client ();
    rmt_event_get_well_params request;
    request.well_ids.assign (2047, 0);
    for (int32_t i = 0; i < 2047; ++i)
      request.params_to_ask.push_back (static_cast<orvn_api_well_parameter_t> (i % ORVN_API_WELL_PARAMETER__INVALID));
    const rmt_actor_id_t job = rmt_actor_id_of_job (job_id);
    for (int32_t number : {1, 2, 3, 4, 4, -1})
      send (request, job, number);
  }

private:
  std::unique_ptr<abstract_transport> transport;
  rmt_message_channel_t channel;

  void send (rmt_event_t &event, rmt_actor_id_t receiver, int32_t number)
  {
    event.request_number = number;
    event.peer_actor_id = receiver;
    rmt_message_t message;
    if (!event.write (message).ok () || !channel.send (message, receiver).ok ())
      throw std::runtime_error ("the client without room could not send");
  }

  void register_as_client ()
  {
    rmt_event_register_actor registration;
    registration.actor_type = rmt_actor_type_t::CLIENT;
    registration.self_api_version = Orvapi_version_t (0, 9);
    registration.self_orvn_version = "bench";
    registration.required_dispatcher_api_version = Orvapi_version_t (0, 3);
    send (registration, rmt_dispatcher_actor_id, 0);
    rmt_message_t answer;
    if (!channel.receive (answer, answer.peer_actor_id).ok () || !answer.parse_xml ().ok ()
        || answer.get_event_id (nullptr) == RMT_EVENT_ERROR)
      throw std::runtime_error ("the client without room could not register");
  }
};

} // namespace bench_support
