#pragma once

// A client of a dispatcher that speaks the protocol itself, on a connection
// of its own: it registers as a client and sends events or messages as it
// builds them, to peers it names, and reads what comes back. For frames
// that the library's calls never send. Header-only, for bench programs;
// throws std::runtime_error when a step fails.

#include <memory>
#include <stdexcept>

#include "protocol/events/base_events.h"
#include "protocol/events/rmt_message.h"
#include "protocol/transport/abstract_transport.h"
#include "protocol/transport/message_channel.h"
#include "protocol/wire/actor_type.h"

namespace bench_support
{

class raw_client_t
{
public:
  // Registers on `transport_`, a connection of its own to the dispatcher.
  explicit raw_client_t (std::unique_ptr<abstract_transport> transport_)
    : transport (std::move (transport_)), channel (transport.get (), nullptr, true)
  {
    rmt_event_register_actor registration;
    registration.actor_type = rmt_actor_type_t::CLIENT;
    registration.self_api_version = Orvapi_version_t (0, 9);
    registration.self_orvn_version = "bench";
    registration.required_dispatcher_api_version = Orvapi_version_t (0, 3);
    send (registration, rmt_dispatcher_actor_id, 0);
    rmt_message_t answer = receive ();
    if (!answer.parse_xml ().ok () || answer.get_event_id (nullptr) == RMT_EVENT_ERROR)
      throw std::runtime_error ("the raw client could not register");
  }

  // Sends `event` as request `number` to `receiver`.
  void send (rmt_event_t &event, rmt_actor_id_t receiver, int32_t number)
  {
    event.request_number = number;
    event.peer_actor_id = receiver;
    rmt_message_t message;
    if (!event.write (message).ok ())
      throw std::runtime_error ("the raw client could not write its event");
    send (message, receiver);
  }
  // Sends a message as it stands (its request number its own).
  void send (const rmt_message_t &message, rmt_actor_id_t receiver)
  {
    if (!channel.send (message, receiver).ok ())
      throw std::runtime_error ("the raw client could not send");
  }
  // The next message that comes, unparsed.
  rmt_message_t receive ()
  {
    rmt_message_t message;
    if (!channel.receive (message, message.peer_actor_id).ok ())
      throw std::runtime_error ("the raw client could not receive");
    return message;
  }

private:
  std::unique_ptr<abstract_transport> transport;
  rmt_message_channel_t channel;
};

} // namespace bench_support
