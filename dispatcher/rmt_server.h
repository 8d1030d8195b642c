#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "dispatcher/dispatcher_reporter.h"
#include "dispatcher/forwarded_requests.h"
#include "dispatcher/rmt_server_connection.h"
#include "dispatcher/rmt_server_engine.h"
#include "foundation/error_record.h"
#include "protocol/message_channel.h"
#include "protocol/rmt_message.h"
#include "protocol/transport_factory.h"

class rmt_server_own_events;

// "<type>[ with id <job id>][ (user <user>)] on <peer>": how log lines and
// error texts name the actor of a record.
std::string rmt_actor_description (const rmt_server_connection_t &record, const std::string &user);

// The connections that a loop closes at the end of a step, in ascending
// connection id.
using rmt_close_list_t = std::set<int32_t>;

// The dispatcher core: one record per connected actor, one framed message
// read at a time from a connection that the loop reports readable, and each
// message routed by the receiver actor id of its frame header:
//   0 (the dispatcher): answered by the dispatcher itself
//     (rmt_server_own_events) or by the engine;
//   -3: the simulator's main window, as the engine names it;
//   any other: forwarded unchanged to the actor of that id, the frame's peer
//     actor id set to the sender's, so that the receiver sees who sent it.
// Requests that cannot be delivered get error answers; a forwarded request
// whose receiver goes away before answering is answered with "connection
// lost" (5). After each loop turn the core sends the events that the engine
// queued and broadcasts job notifications to the clients. Everything is
// written to the dispatcher log.
//
// Ownership: the core owns its engine, log, records, queues and transport
// factory. It owns no socket: the loop (rmt_server_socket_loop,
// rmt_server_pipe_loop) does, and closes the connections that the core puts
// on a close list.
//
// Thread safety: the dispatcher thread alone uses the core and its engine;
// nothing is locked. The stop flag, written by another thread, is only read.
class rmt_server
{
public:
  using connection_map_t = std::map<int32_t, std::unique_ptr<rmt_server_connection_t>>;

  explicit rmt_server (std::unique_ptr<rmt_server_engine> engine);
  rmt_server (const rmt_server &) = delete;
  rmt_server &operator= (const rmt_server &) = delete;
  ~rmt_server ();

  // Replaces (and deletes) the factory that wraps connections in transports.
  void set_transport_factory (std::unique_ptr<rmt_transport_factory_t> factory);
  // The stop byte of whoever runs the dispatcher thread (not owned); null
  // for none.
  void set_stop_flag (const rmt_stop_flag_t *flag);
  // Opens the log: appending to the file, or the standard error stream for
  // an empty path or a file that cannot be opened (then -1, else 0). The
  // engine is told the path even when the file cannot be opened.
  int32_t open_log_file (const std::string &path);

  // Takes the record of a new connection. When the id is already known the
  // old record stays and the new one is deleted.
  void add_connection (int32_t connection_id, std::unique_ptr<rmt_server_connection_t> record);
  // Reads and routes one message of the connection.
  void receive_from_connection (int32_t connection_id, rmt_close_list_t &close_list);
  // Sends the queued events, then the queued notifications.
  void send_delayed_events (rmt_close_list_t &close_list);
  // Deletes the record of a connection that the loop closes; the engine is
  // told when its actor had registered.
  void close_connection (int32_t connection_id);

  // "Warning: <text>: <the last socket error's text>".
  void log_warning (const char *text);
  // Writes one log line (format translated first); nothing while no log
  // is open.
  void report (int type, int verbosity, const char *format, ...) __attribute__ ((format (printf, 4, 5)));
  // "<type>[ with id <job id>][ (user <user>)] on <peer>", for log lines.
  std::string actor_description (const rmt_server_connection_t &record);

  // For the dispatcher's own events.
  rmt_server_engine &engine () { return *engine_; }
  const connection_map_t &connections () const { return connections_; }
  // The next id for an actor that asked for none: -4, -5, ...
  rmt_actor_id_t take_next_actor_id ();
  // The last id handed out by take_next_actor_id, -1 before the first.
  rmt_actor_id_t actor_id_counter () const { return actor_id_counter_; }

private:
  // Destroyed in reverse order: own-event handler, stop flag, factory,
  // records, notifications, delayed events, engine, log.
  std::unique_ptr<dispatcher_reporter> log_;
  std::unique_ptr<rmt_server_engine> engine_;
  rmt_server_delayed_events_t delayed_events;
  rmt_server_notifications_t notifications;
  connection_map_t connections_;
  rmt_forwarded_requests_t forwarded;
  std::unique_ptr<rmt_transport_factory_t> factory;
  rmt_actor_id_t actor_id_counter_ = -1;
  const rmt_stop_flag_t *stop_flag = nullptr;
  std::unique_ptr<rmt_server_own_events> own_events;

  rmt_server_connection_t *find_connection (int32_t connection_id);
  // The first record, in ascending connection id, of that actor id.
  rmt_server_connection_t *find_actor (rmt_actor_id_t actor_id);
  // A transport of the factory attached to the connection.
  std::unique_ptr<abstract_transport> attached_transport (int32_t connection_id);
  // Sends on a fresh transport attached to the connection.
  rmt_error_t send_on_connection (int32_t connection_id, const rmt_message_t &message);

  void route (rmt_server_connection_t &sender, rmt_message_channel_t &channel, rmt_message_t &message,
              rmt_close_list_t &close_list);
  void answer_own_request (rmt_server_connection_t &sender, rmt_message_channel_t &channel,
                           rmt_message_t &message, rmt_close_list_t &close_list);
  rmt_error_t process_event (rmt_server_connection_t &sender, rmt_message_channel_t &channel,
                             rmt_message_t &message, bool &close);
  rmt_error_t answer_event (rmt_server_connection_t &sender, rmt_message_channel_t &channel,
                            rmt_event_t &event, bool &close);
  void forward_from (rmt_server_connection_t &sender, rmt_message_t &message, rmt_close_list_t &close_list);
  rmt_error_t forward_event (rmt_actor_id_t receiver, rmt_message_t &message, rmt_close_list_t &close_list);
  rmt_error_t missing_receiver_error (rmt_actor_id_t receiver);
  void broadcast_notification (const rmt_server_notification_t &notification);
  void answer_orphaned_requests (int32_t closed_connection);
};
