/*
 * Implements the TCP loop. bind_ports listens on one or two ports, trying IPv4 addresses before
 * the rest, and run repeats run_turn until the stop flag is set. Each turn closes the connections
 * the core finds overdue and builds one wait list of listeners, connections and wake-ups. It then
 * serves the connections, accepts new ones, and lets the engine and the core send their delayed
 * events. The table `sockets` maps connection ids to handles; the core's streams look sockets up
 * in it, and close_listed keeps it in step with the core.
 */
#include "dispatcher/rmt_server_socket_loop.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <fmt/format.h>

#include "dispatcher/bind_refusal.h"
#include "dispatcher/server_sockets.h"
#include "dispatcher/tcp_peer_user.h"
#include "foundation/message_catalogue.h"
#include "foundation/system_info.h"
#include "foundation/vocabulary/rmt_error_codes.h"

rmt_server_socket_loop::rmt_server_socket_loop (std::unique_ptr<rmt_server_engine> engine)
  : core (std::make_unique<rmt_server> (std::move (engine))), wait_function (wait_sockets)
{
  // An id missing from the table yields invalid_socket_handle, so a stream call for a connection
  // already closed here fails instead of reaching another socket.
  core->set_streams (std::make_unique<rmt_socket_streams_t> ([this] (int32_t connection_id) {
    auto entry = sockets.find (connection_id);
    return entry == sockets.end () ? invalid_socket_handle : entry->second;
  }));
}

void rmt_server_socket_loop::set_wait_function (wait_function_t function)
{
  wait_function = std::move (function);
}

rmt_server_socket_loop::~rmt_server_socket_loop ()
{
  // The core, whose streams read `sockets`, is destroyed before the accepted sockets are closed
  // and the table emptied.
  close_listening_sockets ();
  core->set_stop_flag (nullptr);
  core.reset ();
  close_all_connections ();
}

void rmt_server_socket_loop::set_stop_flag (const rmt_stop_flag_t *flag)
{
  // The core and the loop keep the same flag, and both read it.
  core->set_stop_flag (flag);
  stop_flag = flag;
}

int32_t rmt_server_socket_loop::open_log_file (const std::string &path, std::string *reason)
{
  return core->open_log_file (path, reason);
}

int32_t rmt_server_socket_loop::listening_port (size_t index) const
{
  return index < listening_sockets.size () ? local_port_of (listening_sockets[index]) : -1;
}

void rmt_server_socket_loop::close_listening_sockets ()
{
  for (socket_handle_t socket : listening_sockets)
    close_socket (socket);
  listening_sockets.clear ();
}

rmt_error_t rmt_server_socket_loop::bind_ports (int32_t port_a, int32_t port_b, bool local_only)
{
  // Closing first means a repeated bind_ports replaces the earlier listeners instead of adding to
  // them.
  close_listening_sockets ();
  rmt_error_t result = listen_on_port (port_a, local_only);
  if (!result.ok ())
    return result;
  if (port_b > 0 && port_b != port_a)
    {
      result = listen_on_port (port_b, local_only);
      if (!result.ok ())
        return result;
    }
  // Reached only when every requested port listens; the line names the first listening socket's
  // port.
  report_bound_port ();
  return rmt_error_t ();
}

void rmt_server_socket_loop::report_bound_port ()
{
  core->report (report_message_type_message, 3, "%s%d\n", "Binded to the port #", listening_port (0));
}

rmt_error_t rmt_server_socket_loop::listen_on_port (int32_t port, bool local_only)
{
  std::vector<listen_address_t> addresses;
  int resolved = resolve_listen_addresses (local_only ? "127.0.0.1" : nullptr, port, addresses);
  if (resolved != 0)
    {
      core->report (report_message_type_error, 1, "getaddrinfo: %s\n", resolver_error_text (resolved).c_str ());
      return rmt_error_t (RMT_ERROR_GETADDRINFO);
    }
  // IPv4 first; the second pass takes every address.
  rmt_error_t last_failure (RMT_ERROR_BIND);
  // Pass one skips IPv6 and pass two tries every address, so an IPv4 address that failed is tried
  // again. For [v6, v4]: v4, then v6, then v4. The first address that listens ends the search, so
  // each port gets one listening socket; a failed listen (RMT_ERROR_CUSTOM) also ends it.
  for (bool first_pass : {true, false})
    for (const listen_address_t &address : addresses)
      {
        if (first_pass && address.is_ipv6)
          continue;
        bool listening = false;
        rmt_error_t result = listen_on_address (address, listening);
        if (listening || result.code == RMT_ERROR_CUSTOM)
          return result;
        last_failure = std::move (result);
      }
  core->report (report_message_type_error, 1, "Could not bind socket to port %d.\n", port);
  // A socket or setsockopt failure is returned as it is; a bind failure, or no address at all (the
  // initial RMT_ERROR_BIND without text), becomes the bind refusal text.
  if (last_failure.code != RMT_ERROR_BIND)
    return last_failure;
  // The caller gets what the log has: the port and the system's reason.
  return bind_refusal (port, last_failure.text ? last_failure.text : "no address to bind to");
}

rmt_error_t rmt_server_socket_loop::listen_on_address (const listen_address_t &address, bool &listening)
{
  // Every step that fails closes the socket it made, so only a socket that listens is kept, and
  // only then is `listening` set.
  socket_handle_t socket = new_listening_socket (address);
  if (socket == invalid_socket_handle)
    {
      core->log_warning ("failed to create socket for certain addr_info");
      return rmt_error_t (RMT_ERROR_SOCKET);
    }
  if (!bind_reusable (socket, address))
    {
      std::string text = last_socket_error_text ();
      core->report (report_message_type_warning, 1, "Warning: failed to bind socket to certain port: %s\n",
                    text.c_str ());
      close_socket (socket);
      return make_error_with_text (RMT_ERROR_BIND, text);
    }
  if (!set_socket_no_delay (socket))
    {
      core->log_warning ("failed to set socket option (no delay)");
      close_socket (socket);
      return rmt_error_t (RMT_ERROR_SETSOCKOPT);
    }
  if (!start_listening (socket, listen_backlog))
    {
      std::string text = last_socket_error_text ();
      close_socket (socket);
      return make_error_with_text (
        RMT_ERROR_CUSTOM, fmt::format (fmt::runtime (translate_message ("failed to listen to socket: {}")), text));
    }
  set_socket_timeouts (socket);
  clear_handle_inherit (socket);
  listening_sockets.push_back (socket);
  listening = true;
  return rmt_error_t ();
}

void rmt_server_socket_loop::run ()
{
  core->report (report_message_type_message, 1, "starting main waiting loop\n");
  // With no stop flag the condition never holds and the loop never ends.
  while (!(stop_flag && stop_flag->load ()))
    run_turn ();
  // Only accepted sockets are closed here; the listening ones stay until the destructor.
  close_all_connections ();
  core->report (report_message_type_message, 1, "exiting main loop\n");
}

void rmt_server_socket_loop::run_turn ()
{
  rmt_close_list_t close_list;
  // The result is the time in ms until the next connection falls overdue, negative when none is
  // pending.
  const int32_t until_overdue_ms = core->close_overdue (close_list);
  close_listed (close_list);
  // The sockets as they stand at the start of the turn: listening sockets,
  // then connections in ascending id, watched for data unless their input
  // is held, and for room when bytes wait; then the loop's wake-ups.
  std::vector<socket_wait_t> waits;
  for (socket_handle_t listener : listening_sockets)
    waits.push_back (socket_wait_t {listener});
  std::vector<int32_t> connection_ids;
  bool input_ready = false;
  for (const auto &[connection_id, socket] : sockets)
    {
      socket_wait_t wait {socket, core->has_pending_output (connection_id)};
      wait.watch_readable = core->wants_input (connection_id);
      wait.watch_hang_up = core->watches_hang_up (connection_id);
      waits.push_back (wait);
      connection_ids.push_back (connection_id);
      input_ready = input_ready || core->has_input_ready (connection_id);
    }
  // The wake-ups follow the connections, so the entries from listener_count up to wake_ups_index
  // line up with connection_ids.
  const size_t wake_ups_index = wake_ups.append (waits, core->engine ());
  // Input held back that may go on now is served without waiting.
  const int wait_ms = input_ready              ? 0
                      : until_overdue_ms < 0 ? turn_ms
                                               : std::min (turn_ms, until_overdue_ms);
  wait_outcome_t outcome = wait_function (waits, wait_ms);
  // An interrupted wait serves nothing and leaves the failure pause as it was.
  if (outcome == wait_outcome_t::interrupted)
    return;
  if (outcome == wait_outcome_t::failed)
    {
      core->log_warning ("select error");
      pause_after_failed_wait ();
      return;
    }
  // A wait that worked resets the pause, so the next failure starts again at the first pause.
  failed_wait_pause_ms = 0;
  // The connections first, so that the places of those that went are free
  // for the connections that wait.
  size_t listener_count = listening_sockets.size ();
  for (size_t i = listener_count; i < wake_ups_index; ++i)
    {
      int32_t connection_id = connection_ids[i - listener_count];
      // A hang-up is acted on only while the core holds the connection's input back, and only if
      // the connection was not closed earlier in this turn.
      if (waits[i].hung_up && sockets.count (connection_id) != 0 && !core->wants_input (connection_id))
        {
          core->peer_hung_up (connection_id);
          continue;
        }
      // Held input that may go on is served even when the socket has nothing new to read.
      if (waits[i].readable || core->has_input_ready (connection_id))
        {
          core->receive_from_connection (connection_id, close_list);
          // The closes run right after each read, so the writable check below no longer finds a
          // connection that has just gone.
          close_listed (close_list);
        }
      if (waits[i].writable && sockets.count (connection_id) != 0)
        {
          core->flush_connection (connection_id);
        }
    }
  // Accepting after serving lets the places freed in this turn go to waiting clients.
  for (size_t i = 0; i < listener_count; ++i)
    if (waits[i].readable)
      accept_waiting (waits[i].socket);
  // The wake-ups are taken before the engine's turn, which comes before the delayed events that
  // the turn may have queued.
  wake_ups.take_ready (waits, wake_ups_index, core->engine ());
  core->engine ().on_loop_turn ();
  core->send_delayed_events (close_list);
  close_listed (close_list);
}

void rmt_server_socket_loop::pause_after_failed_wait ()
{
  // A wait that keeps failing is retried ever more slowly, up to one turn.
  failed_wait_pause_ms = std::clamp (failed_wait_pause_ms * 2, first_failed_wait_pause_ms, turn_ms);
  std::this_thread::sleep_for (std::chrono::milliseconds (failed_wait_pause_ms));
}

void rmt_server_socket_loop::accept_waiting (socket_handle_t listener)
{
  // As many as there are free places; with none, one, which is refused.
  const size_t places = max_connections > sockets.size () ? max_connections - sockets.size () : 0;
  for (size_t taken = 0; taken < std::max<size_t> (places, 1); ++taken)
    {
      std::vector<unsigned char> peer_address;
      accept_outcome_t outcome = accept_outcome_t::failed;
      socket_handle_t socket = accept_connection (listener, peer_address, outcome);
      // An empty queue ends the loop early; a failed accept ends it too, after logging.
      if (outcome == accept_outcome_t::none_waiting)
        return;
      if (outcome == accept_outcome_t::failed)
        {
          core->log_warning ("failed to accept connection");
          core->report (report_message_type_error, 1, "Failed to accept new connection\n");
          return;
        }
      take_connection (socket, peer_address);
    }
}

void rmt_server_socket_loop::take_connection (socket_handle_t socket, const std::vector<unsigned char> &peer_address)
{
  // The options are set before the checks, so a refused socket gets them too.
  set_socket_timeouts (socket);
  set_socket_no_delay (socket);
  clear_handle_inherit (socket);
  const std::string &peer_text = peer_texts.text_of (peer_address);
  // The user check comes before the limit, so another user's connection is refused as such even
  // when places are full.
  if (same_user_only && !tcp_peer_is_same_user (socket))
    {
      close_socket (socket);
      core->report (report_message_type_error, 1, "refused a connection of another user from %s\n",
                    peer_text.c_str ());
      return;
    }
  if (sockets.size () >= max_connections)
    {
      close_socket (socket);
      core->report (report_message_type_error, 1, "refused connection from %s: %d connections are served already\n",
                    peer_text.c_str (), max_connections);
      return;
    }
  // The core gets the record before the socket enters the table. Ids rise by one for each served
  // connection only; refused sockets use none.
  auto record = std::make_unique<rmt_server_connection_t> ();
  record->connection_id = next_connection_id;
  record->peer_text = peer_text;
  record->peer_endpoint = tcp_peer_endpoint (peer_address);
  record->engine = &core->engine ();
  core->add_connection (next_connection_id, std::move (record));
  core->report (report_message_type_message, 1, "added new actor with socket %d from %s\n", socket, peer_text.c_str ());
  sockets[next_connection_id] = socket;
  ++next_connection_id;
}

void rmt_server_socket_loop::close_listed (rmt_close_list_t &close_list)
{
  // The core is told about every listed id, but a socket is closed only while its id is in the
  // table, so an id listed twice closes one socket. The list is cleared so the caller can reuse
  // it.
  for (int32_t connection_id : close_list)
    {
      core->close_connection (connection_id);
      auto entry = sockets.find (connection_id);
      if (entry == sockets.end ())
        continue;
      close_socket (entry->second);
      sockets.erase (entry);
    }
  close_list.clear ();
}

void rmt_server_socket_loop::close_all_connections ()
{
  // The core is not told of these closes.
  for (const auto &[connection_id, socket] : sockets)
    close_socket (socket);
  sockets.clear ();
}
