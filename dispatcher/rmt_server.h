#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dispatcher/dispatcher_reporter.h"
#include "dispatcher/forwarded_requests.h"
#include "dispatcher/held_senders.h"
#include "dispatcher/rmt_server_byte_io.h"
#include "dispatcher/rmt_server_connection.h"
#include "dispatcher/rmt_server_engine.h"
#include "dispatcher/rmt_server_streams.h"
#include "foundation/error_record.h"
#include "protocol/transport/message_channel.h"
#include "protocol/events/rmt_message.h"

class rmt_server_own_events_t;

// An event that the dispatcher sends after the current loop turn. `event`
// is owned; its peer_actor_id names the actor to send it to. shown_sender is
// written into the event's peer actor id when it is sent: the id that the
// receiver sees as the sender (0 when the dispatcher itself answers).
struct rmt_server_delayed_event_t
{
  rmt_event_p event;
  rmt_actor_id_t shown_sender = rmt_dispatcher_actor_id;
};

// A job notification that the dispatcher broadcasts to the clients after the
// current loop turn.
struct rmt_server_notification_t
{
  // An rmt_notification_type_t value.
  int32_t type = 0;
  int32_t job_id = -1;
};

using rmt_server_delayed_events_t = std::vector<rmt_server_delayed_event_t>;
using rmt_server_notifications_t = std::vector<rmt_server_notification_t>;

// The default registration time-out of the dispatcher's connections:
// ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS when it is a whole number of
// milliseconds from 1 to 86,400,000, else 10,000. Read once; a value set
// and not taken is named, with what is used instead, in a warning of every
// dispatcher log as it opens (open_log_file).
int32_t rmt_unregistered_connection_timeout_ms ();
// The default stalled-reader time-out of the dispatcher's clients:
// ORVAPI_STALLED_READER_TIMEOUT_MS when it is a whole number of milliseconds
// from 1 to 86,400,000, else 30,000. Read once, and told like the one above.
int32_t rmt_stalled_reader_timeout_ms ();

// The dispatcher core: one record per connected actor, frames read from the
// connections that the loop reports readable, and each message routed by
// the receiver actor id of its frame header:
//   0 (the dispatcher): answered by the dispatcher itself
//     (rmt_server_own_events_t) or by the engine;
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
// No peer holds the others up, and none is dropped for work that takes
// long. The core never waits on a connection: its byte input and output
// (rmt_server_byte_io_t) takes only what has arrived and routes whole frames
// only, and keeps what a peer does not take at once in the connection's
// outgoing bytes; the loop watches such a connection for room
// (has_pending_output) and calls flush_connection. What the frames of one
// receive_from_connection send to a peer is held and written once at its
// end (a frame that a send fails for then ends its request with "connection
// lost" (5) when the failing connection closes).
//
// What waits for a peer is bounded by holding back those who send to it,
// never by dropping what was sent. Jobs, jobs with a window and the main
// window serve many clients ("serving peers"); every other peer is a
// client here (unregistered ones too):
//   - a client's frame for a peer with more than max_pending_output bytes
//     waiting (64 MiB by default) stays in the client's reader, and nothing
//     more is read from the client, until that peer has taken enough: the
//     client's socket pushes back on it. Clients so held go on in the order
//     their frames began to wait (rmt_held_senders_t), so that one that
//     keeps sending does not keep the others out. Nor does one that
//     pipelines: a client's next frame for a peer also stays in its reader
//     while more than max_client_share bytes wait for that peer up to the
//     end of the client's last frame to it, so that what a client sends
//     next waits behind at most about one frame of each other client, not
//     behind all that they have sent. A client with more than
//     max_pending_output waiting for it is not read at all, so that it asks
//     for nothing more while it does not take its answers. So the clients
//     alone make at most max_waiting () (max_pending_output and the largest
//     frame) wait for a peer;
//   - a serving peer's frames to clients are always taken, so that one
//     slow client does not hold back the answers to the others. An answer
//     to a client's open request that would make more than max_waiting ()
//     wait for it, while anything waits, is not kept: the client gets an
//     error answer in its place (32, naming both sizes) and a log line is
//     written. A serving peer's other frames to a client wait in it while
//     they would make more than max_waiting () wait for the client;
//   - a serving peer's frames to a serving peer wait in it while they
//     would make more than serving_peer_bound () (twice max_waiting ())
//     wait for their receiver; those to the dispatcher while more than that
//     waits for the sender itself. Clients alone never make that much
//     wait: only a peer that floods another, or does not read the answers
//     to its own questions, is held back so.
// So at most max_waiting () waits for a client and serving_peer_bound ()
// for a serving peer, besides the dispatcher's own answers and notices (a
// few hundred bytes each). A serving peer is never dropped for not taking
// what is sent to it. A client that takes nothing for the stalled-reader
// time-out (set_stalled_reader_timeout_ms; rmt_stalled_reader_timeout_ms by
// default) while bytes wait for it is closed with a log line
// (close_overdue); the requests forwarded to it end with "connection lost"
// (5) like those of any connection that closes. The loop does not watch a
// connection whose input is held for data (wants_input), only for its
// peer's hang-up, which closes it with what it sent (peer_hung_up; a TCP
// peer's hang-up shows only once its socket has room for it); once held
// input may go on, has_input_ready asks the loop to receive from it without
// waiting for its socket.
//
// A connection that has not registered within the registration time-out
// (set_registration_timeout_ms; rmt_unregistered_connection_timeout_ms by
// default) of being added is closed with a log line naming its peer
// (close_overdue), so that peers that connect and stay silent cannot
// hold the connection limits of the loops. Until it registers, a connection
// may send frames of at most max_unregistered_body_length body bytes: one
// whose frame header announces more is closed as soon as that header has
// come, before the reader makes room for the body, with a log line naming
// its peer, so that peers that never register cannot make the dispatcher
// hold large frames.
//
// Ownership: the core owns its engine, log, records, queues and the byte
// input and output of the connections (with the streams object). It
// owns no socket: the loop (rmt_server_socket_loop, rmt_server_pipe_loop)
// does, and closes the connections that the core puts on a close list.
//
// Thread safety: the dispatcher thread alone uses the core and its engine;
// nothing is locked. The stop flag, written by another thread, is only read.
class rmt_server final : private rmt_server_services_t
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
  // an empty path or a file that cannot be opened (then -1 with the reason
  // in *reason when given, else 0). The engine is told the path even when
  // the file cannot be opened. The log then warns of the time-out settings
  // that are set and not taken.
  int32_t open_log_file (const std::string &path, std::string *reason = nullptr);

  // Takes the record of a new connection, noting when (added_us). When the
  // id is already known the old record stays and the new one is deleted.
  void add_connection (int32_t connection_id, std::unique_ptr<rmt_server_connection_t> record);
  // Puts on the close list, with a log line each, every connection that has
  // not registered within the registration time-out and every client that
  // has taken nothing for the stalled-reader time-out while bytes wait for
  // it; returns the milliseconds (rounded up) until the next such time is
  // up, -1 when none runs.
  int32_t close_overdue (rmt_close_list_t &close_list);
  // How long a connection may stay unregistered, in milliseconds (at least 1).
  void set_registration_timeout_ms (int32_t milliseconds);
  // How long a client may take nothing while bytes wait for it, in
  // milliseconds (at least 1).
  void set_stalled_reader_timeout_ms (int32_t milliseconds);
  // Takes what has arrived on the connection, without waiting, and routes
  // each whole frame (no more reads once a few frames have come, so that
  // every connection gets its turn; none once the stop flag is set).
  void receive_from_connection (int32_t connection_id, rmt_close_list_t &close_list);
  // Sends what the peer of a connection with pending output takes now.
  void flush_connection (int32_t connection_id, rmt_close_list_t &close_list);
  // Whether bytes wait to be sent on the connection (the loop then watches
  // it for room).
  bool has_pending_output (int32_t connection_id) const;
  // Whether the loop is to watch the connection for data: false while its
  // input is held (then the loop watches it for its peer's hang-up only).
  bool wants_input (int32_t connection_id);
  // Whether the connection holds input that may go on now without a read
  // (a frame held whole, bytes read past one): the loop then calls
  // receive_from_connection without waiting for the socket.
  bool has_input_ready (int32_t connection_id);
  // The peer of a connection whose input is held has hung up: the
  // connection goes on the close list with a log line, what it sent with
  // it.
  void peer_hung_up (int32_t connection_id, rmt_close_list_t &close_list);
  // Sends the queued events, then the queued notifications.
  void send_delayed_events (rmt_close_list_t &close_list);
  // Deletes the record of a connection that the loop closes, with its
  // unread and unsent bytes; the engine is told when its actor had
  // registered.
  void close_connection (int32_t connection_id);

  // The bytes that may wait for a peer before the clients that send to it
  // are held back (see above); a frame always goes to a peer for which
  // nothing waits. Default: 64 MiB.
  void set_max_pending_output (uint64_t bytes) { max_pending_output = bytes; }
  static constexpr uint64_t default_max_pending_output = 64ull * 1024 * 1024;
  static constexpr uint64_t max_client_share = 1024 * 1024;
  // The most that waits for a client (see above): max_pending_output and
  // the largest frame.
  uint64_t max_waiting () const;
  // The most that waits for a serving peer: twice max_waiting ().
  uint64_t serving_peer_bound () const;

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

  // The queues of the engine's services (rmt_server_services_t).
  void queue_delayed_event (rmt_event_p event, rmt_actor_id_t shown_sender) override;
  void queue_notification (int32_t type, int32_t job_id) override;

  // Frames taken from one connection per receive_from_connection.
  static constexpr int max_frames_per_receive = rmt_server_byte_io_t::max_frames_per_receive;
  // The longest frame body (the body length of the frame header) that a
  // connection may send before it has registered. Registering takes a few
  // hundred bytes (rmt_event_register_actor, or the older
  // rmt_event_check_api_version and rmt_event_set_job_id); the other
  // events answered before registration are as small.
  static constexpr int32_t max_unregistered_body_length = 64 * 1024;

private:
  // Destroyed in reverse order: own-event handler, stop flag, forwarded
  // requests, byte input and output (with the streams), records, notifications, delayed events, engine, log.
  std::unique_ptr<dispatcher_reporter> log_;
  std::unique_ptr<rmt_server_engine> engine_;
  rmt_server_delayed_events_t delayed_events;
  rmt_server_notifications_t notifications;
  connection_map_t connections_;
  rmt_server_byte_io_t bytes_;
  rmt_forwarded_requests_t forwarded;
  rmt_held_senders_t held_senders;
  int32_t registration_timeout_ms;
  int32_t stalled_reader_timeout_ms;
  uint64_t max_pending_output = default_max_pending_output;
  rmt_actor_id_t actor_id_counter_ = -1;
  // The job ids (-2 and above 0) of actors that registered and have gone:
  // their jobs have ended. Counter ids need no list (see
  // missing_receiver_error).
  std::set<rmt_actor_id_t> departed_job_actors;
  const rmt_stop_flag_t *stop_flag = nullptr;
  std::unique_ptr<rmt_server_own_events_t> own_events;

  rmt_server_connection_t *find_connection (int32_t connection_id);
  // The first record, in ascending connection id, of that actor id.
  rmt_server_connection_t *find_actor (rmt_actor_id_t actor_id);

  // A frame as it came, to be forwarded as it is but for its peer actor id.
  struct raw_frame_t
  {
    unsigned char *bytes;
    uint64_t size;
    // The reader that holds the frame whole, when the message was read
    // without its value block: it gives the block when one is needed, and
    // its buffer goes with the frame (release_frame).
    rmt_frame_reader_t *reader = nullptr;
  };

  // Whether the sender may send a frame with this header: a registered one
  // any, an unregistered one up to max_unregistered_body_length body bytes.
  // A refused sender goes on the close list, with a log line.
  bool admit_frame (const rmt_server_connection_t &sender, const frame_header_t &header, rmt_close_list_t &close_list);
  // Whether the sender's input may go on now, given its reader (the gate of
  // rmt_server_byte_io_t::receive; see above).
  rmt_server_byte_io_t::flow_t input_flow (const rmt_server_connection_t &sender, const rmt_frame_reader_t &reader,
                                           rmt_close_list_t *close_list);
  // input_flow for a client whose frame goes to `target` (null: to nobody):
  // held while the target has more than max_pending_output waiting, or
  // another client held for it has waited longer (held_senders). `noted`:
  // the decision stands (not a mere question of the loop's), so that a
  // client held takes its place in the line.
  rmt_server_byte_io_t::flow_t client_flow (const rmt_server_connection_t &sender,
                                            const rmt_server_connection_t *target, bool noted);
  // Whether the client's frames that still wait for the target, and what
  // waits ahead of them, leave it room for another (max_client_share).
  bool within_share (const rmt_server_connection_t &client, int32_t target) const;
  // Whether a frame of `size` bytes may join what waits for the connection
  // without passing `bound` (always when nothing waits).
  bool fits (int32_t connection_id, uint64_t size, uint64_t bound) const;
  int32_t close_unregistered (int64_t now_us, rmt_close_list_t &close_list);
  int32_t close_stalled_readers (int64_t now_us, rmt_close_list_t &close_list);
  // Reads the frame that the connection's reader holds and routes it; false
  // when the connection is to close.
  bool route_frame (rmt_server_connection_t &sender, rmt_frame_reader_t &reader, rmt_close_list_t &close_list);
  void report_receive_failure (rmt_server_connection_t &sender, const rmt_error_t &failure);
  // Writes the held bytes of every connection (a failure puts that
  // connection on the close list) and ends the holding.
  void write_held (rmt_close_list_t &close_list);

  // raw: the frame's bytes when the message packs back into exactly them,
  // else null; frame_size: the size of the frame as it came.
  void route (rmt_server_connection_t &sender, rmt_message_t &message, const raw_frame_t *raw, uint64_t frame_size,
              rmt_close_list_t &close_list);
  void answer_own_request (rmt_server_connection_t &sender, rmt_message_t &message, rmt_close_list_t &close_list);
  rmt_error_t process_event (rmt_server_connection_t &sender, rmt_message_t &message, bool &close);
  rmt_error_t answer_event (rmt_server_connection_t &sender, rmt_event_t &event, bool &close);
  void forward_from (rmt_server_connection_t &sender, rmt_message_t &message, const raw_frame_t *raw,
                     uint64_t frame_size, rmt_close_list_t &close_list);
  // In place of an answer of `size` bytes that the client does not have
  // room for: an error answer, and a log line.
  void refuse_answer (const rmt_server_connection_t &sender, const rmt_server_connection_t &client,
                      int32_t request_number, uint64_t size);
  // Sends the message (as `raw`, when given) to the actor.
  rmt_error_t forward_event (rmt_actor_id_t receiver, rmt_message_t &message, const raw_frame_t *raw,
                             rmt_close_list_t &close_list);
  rmt_error_t missing_receiver_error (rmt_actor_id_t receiver);
  void broadcast_notification (const rmt_server_notification_t &notification);
  void answer_orphaned_requests (int32_t closed_connection);
};
