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
  // Told by the dispatcher (its engine) of its own accord, or passed on
  // from the job, which may raise any type.
  bool told_by_dispatcher = true;
};

using rmt_server_delayed_events_t = std::vector<rmt_server_delayed_event_t>;
using rmt_server_notifications_t = std::vector<rmt_server_notification_t>;

// The default registration time-out of the dispatcher's connections:
// ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS when it is a whole number of
// milliseconds from 1,000 to 86,400,000, else 10,000. Read once; a value set
// and not taken is named, with what is used instead, in a warning of every
// dispatcher log as it opens (open_log_file).
int32_t rmt_unregistered_connection_timeout_ms ();
// The shortest registration time-out the setting takes. Between accepting
// a connection and reading its registration the dispatcher may wait on the
// scheduler: on a busy machine (8 processors, 8 busy loops and builds
// beside) a client's own connect failed at random (5 or 83) with time-outs
// up to 20 ms, never at 50 ms or more; a second leaves a wide margin.
inline constexpr int32_t rmt_shortest_unregistered_connection_timeout_ms = 1000;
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
// with "connection lost" (5), its text naming the receiver ("Connection
// lost: the connection of the job with id 3 closed before it answered"):
// the requester's own connection holds. After each loop turn the core
// sends the events that the engine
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
// What waits for a peer is bounded. Jobs, jobs with a window and the main
// window serve many clients ("serving peers"); every other peer is a
// client here (unregistered ones too). Who may hold whom: a connection's
// input is held (not read; its socket pushes back on its peer) only as
// this table says, and never for want of room at a serving peer's
// receiver:
//
//   sender        its frame to   held while
//   client        another peer   that peer has more than max_pending_output
//                                waiting, or the client's share of what
//                                waits there is used (max_client_share: its
//                                last frame there, and what waits ahead of
//                                it, more than that), or another client
//                                held for that peer has waited longer
//                                (rmt_held_senders_t)
//   client        anyone         the client itself has more than
//                                max_pending_output waiting
//   serving peer  the dispatcher the serving peer itself has more than
//                                serving_peer_bound () waiting
//   serving peer  another peer   never
//
// So what a client sends next waits behind about one frame of each other
// client, not behind all they sent, and the clients alone make at most
// max_waiting () (max_pending_output and the largest frame) wait for a
// peer. A frame of a serving peer that would make more wait for its
// receiver than bound_of () it (max_waiting () for a client,
// serving_peer_bound () for a serving peer), while anything waits, is not
// kept: an answer to an open request is refused in its place (the receiver
// gets 32, naming both sizes) unless it is no larger than that refusal
// (then it goes all the same), a request awaiting an answer is refused to
// its sender (32), and anything else (a frame that answers nothing open) is
// dropped; each with a log line (drops with one line until the receiver
// has room again). A job notice of the dispatcher's that a client has no
// room for is kept past its bound (keep_notice): merged into the last
// notice of the job queued for the client when that one is of the same
// type and still waits past the bound (not a start or an end), and dropped
// with a log line only while rmt_kept_notices_t::max_kept (4,096) of its
// kind wait past it (the starts and ends the dispatcher tells, or the
// others: changes of state and whatever a job raises itself). Every error answer
// the dispatcher sends in a peer's name (refusals, 5, no receiver) takes
// at most max_error_answer_size (1 KiB; make_bounded_error_answer). So
// what waits for a peer passes bound_of () only by small frames: answers
// no larger than their refusal and the dispatcher's answers, one per
// request at most (each at most 1 KiB, but the dispatcher's own answers to
// what is asked of it, which come while the asker may send, within its
// bound), and notices (at most twice 4,096 of at most 300 bytes, to a
// client). Past a client's bound that is at most rmt_forwarded_requests_t::max_open_per_sender (4,096) answers:
// the client sends nothing while more than max_pending_output waits for it,
// so only requests open when it came to that are answered past it. A
// serving peer is never dropped for not taking what is sent to it. A
// client that takes nothing
// for the stalled-reader time-out (set_stalled_reader_timeout_ms;
// rmt_stalled_reader_timeout_ms by default) while bytes wait for it is
// closed with a log line (close_overdue); the requests forwarded to it end
// with "connection lost" (5) like those of any connection that closes.
// "Takes nothing" is what the dispatcher knows for sure: nothing left its
// socket for the client. The time starts when bytes first wait and again
// whenever the client is seen to take: a send that moves bytes, or, when
// the time is up, its socket holding less for it than when a send last
// left bytes waiting (rmt_server_byte_io_t::peer_took_from_stream: over TCP
// bytes the client's system acknowledged, over the local socket pieces its
// program read to their end). So a client that stops taking is closed
// between one and two time-outs after it last took anything. Its system
// lets bytes leave in steps of its own (the README gives them as measured,
// with the settings they depend on): over TCP once the program has read
// enough of its receive buffer for the system to reopen its window, at
// most what the buffer holds, or a 16th of it and one received piece (17
// page fragments); over the local socket a piece of one of the
// dispatcher's sends (at most 32 KiB and a page's head). A client that
// reads less than its step within a time-out is closed as one that takes
// nothing; one that reads a step within every time-out stays.
//
// Every answer matches one open request (rmt_forwarded_requests_t): a
// request whose number is open from the same sender at the same receiver,
// and one past the bound on open requests of a connection
// (rmt_forwarded_requests_t::max_open_per_sender), is not forwarded but
// answered by the dispatcher (11 and 32, each text saying why). A request
// is a numbered frame that is no answer: of an event class with the answer
// flag, one not flagged as an answer; of any other class but the error
// event, one from a client or the main window to a peer that serves such
// requests, which a client program (CLIENT, EXTERNAL_CLIENT) does not (its
// library takes every such frame as an answer, or drops it). So an entry
// leaves the table when its request is answered (or refused in the
// answer's place) or its sender or receiver goes, and frames that are no
// requests never fill it.
//
// A connection ends with what its peer sent: when its peer hangs up while
// its input is held (peer_hung_up; the loop watches such a connection for
// that only, wants_input and watches_hang_up), or a send to it fails, its
// output breaks (what waits for it is dropped, later sends fail) and it
// is read on under the rules above until its input has nothing more; then
// it closes, and only then are the requests open at it answered with 5.
// A connection whose input may go on without waiting for its socket (a
// frame held whole, bytes read past one, or a broken output) makes the
// loop call receive_from_connection at once (has_input_ready).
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
  // up, -1 when none runs. Also frees the spare buffer of large frames once
  // it has been idle long (the loop calls this every turn).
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
  // Sends what the peer of a connection with pending output takes now (a
  // failure breaks the connection's output, with a log line).
  void flush_connection (int32_t connection_id);
  // Whether bytes wait to be sent on the connection (the loop then watches
  // it for room).
  bool has_pending_output (int32_t connection_id) const;
  // Whether the loop is to watch the connection for data: false while its
  // input is held (then the loop watches it for its peer's hang-up only).
  bool wants_input (int32_t connection_id);
  // Whether the connection holds input that may go on now without a read
  // (a frame held whole, bytes read past one, or its output broke): the
  // loop then calls receive_from_connection without waiting for its
  // socket.
  bool has_input_ready (int32_t connection_id);
  // Whether the loop is to watch the connection for its peer's hang-up
  // while its input is held: not once its output has broken (then the loop
  // does not watch it at all while it is held and nothing waits to go).
  bool watches_hang_up (int32_t connection_id) const;
  // The peer of a connection whose input is held has hung up: its output
  // breaks, with a log line; what it sent goes on as its flow allows.
  void peer_hung_up (int32_t connection_id);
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
  // The most that a serving peer's frames and the dispatcher's notices may
  // make wait for the receiver: serving_peer_bound () for a serving peer,
  // max_waiting () for a client.
  uint64_t bound_of (const rmt_server_connection_t &receiver) const;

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
  // Queues a notification that job `job_id` raised itself, to be passed on
  // to the clients after the loop turn as the dispatcher's own are.
  void pass_on_notification (int32_t type, int32_t job_id);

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
  void write_held ();

  // raw: the frame's bytes when the message packs back into exactly them,
  // else null; frame_size: the size of the frame as it came.
  void route (rmt_server_connection_t &sender, rmt_message_t &message, const raw_frame_t *raw, uint64_t frame_size,
              rmt_close_list_t &close_list);
  void answer_own_request (rmt_server_connection_t &sender, rmt_message_t &message, rmt_close_list_t &close_list);
  rmt_error_t process_event (rmt_server_connection_t &sender, rmt_message_t &message, bool &close);
  rmt_error_t answer_event (rmt_server_connection_t &sender, rmt_event_t &event);
  void forward_from (rmt_server_connection_t &sender, rmt_message_t &message, const raw_frame_t *raw,
                     uint64_t frame_size);
  // What a frame that its receiver has no room for is to it.
  enum class frame_kind_t
  {
    answer,
    request,
    other,
  };
  // A frame of `size` bytes from a serving peer that the receiver has no
  // room for: an answer no larger than the refusal that would take its
  // place goes all the same (true); a larger answer is refused in its
  // place, a request refused to its sender, anything else dropped, each
  // with a log line (false: the frame does not go).
  bool without_room (const rmt_server_connection_t &sender, rmt_server_connection_t &receiver,
                     int32_t request_number, frame_kind_t kind, uint64_t size);
  // A notice for a client that has no room: kept past its bound, merged
  // into one that waits, or dropped with a log line (rmt_kept_notices_t).
  void keep_notice (rmt_server_connection_t &client, const rmt_server_notification_t &notification,
                    const packed_buffer &frame);
  // The position up to which the connection's queued bytes have gone.
  uint64_t sent_to (int32_t connection_id) const;
  // A frame for the receiver was dropped (`text` says which): the first
  // of a run gets a log line, the others are counted ...
  void note_dropped (rmt_server_connection_t &receiver, const std::string &text);
  // ... until a frame goes to it again: then the count is logged.
  void note_room (rmt_server_connection_t &receiver);
  // Why the sender's request may not go to the target (success when it may).
  rmt_error_t admission_error (const rmt_server_connection_t &sender, const rmt_server_connection_t &target,
                               int32_t request_number);
  // The dispatcher answers the asker's request in the answering actor's
  // name with the error.
  void answer_with_error (const rmt_server_connection_t &asker, rmt_actor_id_t answering, int32_t request_number,
                          const rmt_error_t &error);
  // Logs each connection whose sends failed since the last call.
  void report_send_failures ();
  // Sends the message (as `raw`, when given) to the actor.
  rmt_error_t forward_event (rmt_actor_id_t receiver, rmt_message_t &message, const raw_frame_t *raw);
  rmt_error_t missing_receiver_error (rmt_actor_id_t receiver);
  void broadcast_notification (const rmt_server_notification_t &notification);
  void answer_orphaned_requests (int32_t closed_connection, const rmt_error_t &why);
};
