#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/error_record.h"
#include "foundation/spin_lock.h"
#include "orvapi/Orvapi_version.h"
#include "protocol/wire/actor_type.h"
#include "protocol/connection/rmt_answer_handler.h"
#include "protocol/connection/rmt_connection_log.h"
#include "protocol/events/rmt_event.h"
#include "protocol/connection/rmt_event_separator.h"
#include "protocol/connection/rmt_frame_writer.h"
#include "protocol/connection/rmt_job_tracker.h"
#include "protocol/transport/message_channel.h"
#include "protocol/transport/rmt_manager_config.h"
#include "protocol/connection/rmt_request_handle.h"
#include "protocol/connection/rmt_request_handler.h"
#include "protocol/connection/rmt_send_queue.h"
#include "protocol/transport/transport_factory.h"

class abstract_transport;
class reporter_t;
class thread_class;

// The next request number of a connection whose counter is `counter`: counts
// up, wraps from the largest int32 back to 0, and skips numbers that the
// answer handler still uses (pending, answered or released).
int32_t rmt_take_request_number (int32_t &counter, rmt_answer_handler_t &answer_handler);

// One actor's link to a dispatcher: it owns the transport, the send queue,
// the answer handler, the job tracker, the event separator and the two
// transfer threads. It
// numbers and addresses every request, registers it as pending, queues it
// for the sender thread and either returns at once with a request handle or
// waits for the answer and applies it. connect makes the transport, starts
// the threads and registers the actor with the dispatcher, falling back to
// the older exchanges when the dispatcher predates registration.
//
// Request numbers count up from 0, wrap from the largest int32 back to 0 and
// skip numbers that are still pending, answered or released.
//
// Thread safety: send_event may be called from any thread; calls run one at
// a time (a blocking call holds every other send of this connection until
// its answer has been applied or its time-out expired); ask_dispatcher
// does not wait for them. connect, start,
// join_threads, set_config, attach_request_handler and the destructor belong
// to the owner's thread and must not run while send_event does.
//
// Lifetime: the reporter and an attached request handler are borrowed and
// must outlive the connection; the separator is owned.
class rmt_connection_t
{
public:
  // The registration, and each of the older exchanges that stand in for it
  // with a dispatcher that predates it, waits this long for its answer.
  static constexpr int32_t registration_timeout_ms = 300000;

  rmt_connection_t (rmt_actor_type_t actor_type, std::unique_ptr<rmt_event_separator_t> separator,
                    reporter_t *reporter);
  rmt_connection_t (const rmt_connection_t &) = delete;
  rmt_connection_t &operator= (const rmt_connection_t &) = delete;
  // Stops and joins the threads, then frees everything it owns (queued
  // events included); an attached request handler is not deleted.
  ~rmt_connection_t ();

  // Incoming requests go to `handler` (whose answers go out through this
  // connection's send queue). Until one is attached, incoming requests are
  // refused with RMT_ERROR_UNSUPPORTED_EVENT. Takes effect at the next
  // connect or start.
  void attach_request_handler (rmt_request_handler_t *handler);
  void set_config (const rmt_manager_config_t &config);
  const rmt_manager_config_t &get_config () const { return config; }
  // The function that makes the transport at connect; by default the
  // process-wide one (get_create_transport_function), which makes a TCP
  // transport to the configuration's host and port.
  void set_create_transport_function (rmt_create_transport_function_t function);

  // Ends an earlier transport (as close_transport), then makes the
  // transport, starts the threads and registers (see the class comment). external_job_id: the actor id asked for (-1: none).
  // required_dispatcher_api_version: null for the default (0.3). Errors: the
  // transport's (RMT_ERROR_GETADDRINFO, RMT_ERROR_COULD_NOT_CONNECT, ...),
  // RMT_ERROR_CANNOT_START_THREAD, RMT_ERROR_WRONG_API_VERSION from an older
  // dispatcher that refuses this version, or the registration's error. After a failure the threads
  // may still run: end them with join_threads.
  rmt_error_t connect (int32_t external_job_id, const Orvapi_version_t *required_dispatcher_api_version);
  // Starts the threads over a transport that is already connected (for
  // example one accepted by a server), without registering: the other side
  // of a connection. Errors: RMT_ERROR_CANNOT_START_THREAD.
  rmt_error_t start (std::unique_ptr<abstract_transport> transport);

  // Sends `event` (consumed) to actor `peer` (left at -1). With `handle`,
  // returns at once after queueing and fills the handle; without, waits up
  // to timeout_ms (-1: no limit) for the answer, applies it in this thread
  // and returns its outcome. Errors before anything is queued:
  // RMT_ERROR_NOT_INITED before init_network; RMT_ERROR_DISPATCHER_IS_DOWN
  // without a connected transport, or when require_registered is set and
  // registration has not succeeded; for a peer that is a job (unless this
  // side is the main window) RMT_ERROR_TASK_NOT_STARTED when the job is
  // unknown and RMT_ERROR_TASK_ENDED when it has ended. A blocking call whose
  // answer does not come in time gives RMT_ERROR_WAIT_TIMEOUT; the request is
  // released and its late answer dropped.
  rmt_error_t send_event (rmt_actor_id_t &peer, rmt_event_p &event, rmt_request_handle_t *handle,
                          bool require_registered, int32_t timeout_ms);
  // The same for a request that must reach a job even when it is asked
  // before the job registers (a stop, registration required, no time
  // limit): to a job this side launched that is not known yet, the request
  // is numbered and registered as pending at once but kept by the job
  // tracker, and queued when the job's start notification arrives, or when
  // the owner learns the start otherwise (the notice may be lost:
  // rmt_job_tracker_t::kept_jobs). With
  // `handle` the call returns 0 at once, and the handle completes when the
  // job answers (or fails with 33 when the job ends without starting or the
  // request is taken back, 5 when the connection is lost). Without one the
  // call waits for that outcome like any blocking call, but without holding
  // the connection: other calls are served while the job registers. To any
  // other peer, or a job already known, it is send_event.
  rmt_error_t send_event_once_started (rmt_actor_id_t &peer, rmt_event_p &event, rmt_request_handle_t *handle);
  // A question of the library's own to the dispatcher, with `handle`,
  // registration required: as send_event, but without the connection's
  // lock, so that it never waits for another thread's blocking call (and
  // none waits for it). Its answer is waited for on the handle.
  rmt_error_t ask_dispatcher (rmt_event_p event, rmt_request_handle_t &handle);
  // Takes back the requests kept for a job that has not started (they are
  // never sent): each one's caller gets why (its request number) as its
  // answer. Whether any was kept.
  bool take_back_held (int32_t job, const std::function<rmt_error_t (int32_t request_number)> &why);
  // The dispatcher holds job `job` no longer, as its queue answered a
  // question asked after mark `since` (rmt_job_tracker_t::end_job_not_held):
  // a job not started yet that the dispatcher is known to have held has
  // ended for this side, and the requests kept for it end with 33.
  rmt_job_tracker_t::not_held_t end_job_not_held (int32_t job, rmt_job_tracker_t::mark_t since);

  // A transport exists and is connected.
  bool is_connected () const;
  // The send rules' first checks, which every request passes before any
  // check of its peer: RMT_ERROR_NOT_INITED (61) before init_network;
  // RMT_ERROR_DISPATCHER_IS_DOWN (83) without a connected transport or,
  // with require_registered, before registration. When the connection
  // dropped a faulty dispatcher, the 83 says why, until the next connect.
  rmt_error_t check_connected (bool require_registered) const;
  bool is_registered () const { return registered.load () != 0; }
  // Clears `registered`; with raise_stop, sets the stop flag, joins the
  // threads (the sender first sends what is queued while the transport
  // works), and clears the flag again.
  void join_threads (bool raise_stop);

  // Closes the transport (the dispatcher sees this actor leave) and fails
  // every pending request with RMT_ERROR_CONNECTION_LOST. Join the
  // threads first. Nothing without a transport.
  void close_transport ();
  // Drops a dispatcher that went past what the connection keeps (the job
  // tracker's fault handler): a log line, every pending request fails with
  // RMT_ERROR_CONNECTION_LOST (5) and a text that says why, the job tracker
  // counts it a loss, and the transport closes, so that the threads end.
  // On the receiver thread, while the threads run.
  void drop_faulty_peer (const rmt_error_t &why);

  rmt_actor_type_t get_actor_type () const { return actor_type; }
  rmt_answer_handler_t &get_answer_handler () { return *answer_handler; }
  // What the dispatcher's notifications said about its jobs.
  rmt_job_tracker_t &get_job_tracker () { return *jobs; }
  // The dispatcher's API version learnt when connecting, or null.
  const Orvapi_version_t *get_dispatcher_version () const { return dispatcher_version.get (); }
  // Whether that version came from the older handshake (check_api_version
  // and api_version, or the job's set_job_id) rather than the registration.
  bool is_dispatcher_version_from_legacy_handshake () const { return legacy_handshake; }
  const std::string &get_dispatcher_version_text () const { return dispatcher_version_text; }

private:
  rmt_connection_log_t log;
  spin_lock_p lock = make_spin_lock ();
  rmt_manager_config_t config;
  rmt_send_queue_t send_queue;
  std::unique_ptr<abstract_transport> transport;
  // Writes the frames over `transport` while the threads run.
  std::unique_ptr<rmt_frame_writer_t> writer;
  std::unique_ptr<rmt_event_separator_t> separator;
  // Shared with the answer handler, which tells it what it hears.
  std::shared_ptr<rmt_job_tracker_t> jobs;
  // Shared with the request handles, which refer to it weakly.
  std::shared_ptr<rmt_answer_handler_t> answer_handler;
  // Refuses every request while no handler is attached.
  rmt_request_handler_t default_request_handler;
  rmt_request_handler_t *request_handler = nullptr;
  rmt_stop_flag_t stop {0};
  std::atomic<uint8_t> registered {0};
  // The sender and the receiver, in start order.
  std::vector<std::unique_ptr<thread_class>> threads;
  // Guards next_request_number, and a number's registration with the
  // answer handler: the sends under `lock` and ask_dispatcher number their
  // requests one at a time.
  std::mutex numbering_lock;
  int32_t next_request_number = 0;
  rmt_actor_type_t actor_type;
  std::unique_ptr<Orvapi_version_t> dispatcher_version;
  std::string dispatcher_version_text;
  bool legacy_handshake = false;
  rmt_create_transport_function_t create_transport;
  // Why the connection dropped its dispatcher as a faulty peer (OK: it did
  // not), until the next connect or start.
  mutable std::mutex dropped_lock;
  rmt_error_t dropped_why;

  rmt_error_t start_threads ();
  // Clears dropped_why.
  void forget_dropped ();
  rmt_error_t check_peer (rmt_actor_id_t peer, bool require_registered);
  // send_event, and with once_started send_event_once_started.
  rmt_error_t send (rmt_actor_id_t &peer, rmt_event_p &event, rmt_request_handle_t *handle, bool require_registered,
                    int32_t timeout_ms, bool once_started);
  // Once the peer is checked: numbers and addresses the request, registers
  // its clone as pending and fills the handle.
  void register_request (rmt_actor_id_t target, rmt_event_t &request, rmt_request_handle_t &filled);
  // Queues the registered request; without `handle` waits up to timeout_ms
  // for its answer on own_handle, applies it and releases the handle.
  rmt_error_t push_and_wait (rmt_event_p request, rmt_request_handle_t *handle, rmt_request_handle_t &own_handle,
                             int32_t timeout_ms);
  rmt_error_t register_actor (int32_t external_job_id, const Orvapi_version_t &required);
  rmt_error_t register_as_legacy_job (int32_t external_job_id);
  rmt_error_t register_as_legacy_client (const Orvapi_version_t &required);
  // send_event to the dispatcher without registration.
  rmt_error_t send_to_dispatcher (rmt_event_p event, rmt_request_handle_t *handle, int32_t timeout_ms);
};
