#include "api/client/rmt_external_client.h"

#include <fmt/format.h>

#include "api/client/client_authentication.h"
#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "events/dispatcher_queue_events.h"
#include "foundation/process_launcher.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/connection/rmt_request_handler.h"

rmt_external_client_t::rmt_external_client_t (rmt_actor_type_t actor_type,
                                              std::unique_ptr<rmt_event_separator_t> separator,
                                              rmt_request_handler_t *request_handler, reporter_t *reporter)
  : rmt_connection_t (actor_type, std::move (separator), reporter)
{
  if (!request_handler)
    {
      own_request_handler = std::make_unique<rmt_request_handler_t> ();
      request_handler = own_request_handler.get ();
    }
  attach_request_handler (request_handler);
  get_job_tracker ().set_keep_listener ([this] { kept_watch.wake (); });
}

rmt_external_client_t::~rmt_external_client_t ()
{
  // The receiver hands incoming requests to the request handler released
  // below: the threads go first (nothing when disconnect ran). The close
  // ends what the watch of kept requests waits for.
  join_threads (true);
  close_transport ();
  kept_watch.stop ();
  get_job_tracker ().set_keep_listener (nullptr);
  stop_dispatcher_thread ();
  // A main window that disconnect did not end (the connection was already
  // lost) is ended here: releasing its record would wait for it.
  end_main_window ();
  main_window_process.reset ();
  own_request_handler.reset ();
  main_window_actor_id = -1;
}

rmt_error_t rmt_external_client_t::connect_to_dispatcher (const Orvapi_version_t *required_version)
{
  // A connection to another dispatcher knows neither its own dispatcher nor
  // a main window yet.
  is_local_dispatcher = false;
  main_window_actor_id = -1;
  get_answer_handler ().set_main_window_actor_id (-1);

  // The connection before goes first, threads and all: nothing it still
  // receives reaches what the client learns of the next dispatcher. Closed
  // on purpose: a connect to the same dispatcher finds its jobs running on.
  leave_dispatcher ();
  // What the dispatcher reports before the connect holds changes nothing
  // the tracker knows: it is applied once the connect holds, and dropped
  // when it fails.
  const std::string target = target_identity ();
  rmt_job_tracker_t &jobs = get_job_tracker ();
  jobs.begin_trial ();
  rmt_error_t result = connect (-1, required_version);
  if (result.ok ())
    result = fetch_calc_jobs ();
  if (result.ok ())
    {
      const Orvapi_version_t *version = get_dispatcher_version ();
      result = authenticate (version ? *version : Orvapi_version_t ());
    }
  if (!result.ok ())
    {
      disconnect ();
      jobs.settle_trial (rmt_job_tracker_t::trial_outcome_t::failed);
      return result;
    }
  // The first dispatcher the client connects to is the one of the objects
  // made before.
  const bool other = !dispatcher_identity.empty () && target != dispatcher_identity;
  jobs.settle_trial (other ? rmt_job_tracker_t::trial_outcome_t::other_dispatcher
                           : rmt_job_tracker_t::trial_outcome_t::same_dispatcher);
  enter_dispatcher (target);
  return result;
}

std::string rmt_external_client_t::target_identity () const
{
  const std::string address = address_of (get_config ());
  if (local_dispatcher_thread && address == own_dispatcher_address)
    return fmt::format ("own dispatcher {}", own_dispatcher_serial);
  return address;
}

std::string rmt_external_client_t::address_of (const rmt_manager_config_t &config)
{
  return fmt::format ("{}:{} {}", config.host, config.port, config.second_address);
}

void rmt_external_client_t::enter_dispatcher (const std::string &target)
{
  if (target == dispatcher_identity)
    return;
  if (!dispatcher_identity.empty ())
    dispatcher_epoch.fetch_add (1, std::memory_order_acq_rel);
  dispatcher_identity = target;
}

rmt_error_t rmt_external_client_t::fetch_calc_jobs ()
{
  std::vector<int32_t> jobs;
  auto event = std::make_unique<rmt_event_get_calc_jobs> ();
  event->calc_jobs_out = &jobs;
  rmt_event_p sent = std::move (event);
  rmt_actor_id_t dispatcher = rmt_dispatcher_actor_id;
  rmt_error_t result = send_event (dispatcher, sent, nullptr, true, timeouts.calc_jobs_ms);
  if (!result.ok ())
    return result;
  return get_job_tracker ().take_job_list (jobs);
}

rmt_error_t rmt_external_client_t::authenticate (const Orvapi_version_t &dispatcher_version)
{
  const rmt_manager_config_t &config = get_config ();
  if (config.user_name.empty ())
    return rmt_error_t ();
  rmt_event_p event;
  rmt_error_t made = make_authentication_event (config, dispatcher_version, is_dispatcher_version_from_legacy_handshake (),
                                                clear_text_password_refusal (), event);
  if (!made.ok ())
    return made;
  rmt_actor_id_t dispatcher = rmt_dispatcher_actor_id;
  return send_event (dispatcher, event, nullptr, true, timeouts.authenticate_ms);
}

void rmt_external_client_t::disconnect ()
{
  shut_down (is_connected ());
}

void rmt_external_client_t::leave_dispatcher ()
{
  // A transport that has failed already was lost, whether or not its
  // receiver has told the tracker yet: only a working one is closed on
  // purpose.
  if (is_connected ())
    get_job_tracker ().close_on_purpose ();
  join_threads (true);
  close_transport ();
  // Its questions ended with the close.
  kept_watch.stop ();
}

void rmt_external_client_t::shut_down (bool connected)
{
  leave_dispatcher ();
  if (connected && main_window_process)
    terminate_process (main_window_process.get ());
}
