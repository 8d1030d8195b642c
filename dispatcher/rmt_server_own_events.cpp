/*
 * Answers the events addressed to the dispatcher itself. handle switches on the event id and,
 * through handle_as, runs a handler on the event as its class; an unknown id or a mismatched class
 * falls to not_processed. register_actor checks the API versions both ways, refuses the dispatcher
 * type, picks the actor id and makes sure no other registered connection holds it. Only then does
 * it write the sender's record, tell the engine, log the actor and fill the answer. The two legacy
 * events, check_api_version and set_job_id, build a registration event and run it through
 * register_actor.
 */
#include "dispatcher/rmt_server_own_events.h"

#include <fmt/format.h>

#include "dispatcher/rmt_server.h"
#include "dispatcher/typed_event.h"
#include "events/dispatcher_queue_events.h"
#include "foundation/build_info.h"
#include "foundation/message_catalogue.h"
#include "foundation/vocabulary/api_version_text.h"
#include "protocol/events/base_events.h"
#include "protocol/wire/event_ids.h"
#include "protocol/connection/protocol_versions.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

const char *product_version_text ()
{
  return get_build_version (false);
}

rmt_error_t not_processed (const rmt_event_t &event)
{
  // The error text names the event by its id's name, so both an unknown id and a wrong class under
  // a known id produce the same refusal.
  return make_error_with_text (
    RMT_ERROR_UNSUPPORTED_EVENT,
    fmt::format (fmt::runtime (translate_message ("event {} is not processed by dispatcher")),
                 rmt_event_name (event.id)));
}

// Runs the handler on the event as its class; an event of another class
// under that id is not one of the dispatcher's.
template <class T, class Handler>
rmt_error_t as (rmt_event_t &event, Handler handler)
{
  // not_processed is the fallback that handle_as takes when the event is not of class T.
  return handle_as<T> (event, handler, not_processed);
}

}

Orvapi_version_t rmt_server_own_events_t::dispatcher_api_version ()
{
  return rmt_api_version ();
}

Orvapi_version_t rmt_server_own_events_t::lowest_actor_api_version ()
{
  return default_required_dispatcher_api_version ();
}

rmt_error_t rmt_server_own_events_t::handle (rmt_event_t &event, rmt_server_connection_t &sender)
{
  switch (event.id)
    {
    case RMT_EVENT_NOTIFICATION:
      return as<rmt_event_notification> (event, [&] (rmt_event_notification &notification) {
        // The notification is passed on under the sender's registered job id; returning SKIP_MSG
        // means the sender gets no answer.
        server.pass_on_notification (notification.notification, sender.job_id);
        return rmt_error_t (RMT_ERROR_DISPATCHER_SKIP_MSG);
      });
    case RMT_EVENT_API_VERSION:
      return as<rmt_event_api_version> (event, [] (rmt_event_api_version &query) {
        query.version = dispatcher_api_version ();
        return rmt_error_t ();
      });
    case RMT_EVENT_ORVN_VERSION:
      return as<rmt_event_orvn_version> (event, [] (rmt_event_orvn_version &query) {
        query.version = orvn_string (product_version_text ());
        return rmt_error_t ();
      });
    case RMT_EVENT_SET_JOB_ID:
      return as<rmt_event_set_job_id> (event, [&] (rmt_event_set_job_id &legacy) { return set_job_id (legacy, sender); });
    case RMT_EVENT_GET_CALC_JOBS:
      return as<rmt_event_get_calc_jobs> (event, [&] (rmt_event_get_calc_jobs &list) { return list_calc_jobs (list); });
    case RMT_EVENT_CHECK_API_VERSION:
      return as<rmt_event_check_api_version> (
        event, [&] (rmt_event_check_api_version &check) { return check_api_version (check, sender); });
    case RMT_EVENT_REGISTER_ACTOR:
      return as<rmt_event_register_actor> (
        event, [&] (rmt_event_register_actor &registration) { return register_actor (registration, sender); });
    case RMT_EVENT_GET_SELF_ACTOR_ID:
      // An unregistered sender is told the record's initial actor id.
      return as<rmt_event_get_self_actor_id> (event, [&] (rmt_event_get_self_actor_id &query) {
        query.actor_id = sender.actor_id;
        return rmt_error_t ();
      });
    default:
      return not_processed (event);
    }
}

rmt_error_t rmt_server_own_events_t::register_actor (rmt_event_register_actor &event, rmt_server_connection_t &sender)
{
  // Fetched once, because the same text goes into the "dispatcher is old" error and into the
  // answer.
  const char *dispatcher_version = product_version_text ();
  // Refused when the client requires a higher API version than the dispatcher has.
  if (dispatcher_api_version () < event.required_dispatcher_api_version)
    return make_error_with_text (
      RMT_ERROR_WRONG_API_VERSION,
      fmt::format (fmt::runtime (translate_message ("API versions are incompatible (dispatcher API version is old). "
                                                    "Dispatcher API version: {} ({}), version required by client: {}")),
                   version_to_text (dispatcher_api_version ()), dispatcher_version,
                   version_to_text (event.required_dispatcher_api_version)));
  // Refused when the actor's own API version is below the lowest one the dispatcher accepts; the
  // text shows the actor's Orvn version.
  if (event.self_api_version < lowest_actor_api_version ())
    return make_error_with_text (
      RMT_ERROR_WRONG_API_VERSION,
      fmt::format (fmt::runtime (translate_message ("API versions are incompatible (client API version is old). Client "
                                                    "API version: {} ({}), version required by dispatcher: {}")),
                   version_to_text (event.self_api_version), event.self_orvn_version,
                   version_to_text (lowest_actor_api_version ())));
  // A peer may not register as a dispatcher; this refusal carries only the code, with no text.
  if (event.actor_type == rmt_actor_type_t::DISPATCHER)
    return rmt_error_t (RMT_ERROR_WRONG_ACTOR_TYPE);

  // The actor id is the job id, except that job id 0 becomes actor id -2. For example, job 5 gets
  // actor id 5 and job 0 gets actor id -2, while sender.job_id keeps 5 or 0.
  rmt_actor_id_t actor_id = event.external_job_id;
  if (actor_id == 0)
    actor_id = -2;
  // Non-negative job ids must be free; for job 0 the check looks for actor id -2. A negative job
  // id gets a fresh id from the server instead, and no check is made.
  if (event.external_job_id >= 0)
    {
      // A job id names one job at a time: while the job that holds it is
      // connected, another actor cannot take it over.
      rmt_error_t free = check_id_free (actor_id, event.external_job_id, sender);
      if (!free.ok ())
        return free;
    }
  else
    actor_id = server.take_next_actor_id ();
  // Every refusal has returned above, so from here on the record is overwritten; this also happens
  // when a connection registers again.
  sender.job_id = event.external_job_id;
  sender.actor_id = actor_id;
  sender.actor_type = event.actor_type;
  sender.api_version = event.self_api_version;
  sender.registered = 1;
  // The engine is told after the record holds the new values, and the log line below reads them
  // through actor_description.
  server.engine ().on_actor_registered (sender);
  server.report (report_message_type_message, 1, "Actor registered: %s. Orvn version %s, API version %s\n",
                 server.actor_description (sender).c_str (), event.self_orvn_version.c_str (),
                 version_to_text (event.self_api_version).c_str ());

  // Returning 0 makes the core send this filled event back as the answer.
  event.dispatcher_api_version = dispatcher_api_version ();
  event.dispatcher_orvn_version = dispatcher_version;
  return rmt_error_t ();
}

rmt_error_t rmt_server_own_events_t::check_id_free (rmt_actor_id_t actor_id, int32_t job_id,
                                                   const rmt_server_connection_t &sender)
{
  // Scans every connection. The sender itself is skipped, so a connection that registers again
  // under its own id passes; unregistered records are ignored.
  for (const auto &[connection_id, record] : server.connections ())
    if (record.get () != &sender && record->registered && record->actor_id == actor_id)
      return make_error_with_text (
        RMT_ERROR_WRONG_JOB_ID,
        fmt::format (fmt::runtime (translate_message ("Wrong job id: job id {} is held by the {}, which is still "
                                                      "connected; a job id names one job at a time")),
                     job_id, server.actor_description (*record)));
  return rmt_error_t ();
}

rmt_error_t rmt_server_own_events_t::check_api_version (rmt_event_check_api_version &check,
                                                      rmt_server_connection_t &sender)
{
  // result stays 0 whenever the registration fails.
  check.result = 0;
  rmt_event_register_actor registration;
  // The legacy check registers the sender as a client with no job id, so it receives a fresh actor
  // id. cur_api_version is the actor's own version and min_api_version the version it requires of
  // the dispatcher.
  registration.actor_type = rmt_actor_type_t::CLIENT;
  registration.self_api_version = check.cur_api_version;
  registration.self_orvn_version = legacy_dispatcher_version_text;
  registration.required_dispatcher_api_version = check.min_api_version;
  registration.external_job_id = rmt_no_actor_id;
  rmt_error_t registered = register_actor (registration, sender);
  if (!registered.ok ())
    return registered;
  check.result = 1;
  return rmt_error_t ();
}

rmt_error_t rmt_server_own_events_t::set_job_id (rmt_event_set_job_id &event, rmt_server_connection_t &sender)
{
  rmt_event_register_actor registration;
  registration.actor_type = rmt_actor_type_t::JOB;
  // The required version is the dispatcher's own, so the "dispatcher is old" check cannot refuse
  // this registration.
  registration.self_api_version = legacy_peer_api_version ();
  registration.self_orvn_version = legacy_dispatcher_version_text;
  registration.external_job_id = event.cur_job_id;
  registration.required_dispatcher_api_version = dispatcher_api_version ();
  rmt_error_t registered = register_actor (registration, sender);
  // A failure is only logged. With SKIP_MSG at the end, the legacy sender gets no answer in either
  // case.
  if (!registered.ok ())
    server.report (report_message_type_error, 1, "Legacy job registration of job %d failed: %s\n", event.cur_job_id,
                   registered.description ());
  return rmt_error_t (RMT_ERROR_DISPATCHER_SKIP_MSG);
}

rmt_error_t rmt_server_own_events_t::list_calc_jobs (rmt_event_get_calc_jobs &list)
{
  // Cleared first so that only this scan's ids are returned. Ids come in the order of
  // server.connections (), one for each record of a job actor type.
  list.calc_jobs.clear ();
  for (const auto &[connection_id, record] : server.connections ())
    if (rmt_is_job_actor_type (record->actor_type))
      list.calc_jobs.push_back (record->job_id);
  return rmt_error_t ();
}
