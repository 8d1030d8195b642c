#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dispatcher/dispatcher_reporter.h"
#include "dispatcher/forwarded_requests.h"
#include "dispatcher/outgoing_bytes.h"
#include "dispatcher/rmt_server_connection.h"
#include "dispatcher/rmt_server_engine.h"
#include "dispatcher/rmt_server_streams.h"
#include "foundation/error_record.h"
#include "protocol/frame_reader.h"
#include "protocol/message_channel.h"
#include "protocol/rmt_message.h"

class rmt_server_own_events;

// The default registration time-out of the dispatcher's connections:
// ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS when it is a whole number of
// milliseconds from 1 to 86,400,000, else 10,000. Read once.
int32_t rmt_unregistered_connection_timeout_ms ();

// The connections that a loop closes at the end of a step, in ascending
// connection id.
using rmt_close_list_t = std::set<int32_t>;

// The dispatcher core: one record per connected actor, frames read from the
// connections that the loop reports readable, and each message routed by
// the receiver actor id of its frame header:
//   0 (the dispatcher): answered by the dispatcher itself
//     (rmt_server_own_events) or by the engine;
//   -3: the simulator's main window, as the engine names it;
//   any other: forwarded unchanged to the actor of that id, the frame's peer
//     actor id set to the sender's, so that the receiver sees who sent it.
// A forwarded frame goes out as the bytes that came, with only the peer
// actor id of its header changed; its XML is parsed only when the header
// cannot tell whether it is a request that awaits an answer (a frame
// without a request number is none; one that answers an open request is
// none either). Requests that cannot be delivered get error answers: 31 for
// no receiver (-1), 33 "Task already ended" for an actor that has been here
// and gone, 35 "Task is not started" for an id no actor has had yet; a
// forwarded request whose receiver goes away before answering is answered
// with "connection lost" (5). After each loop turn the core sends the events that the engine
// queued and broadcasts job notifications to the clients. Everything is
// written to the dispatcher log.
//
// No peer holds the others up. The core never waits on a connection:
//   reading: each connection has a frame reader that keeps the part of a
//     frame that has come so far; receive_from_connection takes only what
//     has arrived and routes whole frames only, so a peer that sends half a
//     frame, or trickles one, delays nobody. Small frames are read several
//     at a time through one read-ahead buffer (a frame and the start of the
//     next in one system call); the rest of a long body goes straight into
//     its reader;
//   writing: what the frames of one receive_from_connection send to a peer
//     is held and written once at its end (one system call for several
//     small frames; a frame that a send fails for then ends its request
//     with "connection lost" (5) when the failing connection closes);
//     what a peer does not take at once waits in the connection's
//     outgoing bytes; the loop watches such a connection for room
//     (has_pending_output) and calls flush_connection. A peer with more than
//     max_pending_output bytes waiting when another frame comes is dropped
//     (log line, close list); the requests forwarded to it end with
//     "connection lost" (5) like those of any connection that closes.
//
// A connection that has not registered within the registration time-out
// (set_registration_timeout_ms; rmt_unregistered_connection_timeout_ms by
// default) of being added is closed with a log line naming its peer
// (close_unregistered), so that peers that connect and stay silent cannot
// hold the connection limits of the loops.
//
// Ownership: the core owns its engine, log, records, queues, the frame
// readers and outgoing bytes of the connections, and the streams object. It
// owns no socket: the loop (rmt_server_socket_loop, rmt_server_pipe_loop)
// does, and closes the connections that the core puts on a close list.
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

  // Replaces (and deletes) the byte streams of the connections.
  void set_streams (std::unique_ptr<rmt_server_streams_t> streams);
  // The stop byte of whoever runs the dispatcher thread (not owned); null
  // for none.
  void set_stop_flag (const rmt_stop_flag_t *flag);
  // Opens the log: appending to the file, or the standard error stream for
  // an empty path or a file that cannot be opened (then -1, else 0). The
  // engine is told the path even when the file cannot be opened.
  int32_t open_log_file (const std::string &path);

  // Takes the record of a new connection, noting when (added_us). When the
  // id is already known the old record stays and the new one is deleted.
  void add_connection (int32_t connection_id, std::unique_ptr<rmt_server_connection_t> record);
  // Puts every connection that has not registered within the registration
  // time-out on the close list, with a log line each; returns the
  // milliseconds (rounded up) until the next unregistered connection's time
  // is up, -1 when none waits.
  int32_t close_unregistered (rmt_close_list_t &close_list);
  // How long a connection may stay unregistered, in milliseconds (at least 1).
  void set_registration_timeout_ms (int32_t milliseconds);
  // Takes what has arrived on the connection, without waiting, and routes
  // each whole frame (no more reads once a few frames have come, so that
  // every connection gets its turn; none once the stop flag is set).
  void receive_from_connection (int32_t connection_id, rmt_close_list_t &close_list);
  // Sends what the peer of a connection with pending output takes now.
  void flush_connection (int32_t connection_id, rmt_close_list_t &close_list);
  // Whether bytes wait to be sent on the connection (the loop then watches
  // it for room).
  bool has_pending_output (int32_t connection_id) const;
  // Sends the queued events, then the queued notifications.
  void send_delayed_events (rmt_close_list_t &close_list);
  // Deletes the record of a connection that the loop closes, with its
  // unread and unsent bytes; the engine is told when its actor had
  // registered.
  void close_connection (int32_t connection_id);

  // Bytes that may wait for one peer before it is dropped; a frame always
  // fits into an empty queue. Default: 64 MiB.
  void set_max_pending_output (uint64_t bytes) { max_pending_output = bytes; }
  static constexpr uint64_t default_max_pending_output = 64ull * 1024 * 1024;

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

  // Frames and reads taken from one connection per receive_from_connection.
  static constexpr int max_frames_per_receive = 16;
  static constexpr int max_reads_per_receive = 64;
  // The read-ahead buffer's size: what one read takes at most, unless the
  // rest of a body that long goes straight into its reader.
  static constexpr int32_t read_ahead_bytes = 64 * 1024;
  // The most bytes held for one connection while frames are routed; a
  // frame beyond that goes out at once, with what was held before it.
  static constexpr uint64_t max_held_bytes = 64 * 1024;
  // The most bytes handed to one send.
  static constexpr uint64_t max_send_length = 16 * 1024 * 1024;

private:
  // The byte-stream state of one connection.
  struct connection_io_t
  {
    rmt_frame_reader_t reader;
    rmt_outgoing_bytes_t outgoing;
    // Set once a send failed or the peer was dropped: later sends fail with
    // it at once.
    rmt_error_t broken;
    // Bytes at the back of `outgoing` held for the write at the end of the
    // current receive (never offered to the peer yet).
    uint64_t held = 0;
  };

  // Destroyed in reverse order: own-event handler, stop flag, streams,
  // connection state and records, notifications, delayed events, engine, log.
  std::unique_ptr<dispatcher_reporter> log_;
  std::unique_ptr<rmt_server_engine> engine_;
  rmt_server_delayed_events_t delayed_events;
  rmt_server_notifications_t notifications;
  connection_map_t connections_;
  std::map<int32_t, connection_io_t> io_;
  rmt_forwarded_requests_t forwarded;
  // Connections dropped for not taking their bytes, for the next close list.
  rmt_close_list_t dropped;
  uint64_t max_pending_output = default_max_pending_output;
  int32_t registration_timeout_ms;
  std::unique_ptr<rmt_server_streams_t> streams;
  // Where reads land before the frame readers take the bytes; shared by the
  // connections, since every byte read is handed on before the next read.
  std::vector<unsigned char> read_ahead;
  // Set while receive_from_connection routes frames: what they send is
  // held (up to max_held_bytes a connection) and written at its end.
  bool hold_output = false;
  // The connections with held bytes.
  std::vector<int32_t> holding;
  rmt_actor_id_t actor_id_counter_ = -1;
  // The job ids (-2 and above 0) of actors that registered and have gone:
  // their jobs have ended. Counter ids need no list (see
  // missing_receiver_error).
  std::set<rmt_actor_id_t> departed_job_actors;
  const rmt_stop_flag_t *stop_flag = nullptr;
  std::unique_ptr<rmt_server_own_events> own_events;

  rmt_server_connection_t *find_connection (int32_t connection_id);
  connection_io_t *find_io (int32_t connection_id);
  // The first record, in ascending connection id, of that actor id.
  rmt_server_connection_t *find_actor (rmt_actor_id_t actor_id);

  // A frame as it came, to be forwarded as it is but for its peer actor id.
  struct raw_frame_t
  {
    unsigned char *bytes;
    uint64_t size;
  };

  // Hands `count` bytes to the connection's frame reader, routing each frame
  // that completes; false when the connection is to close (the rest is
  // dropped). `frames` counts the routed frames.
  bool feed_reader (rmt_server_connection_t &sender, connection_io_t &io, const unsigned char *bytes, int32_t count,
                    int &frames, rmt_close_list_t &close_list);
  // What the reader's new state asks for; false when the connection is to
  // close.
  bool after_took (rmt_server_connection_t &sender, connection_io_t &io, rmt_frame_reader_t::state_t state,
                   int &frames, rmt_close_list_t &close_list);
  // Reads the frame that the connection's reader holds and routes it; false
  // when the connection is to close.
  bool route_frame (rmt_server_connection_t &sender, connection_io_t &io, rmt_close_list_t &close_list);
  void report_receive_failure (rmt_server_connection_t &sender, const rmt_error_t &failure);
  // Queues one frame for the connection and sends what its peer takes now
  // (or holds it, see hold_output). Fails with the connection's earlier failure, when it has one; with 5
  // when the peer is dropped for the bytes waiting; with the send failure
  // (5, or 8 with the system's text).
  rmt_error_t send_on_connection (int32_t connection_id, const rmt_message_t &message);
  rmt_error_t send_frame_bytes (int32_t connection_id, const unsigned char *frame, uint64_t size);
  // After `added` bytes were queued: drops a peer that has too many waiting,
  // else holds them or sends what the peer takes if nothing was waiting
  // before.
  rmt_error_t after_queued (int32_t connection_id, connection_io_t &io, uint64_t added);
  // Sends pending bytes until the peer takes no more.
  rmt_error_t write_pending (int32_t connection_id, connection_io_t &io);
  // Writes the held bytes of every connection (a failure puts that
  // connection on the close list) and ends the holding.
  void write_held (rmt_close_list_t &close_list);
  // Sends bytes from `data` until the peer takes no more; `sent` gets how
  // many went. A failure marks the connection broken.
  rmt_error_t send_taken (int32_t connection_id, connection_io_t &io, const unsigned char *data, uint64_t size,
                          uint64_t &sent);
  rmt_error_t mark_broken (connection_io_t &io, rmt_error_t failure);
  void take_dropped (rmt_close_list_t &close_list);

  // raw: the frame's bytes when the message packs back into exactly them,
  // else null.
  void route (rmt_server_connection_t &sender, rmt_message_t &message, const raw_frame_t *raw,
              rmt_close_list_t &close_list);
  void answer_own_request (rmt_server_connection_t &sender, rmt_message_t &message, rmt_close_list_t &close_list);
  rmt_error_t process_event (rmt_server_connection_t &sender, rmt_message_t &message, bool &close);
  rmt_error_t answer_event (rmt_server_connection_t &sender, rmt_event_t &event, bool &close);
  void forward_from (rmt_server_connection_t &sender, rmt_message_t &message, const raw_frame_t *raw,
                     rmt_close_list_t &close_list);
  // Sends the message (as `raw`, when given) to the actor.
  rmt_error_t forward_event (rmt_actor_id_t receiver, rmt_message_t &message, const raw_frame_t *raw,
                             rmt_close_list_t &close_list);
  rmt_error_t missing_receiver_error (rmt_actor_id_t receiver);
  void broadcast_notification (const rmt_server_notification_t &notification);
  void answer_orphaned_requests (int32_t closed_connection);
};
