/*
 * Builds and runs the in-process dispatcher: prepare makes an engine through the maker, then a TCP
 * socket loop when the configured port is not -1 or a pipe loop otherwise, giving it the stop flag
 * and the log file, and run drives whichever loop exists. prepare resets both loops and makes at
 * most one, so wake, server, listening_port and run each dispatch on whichever loop pointer is
 * set. The order of opening the log and binding the port depends on log_once_bound. The free
 * functions derive a port-specific log path and probe whether a log path can be opened.
 */
#include "dispatcher/rmt_local_dispatcher_thread.h"

#include <unistd.h>


#include <fmt/format.h>

#include "dispatcher/dispatcher_log_file.h"
#include "dispatcher/rmt_local_queue_manager.h"
#include "foundation/path_text.h"
#include "foundation/system_info.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

// The refusal of a log file that cannot be opened, with the system's reason
// when it is known.
rmt_error_t log_refusal (const std::string &path, const std::string &reason)
{
  // The reason is appended after a colon only when it is not empty.
  std::string text = fmt::format ("cannot open the dispatcher log file '{}'", path);
  if (!reason.empty ())
    text += ": " + reason;
  return make_error_with_text (RMT_ERROR_CUSTOM, text);
}

}

// Delegates with make_local_queue_manager as the engine maker.
rmt_local_dispatcher_thread::rmt_local_dispatcher_thread (const rmt_stop_flag_t *stop_flag_,
                                                          std::string executable_path_, std::string log_path_,
                                                          const rmt_manager_config_t &config_,
                                                          int32_t gui_window_timeout_)
  : rmt_local_dispatcher_thread (stop_flag_, std::move (executable_path_), std::move (log_path_), config_,
                                 gui_window_timeout_, make_local_queue_manager)
{
}

// The configuration is copied into an owned object, so the caller's copy need not outlive the
// thread.
rmt_local_dispatcher_thread::rmt_local_dispatcher_thread (const rmt_stop_flag_t *stop_flag_,
                                                          std::string executable_path_, std::string log_path_,
                                                          const rmt_manager_config_t &config_,
                                                          int32_t gui_window_timeout_,
                                                          rmt_local_engine_maker_t make_engine_)
  : thread_class ("Dispatcher", true), executable_path (std::move (executable_path_)),
    log_path (std::move (log_path_)), config (std::make_unique<rmt_manager_config_t> (config_)),
    gui_window_timeout (gui_window_timeout_), stop_flag (stop_flag_), make_engine (std::move (make_engine_))
{
}

rmt_local_dispatcher_thread::~rmt_local_dispatcher_thread ()
{
  pipe_loop.reset ();
  tcp_loop.reset ();
}

rmt_error_t rmt_local_dispatcher_thread::prepare ()
{
  // Dropping any loop from an earlier prepare closes it before a new one is made.
  pipe_loop.reset ();
  tcp_loop.reset ();
  // The log is checked before the engine is made in every case except a TCP port after
  // log_only_once_bound; in pipe mode (port -1) the flag has no effect.
  const bool log_first = !(log_once_bound && config->port != -1);
  if (log_first)
    {
      rmt_error_t log_usable = check_dispatcher_log_path (log_path);
      if (!log_usable.ok ())
        return log_usable;
    }
  rmt_local_engine_settings_t settings {executable_path, log_path, config->port, gui_window_timeout,
                                        config->second_address};
  // An empty maker gives no engine, which is refused as RMT_ERROR_NOT_INITED.
  std::unique_ptr<rmt_server_engine> engine = make_engine ? make_engine (settings) : nullptr;
  if (!engine)
    return rmt_error_t (RMT_ERROR_NOT_INITED, "no engine for the local dispatcher");
  if (config->port != -1)
    return prepare_tcp (std::move (engine), log_first);
  return prepare_pipe (std::move (engine));
}

rmt_error_t rmt_local_dispatcher_thread::prepare_tcp (std::unique_ptr<rmt_server_engine> engine, bool log_first)
{
  tcp_loop = std::make_unique<rmt_server_socket_loop> (std::move (engine));
  // The loop watches this caller-owned flag, which is how run learns to return.
  tcp_loop->set_stop_flag (stop_flag);
  // Another local user must not start processes as ours or pose as our
  // main window.
  tcp_loop->accept_same_user_only (true);
  std::string reason;
  // A nonzero return from open_log_file is a failure, with reason filled in for the refusal text.
  if (log_first && tcp_loop->open_log_file (log_path, &reason) != 0)
    return log_refusal (log_path, reason);
  rmt_error_t bound = tcp_loop->bind_ports (config->port, 0, true);
  if (!bound.ok ())
    return bound;
  if (!log_first)
    {
      // Bound before its log: what binding wrote went nowhere.
      rmt_error_t log_usable = check_dispatcher_log_path (log_path);
      // The file is probed before the loop opens it, and either step failing gives the same
      // refusal.
      if (log_usable.ok () && tcp_loop->open_log_file (log_path, &reason) != 0)
        log_usable = log_refusal (log_path, reason);
      if (!log_usable.ok ())
        {
          // Dropping the loop releases the port that was just bound, so a failed log leaves
          // nothing listening.
          tcp_loop.reset ();
          return log_usable;
        }
      // Reported only once the log is open, so the report reaches the file.
      tcp_loop->report_bound_port ();
    }
  // The engine is given the port actually listened on, which for port 0 is the one the system
  // chose.
  tcp_loop->server ().engine ().set_dispatcher_port (tcp_loop->listening_port (0));
  return bound;
}

rmt_error_t rmt_local_dispatcher_thread::prepare_pipe (std::unique_ptr<rmt_server_engine> engine)
{
  pipe_loop = std::make_unique<rmt_server_pipe_loop> (std::move (engine), config->second_address);
  pipe_loop->set_stop_flag (stop_flag);
  std::string reason;
  if (pipe_loop->open_log_file (log_path, &reason) != 0)
    return log_refusal (log_path, reason);
  orvn_error_t created = pipe_loop->create_pipes ();
  // The pipe error is carried over as RMT_ERROR_LISTEN with its message as the text.
  if (!created.ok ())
    return make_error_with_text (RMT_ERROR_LISTEN, created.message);
  return rmt_error_t ();
}

int32_t rmt_local_dispatcher_thread::listening_port () const
{
  // -1 also before prepare, in pipe mode, and after a failed pipe prepare.
  return tcp_loop ? tcp_loop->listening_port (0) : -1;
}

rmt_server *rmt_local_dispatcher_thread::server ()
{
  if (tcp_loop)
    return &tcp_loop->server ();
  // Null only when neither loop exists.
  return pipe_loop ? &pipe_loop->server () : nullptr;
}

void rmt_local_dispatcher_thread::wake ()
{
  if (tcp_loop)
    tcp_loop->wake ();
  else if (pipe_loop)
    pipe_loop->wake ();
}

int32_t rmt_local_dispatcher_thread::run ()
{
  // Blocks in the loop until it ends; the result is 0 either way, and a thread with no loop
  // returns at once.
  if (tcp_loop)
    tcp_loop->run ();
  else if (pipe_loop)
    pipe_loop->run_main_loop ();
  return 0;
}

std::string port_prefixed_log_path (const std::string &path, int32_t port)
{
  std::string folder;
  std::string name;
  if (split_path (path.c_str (), folder, name) != 0)
    return path;
  return folder + std::to_string (port) + "_" + name;
}

rmt_error_t check_dispatcher_log_path (const std::string &path)
{
  // An empty path is accepted without touching the file system.
  if (path.empty ())
    return rmt_error_t ();
  std::string reason;
  std::FILE *file = open_dispatcher_log_file (path, reason);
  if (!file)
    return log_refusal (path, reason);
  // The file is only probed and closed at once; the loop opens its own handle.
  std::fclose (file);
  return rmt_error_t ();
}
