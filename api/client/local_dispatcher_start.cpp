// The client's in-process dispatcher: starting it on a port (or the local
// socket), the search for a free port, and stopping it.

#include "api/client/rmt_external_client.h"

#include <fmt/format.h>

#include <vector>

#include "api/client/port_search_record.h"
#include "dispatcher/bind_refusal.h"
#include "dispatcher/dispatcher_reporter.h"
#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "dispatcher/rmt_server_pipe_loop.h"
#include "dispatcher/server_sockets.h"
#include "foundation/environment_setting.h"
#include "protocol/transport/pipe_transport.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/transport/transport_factory.h"

namespace
{

constexpr const char *local_tcp_host = "127.0.0.1";
// The largest TCP port.
constexpr int32_t max_tcp_port = 65535;

// Where the port search starts unless the settings say: the port this
// environment setting names, 0 for one the system picks; else 5555.
constexpr const char *port_search_variable = "ORVAPI_LOCAL_PORT_SEARCH_FROM";
constexpr int32_t default_first_port = 5555;

// A loopback port that is free at this moment, as the system picks it for a
// bind to port 0; -1 when none could be had.
int32_t port_free_now ()
{
  std::vector<listen_address_t> addresses;
  if (resolve_listen_addresses (local_tcp_host, 0, addresses) != 0 || addresses.empty ())
    return -1;
  const socket_handle_t probe = new_listening_socket (addresses.front ());
  if (!socket_handle_is_open (probe))
    return -1;
  const int32_t port = bind_reusable (probe, addresses.front ()) ? local_port_of (probe) : -1;
  close_socket (probe);
  return port;
}

// The first port of a search: first_port when set, else as the environment
// setting says (a number from 0 to 65535, nothing else), else 5555;
// `problem` gets the text of a setting that is set and not taken.
int32_t search_start (int32_t first_port, std::string &problem)
{
  if (first_port > 0)
    return first_port;
  const whole_number_reading_t named
    = read_whole_number_setting ({port_search_variable, 0, max_tcp_port, default_first_port});
  problem = named.problem;
  if (named.value > 0)
    return static_cast<int32_t> (named.value);
  const int32_t picked = port_free_now ();
  return picked > 0 ? picked : default_first_port;
}

// Where a start on `port` listens and how the client reaches it. A fresh
// configuration: no user, so connecting to one's own dispatcher never
// authenticates with what a remote connect left behind.
rmt_manager_config_t local_configuration (int32_t port)
{
  rmt_manager_config_t config;
  if (port < 1)
    config.second_address = make_local_pipe_name ();
  else
    {
      config.port = port;
      config.host = local_tcp_host;
    }
  return config;
}

// What a search that passed ports it could not use tells in the log the
// caller named: those ports and why, and where the search ended (the
// dispatcher it started, or why it started none).
void tell_search (const std::string &log_path, int32_t first_port, int32_t last_port,
                  const port_search_record_t &passed, const rmt_error_t &result, const std::string &last_log_path)
{
  if (passed.empty ())
    return;
  const std::string head = fmt::format ("The port search from {} ", first_port);
  if (result.ok ())
    append_dispatcher_log_line (
      log_path, report_message_type_message,
      fmt::format ("{}could not use {}; the dispatcher listens on port {}, its log {}", head, passed.text (), last_port,
                   last_log_path.empty () ? "the standard error stream" : "'" + last_log_path + "'"));
  else if (result.code == RMT_ERROR_BIND)
    append_dispatcher_log_line (log_path, report_message_type_error,
                                fmt::format ("{}found no port it could use: {}", head, passed.text ()));
  else
    append_dispatcher_log_line (
      log_path, report_message_type_error,
      fmt::format ("{}could not use {}; on port {}: {}", head, passed.text (), last_port, result.description ()));
}

}

void rmt_external_client_t::stop_dispatcher_thread ()
{
  if (!local_dispatcher_thread)
    return;
  dispatcher_stop_flag.exchange (1);
  local_dispatcher_thread->wake ();
  local_dispatcher_thread->join (nullptr);
  local_dispatcher_thread.reset ();
  dispatcher_stop_flag.exchange (0);
}

void rmt_external_client_t::stop_local_dispatcher ()
{
  if (!local_dispatcher_thread)
    return;
  // Leave it first, so that the dispatcher sees this actor go; the main
  // window belongs to it and goes with it.
  shut_down (false);
  end_main_window ();
  stop_dispatcher_thread ();
  is_local_dispatcher = false;
}

rmt_error_t rmt_external_client_t::start_local_dispatcher (const std::string &executable_path,
                                                           const std::string &log_path, int32_t port,
                                                           int32_t gui_window_timeout, bool searching)
{
  // No port to listen on: refused before anything changes.
  if (port > max_tcp_port)
    return make_error_with_text (RMT_ERROR_GETADDRINFO,
                                 fmt::format ("Error in getaddrinfo: port {} is outside 1-{} (below 1: a local "
                                             "socket)",
                                             port, max_tcp_port));
  // Nor without a log it can write to: a log that would be lost is refused
  // (in a search, its caller's log before the search; each start's own log
  // once its port is bound).
  if (!searching)
    {
      rmt_error_t log_usable = check_dispatcher_log_path (log_path);
      if (!log_usable.ok ())
        return log_usable;
    }
  // A running dispatcher is never released while its thread runs.
  stop_local_dispatcher ();

  rmt_manager_config_t config = local_configuration (port);
  auto thread = std::make_unique<rmt_local_dispatcher_thread> (&dispatcher_stop_flag, executable_path, log_path,
                                                                config, gui_window_timeout);
  if (searching)
    thread->log_only_once_bound ();
  rmt_error_t prepared = thread->prepare ();
  if (!prepared.ok ())
    return prepared;
  if (thread->start () != 0)
    return rmt_error_t (RMT_ERROR_CANNOT_START_THREAD);
  local_dispatcher_thread = std::move (thread);
  // Another dispatcher than any before it, wherever it listens.
  own_dispatcher_serial++;
  own_dispatcher_address = address_of (config);

  set_config (config);
  set_create_transport_function (port < 1 ? rmt_create_transport_function_t (create_pipe_transport)
                                          : get_create_transport_function ());
  rmt_error_t connected = connect_to_dispatcher (nullptr);
  if (!connected.ok ())
    {
      // Nobody could use a dispatcher the client is not connected to, and it
      // could still start processes: it goes.
      stop_dispatcher_thread ();
      return connected;
    }
  is_local_dispatcher = true;
  return connected;
}

rmt_error_t rmt_external_client_t::search_ports (const std::string &executable_path, const std::string &log_path,
                                                 int32_t gui_window_timeout)
{
  rmt_error_t log_usable = check_dispatcher_log_path (log_path);
  if (!log_usable.ok ())
    return log_usable;
  // A setting that is not taken is told in the log the caller named.
  std::string setting_warning;
  const int32_t first_port = search_start (local_start.first_port, setting_warning);
  if (!setting_warning.empty ())
    append_dispatcher_log_line (log_path, report_message_type_warning, setting_warning);
  port_search_record_t passed;
  int32_t port = first_port;
  std::string port_log = log_path;
  rmt_error_t result;
  for (int32_t starts = 1;; starts++)
    {
      result = start_local_dispatcher (executable_path, port_log, port, gui_window_timeout, true);
      if (result.code != RMT_ERROR_BIND || starts >= local_start.start_limit || port >= max_tcp_port)
        break;
      passed.add (port, bind_refusal_reason (result, port));
      port++;
      port_log = port_prefixed_log_path (log_path, port);
    }
  if (result.code == RMT_ERROR_BIND)
    passed.add (port, bind_refusal_reason (result, port));
  tell_search (log_path, first_port, port, passed, result, port_log);
  // The last start's text names its port and reason; the range tried too.
  if (result.code == RMT_ERROR_BIND && port > first_port)
    return make_error_with_text (RMT_ERROR_BIND, fmt::format ("No port from {} to {} could be used; the last: {}",
                                                              first_port, port, result.description ()));
  return result;
}

rmt_error_t rmt_external_client_t::create_local_dispatcher (const std::string &executable_path,
                                                            const std::string &log_path, rmt_manager_config_t *config,
                                                            int32_t gui_window_timeout, bool use_local_socket)
{
  rmt_error_t result = use_local_socket ? start_local_dispatcher (executable_path, log_path, -1, gui_window_timeout)
                                        : search_ports (executable_path, log_path, gui_window_timeout);
  if (result.ok () && config)
    *config = get_config ();
  return result;
}

rmt_error_t rmt_external_client_t::create_local_dispatcher__force_ports (const std::string &executable_path,
                                                                        const std::string &log_path, int32_t port,
                                                                        int32_t gui_window_timeout)
{
  return start_local_dispatcher (executable_path, log_path, port, gui_window_timeout);
}
