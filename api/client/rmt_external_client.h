#pragma once

#include <cstdint>
#include <memory>

#include "foundation/error_record.h"
#include "orvapi/Orvapi_version.h"
#include "protocol/rmt_connection.h"

class rmt_local_dispatcher_thread;
class rmt_request_handler_t;
class reporter_t;
struct started_process_info;

// How long the connect sequence waits for the dispatcher's answers. Tests
// shorten them; a client program keeps the defaults.
struct rmt_external_client_timeouts_t
{
  // The dispatcher's job list.
  int32_t calc_jobs_ms = 6000;
  // The answer to the authentication.
  int32_t authenticate_ms = 60000;
};

// The client program's connection to a dispatcher: the protocol's
// connection made for an actor of type EXTERNAL_CLIENT, with what a client
// needs around it (whether it runs its own dispatcher, the actor id of the
// simulator's main window, the main-window process it started, its own
// request handler, which refuses every incoming request with 29).
//
// connect_to_dispatcher registers with the dispatcher, fetches the
// dispatcher's job list (so that requests to jobs that were running before
// the client came pass send_event's job checks) and, when the configuration
// holds a user name, authenticates. A failure of any step ends like
// disconnect and gives that step's error.
//
// Passwords: towards a dispatcher of API version 0.6 or later the crypted
// text is sent as stored (event 64). The clear password (event 63) goes only
// to a dispatcher whose version below 0.6 was learnt through the older
// handshake, never when the environment variable
// ORVAPI_REFUSE_CLEAR_TEXT_PASSWORD is "yes" (any letter case); otherwise
// the authentication fails with RMT_ERROR_AUTHENTICATION_FAILED (80) and
// nothing is sent. Neither text is ever logged or put into an error text,
// and the buffers that held them are wiped.
//
// Thread safety: send_event (inherited) may be called from any thread.
// connect_to_dispatcher, disconnect, set_config and the destructor belong to
// the owner's thread and must not run while other threads use the client.
//
// Ownership: the client owns the request handler it made (not one given to
// it), the main-window process record and the in-process dispatcher thread;
// the connection part owns separator, transport, threads and answer handler.
// The reporter is borrowed and must outlive the client.
class rmt_external_client_t : public rmt_connection_t
{
public:
  // Without a request handler the client makes its own (category mask
  // empty: every incoming request is refused).
  rmt_external_client_t (rmt_actor_type_t actor_type, std::unique_ptr<rmt_event_separator_t> separator,
                         rmt_request_handler_t *request_handler, reporter_t *reporter);
  // Stops the in-process dispatcher, then the connection's threads, and
  // frees what the client owns (see the .cpp for the order).
  ~rmt_external_client_t ();

  // The connect sequence. required_version: the lowest dispatcher API
  // version accepted; null for the connection's default (0.3). On failure
  // the threads are joined and the transport is closed.
  rmt_error_t connect_to_dispatcher (const Orvapi_version_t *required_version);
  // Asks the dispatcher for its running jobs (event 19) and records each as
  // started in the answer handler. RMT_ERROR_WAIT_TIMEOUT (100) when no
  // answer comes in time.
  rmt_error_t fetch_calc_jobs ();
  // Authenticates the configured user (nothing when the user name is
  // empty). RMT_ERROR_FAILED_TO_DECRYPT_PASSWORD (116) when the crypted text
  // cannot be read for an older dispatcher; the dispatcher's refusal (e.g.
  // RMT_ERROR_AUTHENTICATION_FAILED, 80) as it came.
  rmt_error_t authenticate (const Orvapi_version_t &dispatcher_version);
  // Joins the connection's threads and closes the transport: every pending
  // request ends with RMT_ERROR_CONNECTION_LOST (5), the dispatcher sees the
  // actor leave, is_connected becomes false. When the transport was still
  // connected and the client started a main-window process, that process is
  // terminated. The in-process dispatcher keeps running. Safe on a client
  // that never connected.
  void disconnect ();

  void set_timeouts (const rmt_external_client_timeouts_t &timeouts_) { timeouts = timeouts_; }

  // Set when the client connected to the in-process dispatcher it started.
  bool is_local_dispatcher = false;
  // The simulator main window's actor id, -1 when there is none.
  int32_t main_window_actor_id = -1;
  // The main-window process the client started, or none.
  std::unique_ptr<started_process_info> main_window_process;
  // The in-process dispatcher the client started, or none; its stop flag.
  std::unique_ptr<rmt_local_dispatcher_thread> local_dispatcher_thread;
  rmt_stop_flag_t dispatcher_stop_flag {0};

private:
  std::unique_ptr<rmt_request_handler_t> own_request_handler;
  rmt_external_client_timeouts_t timeouts;

  // Joins, closes, and terminates the main-window process when `connected`.
  void shut_down (bool connected);
};
