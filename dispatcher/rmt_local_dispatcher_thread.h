#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dispatcher/rmt_server_pipe_loop.h"
#include "dispatcher/rmt_server_socket_loop.h"
#include "foundation/error_record.h"
#include "foundation/thread_class.h"
#include "protocol/transport/message_channel.h"
#include "protocol/transport/rmt_manager_config.h"

// What the engine of an in-process dispatcher is made from.
struct rmt_local_engine_settings_t
{
  // The simulator executable that jobs and GUI windows are started from.
  std::string executable_path;
  std::string log_path;
  // The dispatcher's TCP port, -1 for the local socket.
  int32_t port = -1;
  int32_t gui_window_timeout = 0;
  // How started jobs reach the dispatcher: the configuration's second
  // address (the pipe name in local-socket mode).
  std::string dispatcher_host;
};

// Makes the engine of a local dispatcher (the local queue manager).
using rmt_local_engine_maker_t
  = std::function<std::unique_ptr<rmt_server_engine> (const rmt_local_engine_settings_t &settings)>;

// The thread "Dispatcher" on which the library's in-process dispatcher
// runs: the TCP loop (the configured port, on 127.0.0.1 only, accepting
// connections of processes of this user only) or, for port
// -1, the local-socket loop under the configuration's second address, with
// the engine that the maker gives.
//
// Use: construct and prepare () on the caller's thread, start (), and later
// set the stop byte, wake () and join (): run () returns at once (without
// wake, within about a second of the stop byte being set). A failed prepare
// leaves the object destructible.
//
// Ownership: the object owns its configuration copy and its loop (which owns
// the core and the engine); the stop byte belongs to the caller and must
// outlive the thread. Thread safety: the stop byte and wake are all that
// the two threads share.
class rmt_local_dispatcher_thread : public thread_class
{
public:
  // With the local queue manager (rmt_local_queue_manager.h) as engine.
  rmt_local_dispatcher_thread (const rmt_stop_flag_t *stop_flag, std::string executable_path, std::string log_path,
                               const rmt_manager_config_t &config, int32_t gui_window_timeout);
  // With the engine that make_engine gives (none for an empty maker).
  rmt_local_dispatcher_thread (const rmt_stop_flag_t *stop_flag, std::string executable_path, std::string log_path,
                               const rmt_manager_config_t &config, int32_t gui_window_timeout,
                               rmt_local_engine_maker_t make_engine);
  ~rmt_local_dispatcher_thread () override;

  // Checks the log path (check_dispatcher_log_path), makes the engine and
  // the loop, opens the log (an empty path: the standard error stream) and
  // binds the port or creates the local socket. The engine is told the port
  // that was bound. Errors: RMT_ERROR_CUSTOM (118) for a log file that
  // cannot be opened, before anything is made or bound; those of binding
  // (RMT_ERROR_BIND (57) for a port that is taken), RMT_ERROR_LISTEN (58)
  // with the reason when the local socket cannot be made,
  // RMT_ERROR_NOT_INITED (61) when no engine was made.
  //
  // After log_only_once_bound, a TCP port is bound first and the log
  // checked and opened only then: a port that cannot be bound leaves no log
  // file (the error tells the port and why; nothing is logged), and a log
  // that cannot be opened gives 118 with the port released again.
  rmt_error_t prepare ();
  // For a search of ports, which tells itself what it passed (before
  // prepare).
  void log_only_once_bound () { log_once_bound = true; }

  // The TCP port listened on after prepare (the chosen one for port 0); -1
  // in local-socket mode.
  int32_t listening_port () const;
  // The core of the loop that prepare made (null before, and after a
  // failed prepare), for settings made between prepare and start (a test's
  // host of the dispatcher sets a small bound on what waits for a peer).
  rmt_server *server ();
  // Ends the loop's current wait, so that a stop byte set before is seen at
  // once. From any thread, between prepare and the destructor.
  void wake ();

protected:
  int32_t run () override;

private:
  std::string executable_path;
  std::string log_path;
  std::unique_ptr<rmt_manager_config_t> config;
  int32_t gui_window_timeout;
  const rmt_stop_flag_t *stop_flag;
  rmt_local_engine_maker_t make_engine;
  bool log_once_bound = false;
  // Destroyed before the configuration: the local-socket loop first.
  std::unique_ptr<rmt_server_socket_loop> tcp_loop;
  std::unique_ptr<rmt_server_pipe_loop> pipe_loop;

  // The loop of each kind, with the engine; log_first: open the log before
  // binding (else after).
  rmt_error_t prepare_tcp (std::unique_ptr<rmt_server_engine> engine, bool log_first);
  rmt_error_t prepare_pipe (std::unique_ptr<rmt_server_engine> engine);
};

// The log path of a dispatcher on a given port: the port and "_" put in
// front of the file name ("logs/d.txt", 5556 -> "logs/5556_d.txt"; a path
// without a folder gets "./"). An empty path stays empty.
std::string port_prefixed_log_path (const std::string &path, int32_t port);

// Whether a dispatcher can log to the path: the file is opened for
// appending (created when missing; open_dispatcher_log_file: a regular
// file, never waited for) and closed again. Success for an empty path (the
// log then goes to the standard error stream); else RMT_ERROR_CUSTOM (118)
// "cannot open the dispatcher log file '<path>': <reason>" ("not a regular
// file but a FIFO", or the system's text).
rmt_error_t check_dispatcher_log_path (const std::string &path);
