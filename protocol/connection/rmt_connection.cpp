/*
 * Links one actor to a dispatcher. It owns a transport, a send queue that feeds a sender thread,
 * and a receiver thread that hands answers to a shared answer handler and incoming requests to a
 * request handler. Each outgoing request is numbered and registered as pending under
 * numbering_lock before it is queued. Blocking sends hold the spin lock until their answer is
 * applied. connect or start joins the old threads and resets the shared state before the new
 * transport and threads replace them. connect then registers the actor, falling back to the older
 * version exchanges.
 */
#include "protocol/connection/rmt_connection.h"

#include <limits>

#include <fmt/format.h>

#include "foundation/build_info.h"
#include "foundation/orvn_string.h"
#include "protocol/transport/abstract_transport.h"
#include "protocol/events/base_events.h"
#include "protocol/transport/network_init.h"
#include "protocol/connection/protocol_versions.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/connection/rmt_transfer_threads.h"

namespace
{

// The version text of a dispatcher that cannot tell its own.
constexpr const char *unknown_old_dispatcher_version_text = "<4.1.3";

// The fallback exchanges wait as long as the registration they stand in
// for.
constexpr int32_t legacy_exchange_timeout_ms = rmt_connection_t::registration_timeout_ms;

// These two codes are taken to mean that the dispatcher does not know the event it was sent. After
// a registration, that means it needs the older exchanges; after the version-text question, it
// means that text is unavailable.
bool predates_registration (const rmt_error_t &result)
{
  return result.code == RMT_ERROR_CREATE_EVENT || result.code == RMT_ERROR_UNSUPPORTED_EVENT;
}

} // namespace

int32_t rmt_take_request_number (int32_t &counter, rmt_answer_handler_t &answer_handler)
{
  for (;;)
    {
      const int32_t number = counter;
      // The counter moves past each number it looks at, even one in use. At the largest int32 it
      // returns that value and the next call starts from 0.
      counter = number == std::numeric_limits<int32_t>::max () ? 0 : number + 1;
      if (!answer_handler.is_number_in_use (number))
        return number;
    }
}

rmt_connection_t::rmt_connection_t (rmt_actor_type_t actor_type_, std::unique_ptr<rmt_event_separator_t> separator_,
                                    reporter_t *reporter)
  : log (reporter), separator (std::move (separator_)), jobs (std::make_shared<rmt_job_tracker_t> ()),
    answer_handler (std::make_shared<rmt_answer_handler_t> (&log, jobs)), actor_type (actor_type_),
    create_transport (get_create_transport_function ())
{
  // Answers from the default handler go out through this connection's queue, just as an attached
  // handler's do.
  default_request_handler.send_queue = &send_queue;
  // Requests that the job tracker kept for a job not yet started are queued here once they are
  // released. Faults it detects drop the peer.
  jobs->set_deferred_sender ([this] (rmt_event_p event) { send_queue.push (std::move (event)); });
  jobs->set_fault_handler ([this] (const rmt_error_t &why) { drop_faulty_peer (why); });
}

rmt_connection_t::~rmt_connection_t ()
{
  // The threads go first, so that no thread touches the answer handler while its pending requests
  // are failed.
  join_threads (true);
  // Request handles may keep the handler a while longer.
  answer_handler->on_connection_lost ();
  // Request handles can keep the answer handler alive past this object through the shared pointer,
  // and `log` dies with the connection, so the handler must stop using it.
  answer_handler->detach_log ();
}

void rmt_connection_t::attach_request_handler (rmt_request_handler_t *handler)
{
  request_handler = handler;
  // A null handler leaves the default one in use, chosen again at the next start_threads.
  if (handler)
    handler->send_queue = &send_queue;
}

void rmt_connection_t::set_config (const rmt_manager_config_t &config_)
{
  config = config_;
}

void rmt_connection_t::set_create_transport_function (rmt_create_transport_function_t function)
{
  create_transport = std::move (function);
}

void rmt_connection_t::close_transport ()
{
  if (!transport)
    return;
  transport->close ();
  answer_handler->on_connection_lost ();
}

bool rmt_connection_t::is_connected () const
{
  return transport && transport->is_connected ();
}

rmt_error_t rmt_connection_t::check_connected (bool require_registered) const
{
  if (!is_network_initialised ())
    return rmt_error_t (RMT_ERROR_NOT_INITED);
  // Connected, and registered too when that is required: no error.
  if (is_connected () && (!require_registered || is_registered ()))
    return rmt_error_t ();
  std::lock_guard<std::mutex> hold (dropped_lock);
  // Without a recorded drop, 83 carries no text.
  if (dropped_why.ok ())
    return rmt_error_t (RMT_ERROR_DISPATCHER_IS_DOWN);
  return rmt_error_t (RMT_ERROR_DISPATCHER_IS_DOWN,
                      fmt::format ("Dispatcher is down: {}", dropped_why.description ()));
}

void rmt_connection_t::drop_faulty_peer (const rmt_error_t &why)
{
  log.error ("data_receiver error: %s\n", why.description ());
  const rmt_error_t lost (RMT_ERROR_CONNECTION_LOST,
                          fmt::format ("Connection lost: the client closed the connection: {}", why.description ()));
  {
    std::lock_guard<std::mutex> hold (dropped_lock);
    // The reason is recorded before the pending requests fail. A caller woken by that failure who
    // then checks the connection already sees why. The code kept here is the original one, not 5.
    dropped_why = rmt_error_t (why.code, fmt::format ("the client closed the connection: {}", why.description ()));
  }
  answer_handler->on_connection_lost (lost);
  // Closing the transport ends the receiver's wait, so both threads can finish.
  if (transport)
    transport->close ();
}

void rmt_connection_t::forget_dropped ()
{
  std::lock_guard<std::mutex> hold (dropped_lock);
  dropped_why = rmt_error_t ();
}

void rmt_connection_t::join_threads (bool raise_stop)
{
  // This is cleared even without raise_stop, so sends that require registration fail until the
  // next registration.
  registered.exchange (0);
  if (raise_stop)
    {
      stop.exchange (1);
      // The idle sender sleeps until woken.
      send_queue.wake_all ();
    }
  // The sender goes first: it sends what is queued while the transport
  // works, then finds its queue empty and sees the stop flag. Closing the
  // transport then wakes the receiver at once instead of at the end of its
  // current wait; its channel would close the transport on seeing the stop
  // flag anyway.
  for (std::unique_ptr<thread_class> &thread : threads)
    {
      // The transport is closed just before the receiver, the last thread, is joined. That happens
      // only once the sender has already been joined. With a single thread, the transport is not
      // closed here.
      if (raise_stop && thread.get () == threads.back ().get () && transport && threads.size () > 1)
        transport->close ();
      thread->join (nullptr);
    }
  threads.clear ();
  // Later pushes only queue, until the next start.
  send_queue.attach_writer (nullptr);
  writer.reset ();
  if (raise_stop)
    stop.exchange (0);
}

rmt_error_t rmt_connection_t::start_threads ()
{
  stop.exchange (0);
  // The writer and both threads take raw pointers to the current transport, so `transport` must be
  // set before this call and outlive the threads.
  writer = std::make_unique<rmt_frame_writer_t> (&stop, transport.get (), answer_handler.get (), separator.get (),
                                                 &log, false);
  send_queue.attach_writer (writer.get ());
  auto sender = std::make_unique<rmt_sender_thread_t> (&stop, &send_queue, writer.get (), answer_handler.get ());
  if (sender->start () != 0)
    return rmt_error_t (RMT_ERROR_CANNOT_START_THREAD);
  threads.push_back (std::move (sender));
  // The handler is bound here, which is why attach_request_handler only takes effect at the next
  // start.
  rmt_event_handler_t *requests = request_handler ? request_handler : &default_request_handler;
  auto receiver = std::make_unique<rmt_receiver_thread_t> (&stop, transport.get (), separator.get (),
                                                          answer_handler.get (), requests, &send_queue, &log);
  // If only the receiver fails, the sender is already in `threads` and running; join_threads ends
  // it.
  if (receiver->start () != 0)
    return rmt_error_t (RMT_ERROR_CANNOT_START_THREAD);
  threads.push_back (std::move (receiver));
  return rmt_error_t ();
}

rmt_error_t rmt_connection_t::start (std::unique_ptr<abstract_transport> transport_)
{
  // The old threads are joined before the transport they use is replaced by the assignment below.
  join_threads (true);
  answer_handler->reset ();
  forget_dropped ();
  send_queue.clear ();
  transport = std::move (transport_);
  return start_threads ();
}

rmt_error_t rmt_connection_t::connect (int32_t external_job_id, const Orvapi_version_t *required_dispatcher_api_version)
{
  // Threads of an earlier connect use the transport about to be replaced.
  // Its end is told whether or not its receiver saw it: the requests still
  // waiting on it fail, and the jobs learn of it, before the reset.
  join_threads (true);
  // Pending requests of the old transport fail with connection lost before reset clears them.
  close_transport ();
  answer_handler->reset ();
  forget_dropped ();
  send_queue.clear ();
  // This is cleared at the start, so a failed connect never reports a handshake from an earlier
  // connection.
  legacy_handshake = false;
  if (!create_transport)
    return rmt_error_t (RMT_ERROR_COULD_NOT_CONNECT);
  // The function fills `transport` through its reference argument.
  rmt_error_t created = create_transport (config, transport);
  if (!created.ok ())
    return created;
  rmt_error_t started = start_threads ();
  if (!started.ok ())
    return started;
  const Orvapi_version_t required =
    required_dispatcher_api_version ? *required_dispatcher_api_version : default_required_dispatcher_api_version ();
  return register_actor (external_job_id, required);
}

rmt_error_t rmt_connection_t::send_to_dispatcher (rmt_event_p event, rmt_request_handle_t *handle, int32_t timeout_ms)
{
  // send_event takes the peer by reference and sets it to no actor, so a local copy is passed.
  rmt_actor_id_t peer = rmt_dispatcher_actor_id;
  return send_event (peer, event, handle, false, timeout_ms);
}

rmt_error_t rmt_connection_t::register_actor (int32_t external_job_id, const Orvapi_version_t &required)
{
  auto event = std::make_unique<rmt_event_register_actor> ();
  event->actor_type = actor_type;
  event->self_api_version = rmt_api_version ();
  event->self_orvn_version = get_build_version (false);
  event->required_dispatcher_api_version = required;
  event->external_job_id = external_job_id;
  // The version is reset to 0.0 before each registration. The answer writes into this object and
  // into dispatcher_version_text through the pointers below, when it is applied in this thread.
  dispatcher_version = std::make_unique<Orvapi_version_t> (0, 0);
  event->dispatcher_api_version_out = dispatcher_version.get ();
  event->dispatcher_orvn_version_out = &dispatcher_version_text;

  // Without a handle, this waits for the answer. Registration is not required here, because this
  // very exchange is what grants it.
  rmt_error_t result = send_to_dispatcher (std::move (event), nullptr, registration_timeout_ms);
  if (result.ok ())
    {
      registered.exchange (1);
      return result;
    }
  // Only the "unknown event" codes fall back; any other error ends the registration.
  if (!predates_registration (result))
    return result;
  switch (actor_type)
    {
    case rmt_actor_type_t::JOB:
      result = register_as_legacy_job (external_job_id);
      break;
    case rmt_actor_type_t::CLIENT:
    case rmt_actor_type_t::EXTERNAL_CLIENT:
      result = register_as_legacy_client (required);
      break;
    // Actor types other than jobs and clients, such as the main window, have no fallback.
    default:
      return result;
    }
  if (result.ok ())
    registered.exchange (1);
  return result;
}

rmt_error_t rmt_connection_t::register_as_legacy_job (int32_t external_job_id)
{
  auto event = std::make_unique<rmt_event_set_job_id> ();
  event->cur_job_id = external_job_id;
  rmt_request_handle_t handle;
  // With a handle, the send returns once the event is queued, so success here means only that it
  // was queued. The dispatcher's answer is not awaited.
  rmt_error_t result = send_to_dispatcher (std::move (event), &handle, legacy_exchange_timeout_ms);
  if (!result.ok ())
    return result;
  *dispatcher_version = legacy_peer_api_version ();
  dispatcher_version_text = legacy_dispatcher_version_text;
  legacy_handshake = true;
  // Releasing the handle gives up the answer, so it is dropped when it arrives.
  handle.release ();
  return result;
}

rmt_error_t rmt_connection_t::register_as_legacy_client (const Orvapi_version_t &required)
{
  int32_t accepted = 0;
  auto check = std::make_unique<rmt_event_check_api_version> ();
  check->min_api_version = required;
  check->cur_api_version = rmt_api_version ();
  check->result_out = &accepted;
  rmt_error_t result = send_to_dispatcher (std::move (check), nullptr, legacy_exchange_timeout_ms);
  if (!result.ok ())
    return result;
  // The dispatcher writes its verdict into `accepted`; any value other than 1 is a refusal.
  if (accepted != 1)
    return rmt_error_t (RMT_ERROR_WRONG_API_VERSION);

  auto version = std::make_unique<rmt_event_api_version> ();
  version->version_out = dispatcher_version.get ();
  result = send_to_dispatcher (std::move (version), nullptr, legacy_exchange_timeout_ms);
  if (!result.ok ())
    return result;

  orvn_string text;
  auto version_text = std::make_unique<rmt_event_orvn_version> ();
  version_text->version_out = &text;
  result = send_to_dispatcher (std::move (version_text), nullptr, legacy_exchange_timeout_ms);
  // A dispatcher too old to report its text gets a fixed placeholder instead of failing the
  // handshake.
  if (result.ok ())
    dispatcher_version_text = text.c_str ();
  else if (predates_registration (result))
    dispatcher_version_text = unknown_old_dispatcher_version_text;
  else
    return result;
  legacy_handshake = true;
  return rmt_error_t ();
}

rmt_error_t rmt_connection_t::check_peer (rmt_actor_id_t peer, bool require_registered)
{
  rmt_error_t connected = check_connected (require_registered);
  if (!connected.ok ())
    return connected;
  const int32_t job = rmt_job_id_of_actor (peer);
  // A negative job id means the peer is not a job. The main window skips the job checks for every
  // peer.
  if (actor_type == rmt_actor_type_t::MAIN_WINDOW || job < 0)
    return rmt_error_t ();
  if (!jobs->is_job_known (job))
    return rmt_error_t (RMT_ERROR_TASK_NOT_STARTED);
  if (jobs->is_job_ended (job))
    return rmt_error_t (RMT_ERROR_TASK_ENDED);
  return rmt_error_t ();
}

rmt_error_t rmt_connection_t::send_event (rmt_actor_id_t &peer, rmt_event_p &event, rmt_request_handle_t *handle,
                                          bool require_registered, int32_t timeout_ms)
{
  return send (peer, event, handle, require_registered, timeout_ms, false);
}

rmt_error_t rmt_connection_t::send_event_once_started (rmt_actor_id_t &peer, rmt_event_p &event,
                                                       rmt_request_handle_t *handle)
{
  return send (peer, event, handle, true, -1, true);
}

rmt_error_t rmt_connection_t::send (rmt_actor_id_t &peer, rmt_event_p &event, rmt_request_handle_t *handle,
                                    bool require_registered, int32_t timeout_ms, bool once_started)
{
  rmt_request_handle_t own_handle;
  {
    spin_lock_guard hold (lock.get ());
    const rmt_actor_id_t target = peer;
    // The peer is cleared and the event taken before any check, so both are consumed even when the
    // call fails.
    peer = rmt_no_actor_id;
    rmt_event_p request = std::move (event);
    if (!request)
      return rmt_error_t (RMT_ERROR_WRONG_PARAM);
    // A job this side launched that is not known yet may still register: a
    // request that waits for it is not refused by the job checks.
    const int32_t job = rmt_job_id_of_actor (target);
    // A request may wait only when it was sent with once_started, the sender is not the main
    // window, and the peer is a job this side launched that the tracker does not yet know.
    const bool may_wait = once_started && actor_type != rmt_actor_type_t::MAIN_WINDOW && job >= 0
                          && !jobs->is_job_known (job) && jobs->is_job_launched (job);
    // For such a job, the dispatcher's id is checked instead, so that only connection and
    // registration are tested.
    rmt_error_t checked = check_peer (may_wait ? rmt_dispatcher_actor_id : target, require_registered);
    if (!checked.ok ())
      return checked;
    rmt_request_handle_t &filled = handle ? *handle : own_handle;
    register_request (target, *request, filled);
    // The job may have started (or ended) since it was looked at: then the
    // request goes now, and the job or the dispatcher answers it.
    const bool kept
      = may_wait && jobs->defer_until_started (job, request) == rmt_job_tracker_t::deferral_t::kept;
    if (!kept)
      return push_and_wait (std::move (request), handle, own_handle, timeout_ms);
    if (handle)
      return rmt_error_t ();
  }
  // Kept until the job registers, which may take a while: the connection
  // serves other calls meanwhile.
  rmt_error_t outcome = own_handle.wait (timeout_ms);
  own_handle.release ();
  return outcome;
}

bool rmt_connection_t::take_back_held (int32_t job, const std::function<rmt_error_t (int32_t request_number)> &why)
{
  // The tracker gives back the numbers of the requests it kept for the job. Each pending request
  // then fails with the caller's error for that number.
  const std::vector<int32_t> numbers = jobs->take_back_deferred (job);
  for (int32_t number : numbers)
    answer_handler->fail_request (number, why (number));
  return !numbers.empty ();
}

rmt_job_tracker_t::not_held_t rmt_connection_t::end_job_not_held (int32_t job, rmt_job_tracker_t::mark_t since)
{
  std::vector<int32_t> numbers;
  // The tracker fills `numbers` with the requests that this end drops; each one fails with 33.
  const rmt_job_tracker_t::not_held_t outcome = jobs->end_job_not_held (job, since, numbers);
  for (int32_t number : numbers)
    answer_handler->fail_request (
      number, rmt_error_t (RMT_ERROR_TASK_ENDED,
                           "Task already ended: its dispatcher holds the job no longer, and its start was not seen"));
  return outcome;
}

rmt_error_t rmt_connection_t::ask_dispatcher (rmt_event_p event, rmt_request_handle_t &handle)
{
  if (!event)
    return rmt_error_t (RMT_ERROR_WRONG_PARAM);
  // No job checks and no spin lock apply here, only the connection and registration check.
  rmt_error_t checked = check_connected (true);
  if (!checked.ok ())
    return checked;
  register_request (rmt_dispatcher_actor_id, *event, handle);
  send_queue.push (std::move (event));
  return rmt_error_t ();
}

void rmt_connection_t::register_request (rmt_actor_id_t target, rmt_event_t &request, rmt_request_handle_t &filled)
{
  // Choosing a free number and registering it as pending happen under one lock. Otherwise two
  // threads could both see a number free and take it.
  std::lock_guard<std::mutex> hold (numbering_lock);
  request.request_number = rmt_take_request_number (next_request_number, *answer_handler);
  request.peer_actor_id = target;
  // A clone waits in the answer handler for its answer, while the original request goes to the
  // send queue.
  answer_handler->register_pending (request.clone ());
  filled.fill (request.request_number, answer_handler);
}

rmt_error_t rmt_connection_t::push_and_wait (rmt_event_p request, rmt_request_handle_t *handle,
                                             rmt_request_handle_t &own_handle, int32_t timeout_ms)
{
  send_queue.push (std::move (request));
  // With a caller's handle, the answer completes that handle later; own_handle stays unused.
  if (handle)
    return rmt_error_t ();
  rmt_error_t outcome = own_handle.wait (timeout_ms);
  own_handle.release ();
  return outcome;
}
