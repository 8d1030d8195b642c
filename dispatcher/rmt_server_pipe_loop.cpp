/*
 * Runs the dispatcher over a local socket, using a fixed table of instances, each holding one
 * accepted connection. The constructor creates the core and gives it a lookup from connection id
 * to socket. create_pipes must listen and set_wait_function must be called before run_main_loop,
 * which calls run_turn until the stop flag is set or a turn fails. Each turn closes overdue
 * connections and waits on the listener, the instances and the engine's wake-ups. It then serves
 * the instances, accepts new clients, runs the engine's loop turn and sends delayed events. The
 * connections pairs map connection id to table index, so close_listed can find the instance to
 * free through reconnect.
 */
#include "dispatcher/rmt_server_pipe_loop.h"

#include <algorithm>

#include <fmt/format.h>

#include "dispatcher/server_sockets.h"
#include "foundation/message_catalogue.h"
#include "foundation/system_info.h"
#include "foundation/uuid_text.h"
#include "protocol/transport/local_socket.h"

namespace
{

// Every local connection shows the same peer text.
const char *const local_peer_text = "local";

// Marks an instance free, which an invalid pipe signals. It does not close the socket, so callers
// close it first.
void clear_instance (pipe_instance_t &instance)
{
  instance.pipe = invalid_socket_handle;
  instance.unread = 0;
  instance.unread_count = 0;
  instance.client_connected = 0;
  instance.server_read_pending = false;
  instance.connection_id = -1;
}

}

std::string make_local_pipe_name ()
{
  // The user name and a fresh uuid go into the name, so each call gives a different name.
  return fmt::format ("Orvane_local.{}.", get_user_name ()) + make_uuid_text ();
}

rmt_server_pipe_loop::rmt_server_pipe_loop (std::unique_ptr<rmt_server_engine> engine, std::string pipe_name_)
  : instances (std::make_unique<rmt_pipe_instance_table_t> ()),
    core (std::make_unique<rmt_server> (std::move (engine))), pipe_name (std::move (pipe_name_))
{
  // Lets the core reach a connection's socket by id; an id no longer in the table gives the
  // invalid handle.
  core->set_streams (std::make_unique<rmt_socket_streams_t> ([this] (int32_t connection_id) {
    pipe_instance_t *instance = instances->find_instance (connection_id);
    return instance ? instance->pipe : invalid_socket_handle;
  }));
}

rmt_server_pipe_loop::~rmt_server_pipe_loop ()
{
  // The core's stop flag is cleared so the core keeps no pointer to a flag the owner may free.
  shut_down ();
  core->set_stop_flag (nullptr);
}

int32_t rmt_server_pipe_loop::open_log_file (const std::string &log_path, std::string *reason)
{
  return core->open_log_file (log_path, reason);
}

void rmt_server_pipe_loop::set_wait_function (socket_wait_function_t function)
{
  wait_function = std::move (function);
}

void rmt_server_pipe_loop::set_stop_flag (const rmt_stop_flag_t *flag)
{
  core->set_stop_flag (flag);
  // The loop keeps its own copy and checks it once per turn in run_main_loop.
  stop_flag = flag;
}

orvn_error_t rmt_server_pipe_loop::create_pipes ()
{
  // Calling create_pipes again first drops the earlier listener, instances and socket path.
  shut_down ();
  std::string socket_path;
  std::string passed_over;
  rmt_error_t result = local_socket_path (pipe_name, socket_path, &passed_over);
  // A warning from the path lookup is reported even when the lookup succeeds.
  if (!passed_over.empty ())
    core->report (report_message_type_warning, 1, "%s\n", passed_over.c_str ());
  if (result.ok ())
    result = local_socket_listen (socket_path, listener);
  if (!result.ok ())
    return orvn_error_t (translate_message ("Cannot listen on the local socket: ") + std::string (result.description ()));
  // The path is stored only after listening succeeds, so shut_down removes only a socket file this
  // loop listened on.
  path = std::move (socket_path);
  for (pipe_instance_t &instance : instances->instances)
    clear_instance (instance);
  instances->connections.clear ();
  return orvn_error_t ();
}

void rmt_server_pipe_loop::shut_down ()
{
  for (pipe_instance_t &instance : instances->instances)
    {
      close_socket (instance.pipe);
      clear_instance (instance);
    }
  instances->connections.clear ();
  close_socket (listener);
  listener = invalid_socket_handle;
  // Removes the socket file once the listener is closed.
  if (!path.empty ())
    local_socket_remove (path);
  path.clear ();
}

void rmt_server_pipe_loop::run_main_loop ()
{
  core->report (report_message_type_message, 1, "Starting main loop.\n");
  for (;;)
    {
      // Checked once per turn; the wait is bounded by turn_ms, so a set flag is seen within about
      // one wait.
      if (stop_flag && stop_flag->load ())
        {
          core->report (report_message_type_message, 1, "Exiting main loop.\n");
          break;
        }
      if (!run_turn ())
        break;
    }
  // Also runs when a turn fails, so every instance and the listener are closed on any exit.
  shut_down ();
}

bool rmt_server_pipe_loop::run_turn ()
{
  rmt_close_list_t overdue;
  // The result is milliseconds until the next connection becomes overdue, negative when none is
  // pending.
  const int32_t until_overdue_ms = core->close_overdue (overdue);
  if (!close_listed (overdue))
    return false;
  // The listening socket first, then the connected instances in index order,
  // watched for data unless their input is held, and for room when bytes
  // wait; then the loop's wake-ups.
  std::vector<socket_wait_t> waits {socket_wait_t {listener}};
  // indices and connection_ids run parallel to waits, offset by one, because waits[0] is the
  // listener.
  std::vector<int32_t> indices;
  std::vector<int32_t> connection_ids;
  bool input_ready = false;
  for (int32_t index = 0; index < rmt_pipe_instance_table_t::instance_count; ++index)
    {
      const pipe_instance_t &instance = instances->instances[index];
      if (instance.pipe == invalid_socket_handle)
        continue;
      // Writability is watched only while output is pending for the connection.
      socket_wait_t wait {instance.pipe, core->has_pending_output (instance.connection_id)};
      wait.watch_readable = core->wants_input (instance.connection_id);
      wait.watch_hang_up = core->watches_hang_up (instance.connection_id);
      waits.push_back (wait);
      indices.push_back (index);
      connection_ids.push_back (instance.connection_id);
      // Set when the core holds buffered input that can be processed without new bytes.
      input_ready = input_ready || core->has_input_ready (instance.connection_id);
    }
  // The engine's handles come after the instances; the returned index finds them again after the
  // wait.
  const size_t wake_ups_index = wake_ups.append (waits, core->engine ());
  // Input held back that may go on now is served without waiting.
  const int wait_ms = input_ready              ? 0
                      : until_overdue_ms < 0 ? turn_ms
                                               : std::min (turn_ms, until_overdue_ms);
  wait_outcome_t outcome = wait_function (waits, wait_ms);
  // An interrupted wait ends the turn without serving, without on_loop_turn and without delayed
  // events; the next turn starts afresh.
  if (outcome == wait_outcome_t::interrupted)
    return true;
  if (outcome == wait_outcome_t::failed)
    {
      core->report (report_message_type_error, 1,
                    "Function WaitForMultipleObjects failed (returned value (%d)). Exiting main loop.\n", -1);
      return false;
    }
  // Instances are also served after a time-out when held input was ready.
  if (outcome == wait_outcome_t::ready || input_ready)
    {
      // The instances first, so that those whose clients went are free for
      // the clients that wait.
      for (size_t i = 0; i < indices.size (); ++i)
        if (!serve_instance (indices[i], connection_ids[i], waits[i + 1]))
          return false;
      if (waits[0].readable)
        accept_waiting ();
      wake_ups.take_ready (waits, wake_ups_index, core->engine ());
    }
  rmt_close_list_t close_list;
  // The engine's turn work runs before send_delayed_events, so events it queues in this turn go
  // out now.
  core->engine ().on_loop_turn ();
  core->send_delayed_events (close_list);
  return close_listed (close_list);
}

void rmt_server_pipe_loop::accept_waiting ()
{
  const auto &table = instances->instances;
  // Free places are counted before accepting. One accept is always tried, then more while the
  // listener stays readable, up to that count; with 3 free, at most 3 accepts. With none free, the
  // single accept is refused and its socket closed.
  const auto places = std::count_if (table.begin (), table.end (), [] (const pipe_instance_t &instance) {
    return instance.pipe == invalid_socket_handle;
  });
  accept_client ();
  for (auto taken = 1; taken < places && socket_is_readable (listener); ++taken)
    accept_client ();
}

void rmt_server_pipe_loop::accept_client ()
{
  socket_handle_t socket = invalid_socket_handle;
  rmt_error_t accepted = local_socket_accept (listener, socket);
  if (!accepted.ok ())
    {
      // An accept failure ends only this accept; the loop goes on.
      core->report (report_message_type_error, 1, "failed to accept new connection\n");
      core->report (report_message_type_warning, 1, "%s\n", accepted.description ());
      return;
    }
  auto &table = instances->instances;
  auto free_instance = std::find_if (table.begin (), table.end (), [] (const pipe_instance_t &instance) {
    return instance.pipe == invalid_socket_handle;
  });
  if (free_instance == table.end ())
    {
      close_socket (socket);
      core->report (report_message_type_error, 1, "refused a local connection: all %d pipe instances are busy\n",
                    rmt_pipe_instance_table_t::instance_count);
      return;
    }
  set_socket_timeouts (socket);
  int32_t index = static_cast<int32_t> (free_instance - table.begin ());
  clear_instance (*free_instance);
  free_instance->pipe = socket;
  free_instance->client_connected = 1;
  // Connection ids come from a counter that only grows, so an id is never reused while this loop
  // runs.
  free_instance->connection_id = next_connection_id;
  // Ids only grow, so appending keeps the pairs sorted.
  instances->connections.emplace_back (next_connection_id, index);

  auto record = std::make_unique<rmt_server_connection_t> ();
  record->connection_id = next_connection_id;
  record->peer_text = local_peer_text;
  // peer_endpoint stays empty when the peer's process id is not positive.
  if (int32_t process = local_socket_peer_process (socket); process > 0)
    record->peer_endpoint = "process " + std::to_string (process);
  record->engine = &core->engine ();
  core->add_connection (next_connection_id, std::move (record));
  core->report (report_message_type_message, 1, "added new actor from %s\n", local_peer_text);
  // Incremented last, after the pair, the record and the core entry all use the same id.
  ++next_connection_id;
}

bool rmt_server_pipe_loop::serve_instance (int32_t index, int32_t connection_id, const socket_wait_t &wait)
{
  rmt_close_list_t close_list;
  // An instance that was freed earlier in this turn is not served.
  auto still_connected = [&] { return instances->instances[index].connection_id == connection_id; };
  // A hang-up goes to the core only when it does not want input; otherwise the instance is served
  // as usual below.
  if (wait.hung_up && still_connected () && !core->wants_input (connection_id))
    {
      core->peer_hung_up (connection_id);
      return true;
    }
  // Buffered input is processed even when no new bytes arrived.
  if ((wait.readable || core->has_input_ready (connection_id)) && still_connected ())
    {
      core->receive_from_connection (connection_id, close_list);
      // Connections closed by this read are freed at once, so later instances in the same turn see
      // their slots free.
      if (!close_listed (close_list))
        return false;
    }
  if (wait.writable && still_connected ())
    {
      core->flush_connection (connection_id);
    }
  return true;
}

void rmt_server_pipe_loop::reconnect (int32_t index)
{
  pipe_instance_t &instance = instances->instances[index];
  int32_t connection_id = instance.connection_id;
  // An instance that never held a connection has id -1; then only its socket is closed.
  if (connection_id != -1)
    {
      core->close_connection (connection_id);
      auto &pairs = instances->connections;
      // The pair is removed so later lookups by this id report it as unknown.
      pairs.erase (std::remove_if (pairs.begin (), pairs.end (),
                                   [connection_id] (const std::pair<int32_t, int32_t> &pair) {
                                     return pair.first == connection_id;
                                   }),
                   pairs.end ());
    }
  close_socket (instance.pipe);
  clear_instance (instance);
}

bool rmt_server_pipe_loop::close_listed (rmt_close_list_t &close_list)
{
  for (int32_t connection_id : close_list)
    {
      // Linear search of the pairs for the listed id.
      auto entry = std::find_if (instances->connections.begin (), instances->connections.end (),
                                 [connection_id] (const std::pair<int32_t, int32_t> &pair) {
                                   return pair.first == connection_id;
                                 });
      // An id with no pair is treated as an internal error; returning false ends the main loop.
      if (entry == instances->connections.end ())
        {
          core->report (report_message_type_error, 1, "Internal error: failed to find pipe by id (%s)\n",
                        std::to_string (connection_id).c_str ());
          return false;
        }
      reconnect (entry->second);
    }
  // Cleared so the caller can reuse the list.
  close_list.clear ();
  return true;
}
