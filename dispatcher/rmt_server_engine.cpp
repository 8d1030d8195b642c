/*
 * Gives the engine its default behaviour. Events the dispatcher answers itself go straight to the
 * core's handler, and the optional hooks do nothing. Delayed events and notifications are
 * forwarded to the core services given in attach, and are dropped while none are attached.
 */
#include "dispatcher/rmt_server_engine.h"

#include <utility>

#include "dispatcher/rmt_server_own_events.h"

rmt_server_engine::~rmt_server_engine () = default;

rmt_error_t rmt_server_engine::answer_own_event (rmt_event_t &event, rmt_server_connection_t &sender,
                                                 rmt_server_own_events_t &core)
{
  return core.handle (event, sender);
}

void rmt_server_engine::on_loop_turn ()
{
}

void rmt_server_engine::add_wait_handles (std::vector<int> &)
{
}

void rmt_server_engine::on_wait_handle_ready (int)
{
}

void rmt_server_engine::add_output_file (const std::string &)
{
}

void rmt_server_engine::get_actor_user (rmt_actor_id_t, std::string &)
{
}

rmt_actor_id_t rmt_server_engine::main_window_actor_id ()
{
  // The base engine has no main window actor, so it always answers rmt_no_actor_id.
  return rmt_no_actor_id;
}

void rmt_server_engine::set_dispatcher_port (int32_t)
{
}

void rmt_server_engine::queue_delayed_event (rmt_event_p event, rmt_actor_id_t shown_sender)
{
  // Until attach sets services, the event is not queued and nothing is sent.
  if (services)
    services->queue_delayed_event (std::move (event), shown_sender);
}

void rmt_server_engine::queue_notification (int32_t type, int32_t job_id)
{
  // Like queue_delayed_event, this does nothing before attach.
  if (services)
    services->queue_notification (type, job_id);
}
