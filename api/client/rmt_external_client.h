#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "api/client/kept_request_watch.h"
#include "api/job/job_record.h"
#include "foundation/error_record.h"
#include "orvapi/Orvapi_version.h"
#include "protocol/connection/rmt_connection.h"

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

// How a local dispatcher is started and a main window waited for. Tests
// narrow the port range and shorten the wait; a client program keeps the
// defaults.
struct rmt_local_start_settings_t
{
  // create_local_dispatcher tries ports first_port, first_port + 1, ...
  // while the port is taken, at most start_limit times and not past 65535.
  // 0: from where ORVAPI_LOCAL_PORT_SEARCH_FROM says at each search (a
  // port, or 0 for one the system picks), else from 5555; a value that is
  // set and not taken is told in the log the search's caller named.
  int32_t first_port = 0;
  int32_t start_limit = 1000;
  // How long a launched main window may take to connect and register (the
  // GUI-window time-out), and the pause between two looks.
  int32_t main_window_wait_ms = 10000;
  int32_t main_window_poll_ms = 100;
  int32_t connect_retry_ms = 500;
  // The main window's dispatcher serves the local socket instead of TCP;
  // the window is then told "--dispatcher-task-port=-1" and
  // "--dispatcher-ip=<socket name>".
  bool main_window_on_local_socket = false;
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
// ORVAPI_REFUSE_CLEAR_TEXT_PASSWORD says yes (yes, true, 1 or on in any
// letter case) or holds anything but a spelling of no (no, false, 0, off);
// otherwise the authentication fails with RMT_ERROR_AUTHENTICATION_FAILED
// (80), its text naming the value read, and nothing is sent. Neither text is ever logged or put into an error text,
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

  // The connect sequence. A connection that is still open is closed on
  // purpose first (as disconnect does, without ending a main window), its
  // threads joined before anything of the next dispatcher is learnt.
  // The sequence is a trial of the job tracker (rmt_job_tracker_t): what
  // the dispatcher reports before the sequence has succeeded is applied
  // only then, to the lives of the same dispatcher or, for another
  // dispatcher, after every life before is over; a failed sequence changes
  // nothing the tracker knows. required_version: the lowest dispatcher API
  // version accepted; null for the connection's default (0.3). On failure
  // the threads are joined and the transport is closed.
  rmt_error_t connect_to_dispatcher (const Orvapi_version_t *required_version);
  // Asks the dispatcher for its running jobs (event 19) and records each as
  // started in the job tracker. RMT_ERROR_WAIT_TIMEOUT (100) when no answer
  // comes in time; RMT_ERROR_WRONG_ANSWER (113) for a list of more jobs
  // than the tracker keeps running (a faulty dispatcher).
  rmt_error_t fetch_calc_jobs ();
  // Authenticates the configured user (nothing when the user name is
  // empty). RMT_ERROR_FAILED_TO_DECRYPT_PASSWORD (116) when the crypted text
  // cannot be read for an older dispatcher; the dispatcher's refusal (e.g.
  // RMT_ERROR_AUTHENTICATION_FAILED, 80) as it came.
  rmt_error_t authenticate (const Orvapi_version_t &dispatcher_version);
  // Joins the connection's threads and closes the transport: every pending
  // request ends with RMT_ERROR_CONNECTION_LOST (5), the dispatcher sees the
  // actor leave, is_connected becomes false. A close on purpose, not a loss:
  // the jobs that run are set aside for the job list of the next connect
  // (rmt_job_tracker_t). When the transport was still
  // connected and the client started a main-window process, that process is
  // terminated. The in-process dispatcher keeps running. Safe on a client
  // that never connected.
  void disconnect ();

  void set_timeouts (const rmt_external_client_timeouts_t &timeouts_) { timeouts = timeouts_; }
  void set_local_start_settings (const rmt_local_start_settings_t &settings) { local_start = settings; }

  // The in-process dispatcher (local_dispatcher_start.cpp). Each start first
  // stops a dispatcher the client runs already (disconnecting from it and
  // ending its main window), then starts one on a fresh configuration (no
  // user: nothing is authenticated) and connects to it; is_local_dispatcher
  // is set once connected. A port of 1 or above is a TCP port on 127.0.0.1;
  // a port below 1 serves the local socket (a new name in the
  // configuration's second address), and the client connects through it.
  // When the connect fails, the new dispatcher is stopped again.
  //
  // start_local_dispatcher: one start. Errors: RMT_ERROR_GETADDRINFO (9)
  // for a port above 65535 and RMT_ERROR_CUSTOM (118) for a log file that
  // cannot be opened (check_dispatcher_log_path), both before anything
  // changes; those of preparing (RMT_ERROR_BIND (57) for a taken port, its
  // text naming the port and the system's reason, RMT_ERROR_LISTEN (58)), RMT_ERROR_CANNOT_START_THREAD (112), the
  // connect's. `searching`: a start of a port search, whose caller has
  // checked the log it names; the port is bound before the log is checked
  // and opened (rmt_local_dispatcher_thread::log_only_once_bound), so that
  // a port that cannot be used leaves no log file.
  rmt_error_t start_local_dispatcher (const std::string &executable_path, const std::string &log_path, int32_t port,
                                      int32_t gui_window_timeout, bool searching = false);
  // Tries ports from the first one upward while the port is taken (at most
  // the start limit); the caller's log path is checked first (118 before
  // anything changes). The dispatcher on the first port logs to that path,
  // one on a later port to the path with the port in front of its file
  // name (port_prefixed_log_path), and a log that cannot be opened ends the
  // search with its error. A port that cannot be used leaves no file: when
  // the search passed one, one line in the caller's log names the ports
  // passed with their reasons and where the search ended (the port and log
  // of the dispatcher, or the error that ended it); a setting that was not
  // taken is told there too, as a warning, before anything starts. With
  // use_local_socket one start serves the local socket instead. On success
  // the client's configuration (its port the port in use) is copied to
  // *config when given. The last start's error otherwise; after more than
  // one start that could not bind, its text begins with the ports tried
  // ("No port from <first> to <last> could be used; the last: ").
  rmt_error_t create_local_dispatcher (const std::string &executable_path, const std::string &log_path,
                                       rmt_manager_config_t *config, int32_t gui_window_timeout,
                                       bool use_local_socket);
  // One start on exactly that port.
  rmt_error_t create_local_dispatcher__force_ports (const std::string &executable_path, const std::string &log_path,
                                                   int32_t port, int32_t gui_window_timeout);
  // Stops and joins the in-process dispatcher, after disconnecting from it
  // and terminating the main window that belongs to it. Nothing without one.
  void stop_local_dispatcher ();

  // Starts the simulator's main window (main_window_launch.cpp) on a new
  // local dispatcher (TCP, no executable of its own) with the one argument
  // "--dispatcher-task-port=<port>" (see main_window_on_local_socket for the
  // local socket), waits while the process lives (at most
  // the main-window wait) until it has connected and registered, and checks
  // that it accepts this library (API version 0.8 at least). Its actor id
  // goes to *actor_id and, when given, its process id to *process_id.
  // Errors: the dispatcher start's; RMT_ERROR_CANNOT_LAUNCH_PROCESS (74) with
  // the launcher's text; RMT_ERROR_CUSTOM (118) "Cannot determine id of main
  // window" when it did not register in time or ended first;
  // RMT_ERROR_WRONG_API_VERSION (62) when it refuses the version; an error
  // answer of either question. On failure the window is terminated and no
  // main window is known; when the failure came before the client was
  // connected again (74, or no connect in time) the dispatcher is stopped
  // too, otherwise the client stays connected to it.
  rmt_error_t launch_main_window (const std::string &executable_path, int32_t *actor_id, uint32_t *process_id);

  // What the client keeps of each job for every job object of it (beside
  // the connection's job tracker, which keeps what the dispatcher says).
  job_records_t &get_job_records () { return job_records; }

  // Which dispatcher the client's documents belong to: what a dispatcher
  // reports of its actors holds for that dispatcher only, since another
  // one numbers its own from 0 again (the jobs' lives say the same of jobs,
  // rmt_job_tracker_t). The epoch starts at 0 and grows by one each time
  // the client has connected to another dispatcher than the one it was
  // last connected to; the connect then ends every job life of the one
  // before. Another dispatcher is one at another address (host, port and
  // local socket as configured, compared as text), or one the client
  // starts anew: each start of its own dispatcher is another dispatcher,
  // and a connect to the address of the one it runs is a connect to that
  // one. A disconnect and a connect to the same dispatcher keep the epoch;
  // so does a connect that fails. Objects made before the first connect
  // that holds belong to that dispatcher.
  uint64_t get_dispatcher_epoch () const { return dispatcher_epoch.load (std::memory_order_acquire); }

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
  job_records_t job_records;
  // Looks at the jobs whose requests are kept until their start once their
  // start notice is late; stopped with the connection (leave_dispatcher).
  kept_request_watch_t kept_watch {*this};
  std::atomic<uint64_t> dispatcher_epoch {0};
  // The dispatcher of the epoch (empty before the first connect), and how
  // its own dispatcher is known: the serial number of its start and its
  // address.
  std::string dispatcher_identity;
  uint64_t own_dispatcher_serial = 0;
  std::string own_dispatcher_address;
  rmt_external_client_timeouts_t timeouts;
  rmt_local_start_settings_t local_start;

  // The search of create_local_dispatcher over TCP ports.
  rmt_error_t search_ports (const std::string &executable_path, const std::string &log_path,
                            int32_t gui_window_timeout);

  // Closes the connection on purpose (the job tracker sets its running
  // jobs aside for the next job list of the same dispatcher), unless its
  // transport has failed already (a loss, which ends every job life): joins
  // the threads, closes the transport, then stops the watch of kept
  // requests.
  void leave_dispatcher ();
  // leave_dispatcher, and terminates the main-window process when
  // `connected`.
  void shut_down (bool connected);
  // The dispatcher the configuration leads to, as dispatcher_identity
  // names it.
  std::string target_identity () const;
  // Where a configuration leads, as text.
  static std::string address_of (const rmt_manager_config_t &config);
  // After a connect to `target`: a new epoch when it is another dispatcher.
  void enter_dispatcher (const std::string &target);
  // Terminates the main-window process when it still runs (SIGKILL, then
  // reaped: bounded) and forgets the main window's actor id.
  void end_main_window ();
  // Raises the stop flag, joins and releases the dispatcher thread, and
  // lowers the flag for the next start. Nothing without a thread.
  void stop_dispatcher_thread ();
};
