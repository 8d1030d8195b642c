#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "dispatcher/outgoing_bytes.h"
#include "dispatcher/rmt_server_streams.h"
#include "dispatcher/spare_buffer.h"
#include "foundation/error_record.h"
#include "protocol/wire/frame_reader.h"
#include "protocol/transport/message_channel.h"

class rmt_message_t;

// The connections that a loop closes at the end of a step, in ascending
// connection id.
using rmt_close_list_t = std::set<int32_t>;

// The byte input and output of the dispatcher's connections: per connection
// a frame reader that keeps the part of a frame that has come so far, the
// bytes read but not taken yet, and the outgoing bytes that its peer has not
// taken yet. It never waits on a connection:
//   reading: receive takes only what has arrived and hands whole frames
//     only to its router, so a peer that sends half a frame, or trickles
//     one, delays nobody. Small frames are read several at a time through
//     one read-ahead buffer (a frame and the start of the next in one
//     system call); the rest of a long body goes straight into its reader.
//     A body of min_reserved_body bytes or more gets its whole room when
//     its header has come, as long as the room so held beyond the bytes
//     that came, across all connections, stays within max_promised_bytes
//     (then it is read into place, never copied again: into the spare
//     buffer when that is large enough, rmt_spare_buffer_t, which takes
//     back the buffers of large frames once they have been sent); else its
//     reader grows with what comes.
//     Before each read, once a frame's header has come and before a whole
//     frame is routed, the caller's gate says whether the connection's
//     input may go on: when it is held, the frame (or its header) stays in
//     the reader and the bytes read past it stay with the connection
//     (has_buffered_input), nothing more is read, and a later receive goes
//     on from there;
//   writing: while output is held (hold_output to end_hold), what is sent
//     to a peer is kept, up to max_held_bytes a connection, and written
//     once at the end (one system call for several small frames). What a
//     peer does not take at once waits in its outgoing bytes; the loop
//     watches such a connection for room (has_pending_output) and the core
//     flushes it. Every frame queued is kept until its peer takes it or the
//     connection goes: how much may wait is the caller's to decide
//     (pending, waiting_since_us).
// A send that fails marks its connection's output broken (as end_output
// does for a peer that hung up): what waits for it is dropped and later
// sends on it fail with the same error at once; its input is read as
// before, so that what the peer sent before it went is not lost.
//
// Ownership: owns the readers, outgoing bytes and the streams object; no
// socket (the loop owns those). Thread safety: the dispatcher thread alone
// uses it; nothing is locked.
class rmt_server_byte_io_t
{
public:
  // What may become of a connection's input now.
  enum class flow_t
  {
    // Read on, and route the frame.
    take,
    // Keep what has come; read no more for now.
    hold,
    // The connection is to close (the caller has seen to it): what was
    // read is dropped.
    close,
  };
  // Routes the frame that the reader holds in its ready state and starts
  // the reader's next frame; false when the connection is to close (the
  // rest of what was read is dropped).
  using frame_router_t = std::function<bool (rmt_frame_reader_t &reader)>;
  // Says whether the connection's input may go on, given its reader: in
  // the header state whether anything may be read; in the body state
  // (whose header the reader holds; nothing of the body has come when
  // bytes_done is frame_header_size) whether the body may come; in the
  // ready state whether the frame may be routed.
  using input_gate_t = std::function<flow_t (const rmt_frame_reader_t &reader)>;

  rmt_server_byte_io_t () = default;

  // Replaces (and deletes) the byte streams of the connections.
  void set_streams (std::unique_ptr<rmt_server_streams_t> streams);

  // Starts the byte state of a new connection (nothing when it is known).
  void add (int32_t connection_id);
  // Forgets a connection with its unread and unsent bytes.
  void remove (int32_t connection_id);
  bool knows (int32_t connection_id) const { return connections.count (connection_id) != 0; }
  // Whether bytes wait to be sent on the connection.
  bool has_pending_output (int32_t connection_id) const { return pending (connection_id) > 0; }
  // The bytes waiting to be sent on the connection (0 for an unknown one).
  uint64_t pending (int32_t connection_id) const;
  // Positions in what the connection sends: the bytes queued or sent on it
  // so far, that is the position just past the last byte queued (0 for an
  // unknown connection) ...
  uint64_t queue_end (int32_t connection_id) const;
  // ... and how many of the bytes before `position` still wait to be sent.
  uint64_t waiting_before (int32_t connection_id, uint64_t position) const;
  // Since when (monotonic microseconds) the peer has taken nothing while
  // bytes wait for it, as far as its stream has shown: when the first of
  // them was queued, when a send last moved some, or when
  // peer_took_from_stream last found that it took some; -1 while nothing
  // waits.
  int64_t waiting_since_us (int32_t connection_id) const;
  // Whether the peer took anything that no send has shown since that time:
  // its stream holds less for it (rmt_server_streams_t::queued_for_peer)
  // than when a send first left bytes waiting after it. If so, that time
  // is now. False while nothing waits, for a broken connection, and for a
  // stream that cannot tell. One look at the stream; the caller looks when
  // the peer's time is up.
  bool peer_took_from_stream (int32_t connection_id);
  // The reader of a known connection (null for an unknown one).
  const rmt_frame_reader_t *reader (int32_t connection_id) const;
  // Whether the connection's input holds what a receive can go on with
  // without reading: a whole frame, or bytes read past a held frame.
  bool has_buffered_input (int32_t connection_id) const;

  // Takes what the connection holds and what has arrived, without waiting,
  // asking `gate` before each read and at each frame (above), and hands
  // each whole frame to `route` (no more reads once max_frames_per_receive
  // frames have come or max_reads_per_receive reads were made, so that
  // every connection gets its turn; none once the stop flag is set).
  // Returns the failure of the stream: 5 when the peer closed, 7 with the
  // system's text when a read failed, 4 for a frame header that cannot be
  // read (the stream cannot be resynchronised); else success, also when
  // the gate holds the input or closes it, or `route` asked to stop.
  // `drained`, when given, tells whether it stopped because the stream had
  // nothing more at once, every whole frame routed (not held, not at a
  // limit, not stopped).
  rmt_error_t receive (int32_t connection_id, const rmt_stop_flag_t *stop_flag, const input_gate_t &gate,
                       const frame_router_t &route, bool *drained = nullptr);

  // Queues one frame of the message (to its peer_actor_id) for the
  // connection and sends what its peer takes now, or holds it. Fails with
  // the connection's earlier failure, when it has one; with 12 for a frame
  // longer than a frame may be (append_frame: nothing queued, the
  // connection as it was); with the send failure (5, or 8 with the
  // system's text).
  rmt_error_t send_message (int32_t connection_id, const rmt_message_t &message);
  // The same for bytes that form whole frames already.
  rmt_error_t send_frame_bytes (int32_t connection_id, const unsigned char *frame, uint64_t size);
  // The same for the whole frames in a buffer (from its start to its
  // size); a large one becomes a buffer of the connection's outgoing bytes
  // instead of being copied.
  rmt_error_t send_frame_buffer (int32_t connection_id, packed_buffer &&frames);
  // Sends pending bytes until the peer takes no more; success for an
  // unknown or broken connection.
  rmt_error_t flush (int32_t connection_id);

  // Holds what is sent from now on (see above).
  void hold_output () { holding_output = true; }
  // Ends the holding; the connections whose held bytes are now to be
  // flushed.
  std::vector<int32_t> end_hold ();

  // Whether the connection's output is broken (see above), and why.
  bool is_broken (int32_t connection_id) const;
  rmt_error_t output_failure (int32_t connection_id) const;
  // The peer has hung up: its output breaks with 5 (connection lost).
  void end_output (int32_t connection_id);
  // The connections whose sends failed since the last call, each once.
  std::vector<int32_t> take_newly_broken ();

  // Frees the spare buffer of large frames when it has been idle long.
  void release_idle_spare (int64_t now_us) { spare.release_idle (now_us); }

  // Frames and reads taken from one connection per receive.
  static constexpr int max_frames_per_receive = 16;
  static constexpr int max_reads_per_receive = 64;
  // The read-ahead buffer's size: what one read takes at most, unless the
  // rest of a body that long goes straight into its reader. It also bounds
  // the bytes a connection keeps read past a held frame.
  static constexpr int32_t read_ahead_bytes = 64 * 1024;
  // The most bytes held for one connection; a frame beyond that goes out at
  // once, with what was held before it.
  static constexpr uint64_t max_held_bytes = 64 * 1024;
  // The most bytes handed to one send.
  static constexpr uint64_t max_send_length = 16 * 1024 * 1024;
  // Bodies this long or longer may get their whole room at their header;
  // the room held so beyond the bytes that came, over all connections, is
  // at most max_promised_bytes.
  static constexpr uint64_t min_reserved_body = 1024 * 1024;
  static constexpr uint64_t max_promised_bytes = 256ull * 1024 * 1024;

private:
  // The byte-stream state of one connection.
  struct connection_t
  {
    rmt_frame_reader_t reader;
    rmt_outgoing_bytes_t outgoing;
    // Set once a send failed or the peer was dropped: later sends fail with
    // it at once.
    rmt_error_t broken;
    // Bytes at the back of `outgoing` held for the write at the end of the
    // holding (never offered to the peer yet).
    uint64_t held = 0;
    // Bytes read but not taken by the reader, because the gate held the
    // frame before them (at most read_ahead_bytes).
    std::vector<unsigned char> unread;
    // See waiting_since_us.
    int64_t waiting_since_us = -1;
    // What the stream held for the peer when a send first left bytes
    // waiting after waiting_since_us (-1: not noted yet, or the stream
    // cannot tell); see peer_took_from_stream.
    int64_t queued_at_since = -1;
    bool queued_noted = false;
    // The bytes the peer has taken so far.
    uint64_t sent_total = 0;
  };

  std::unique_ptr<rmt_server_streams_t> streams;
  std::map<int32_t, connection_t> connections;
  // Connections whose output broke since take_newly_broken last ran.
  std::vector<int32_t> newly_broken;
  // Where reads land before the frame readers take the bytes; shared by the
  // connections, since every byte read is handed on before the next read.
  std::vector<unsigned char> read_ahead;
  rmt_spare_buffer_t spare;
  bool holding_output = false;
  // The connections with held bytes.
  std::vector<int32_t> holding;

  connection_t *find (int32_t connection_id);
  const connection_t *find (int32_t connection_id) const;
  // After `added` bytes were queued: holds them, or sends what the peer
  // takes if nothing was waiting before.
  rmt_error_t after_queued (int32_t connection_id, connection_t &io, uint64_t added);
  // Gives the reader whose header has just come its whole frame's room when
  // the body is long and the room promised over all connections allows.
  void reserve_whole_body (rmt_frame_reader_t &reader);
  // Feeds `count` bytes to the connection's reader through on_state; what
  // it does not take stays as the connection's unread bytes. False when
  // on_state stopped it.
  template <typename on_state_t>
  bool feed_reader (connection_t &io, const unsigned char *bytes, int32_t count, on_state_t &on_state);
  // Sends pending bytes until the peer takes no more.
  rmt_error_t write_pending (int32_t connection_id, connection_t &io);
  // The peer's time (waiting_since_us) starts again now ...
  static void restart_wait (connection_t &io);
  // ... and a send has left bytes waiting: notes what the stream holds for
  // the peer, once after each start.
  void note_queued (int32_t connection_id, connection_t &io);
  // Sends bytes from `data` until the peer takes no more; `sent` gets how
  // many went. A failure marks the connection broken.
  rmt_error_t send_taken (int32_t connection_id, connection_t &io, const unsigned char *data, uint64_t size,
                          uint64_t &sent);
  // A send failed: the output breaks, and the connection is newly broken.
  rmt_error_t mark_broken (int32_t connection_id, connection_t &io, rmt_error_t failure);
  void break_output (connection_t &io, const rmt_error_t &failure);
  // send_frame_bytes, taking the buffer `owner` (holding the frames, or
  // null) when it is worth keeping rather than copying.
  rmt_error_t send_frames (int32_t connection_id, const unsigned char *frame, uint64_t size, packed_buffer *owner);
  // Queues the frames' bytes from `sent` on: in the buffer `owner` itself
  // when it is given and large, else copied; a buffer not so taken goes to
  // the spare.
  void queue_frames (connection_t &io, const unsigned char *frame, uint64_t size, uint64_t sent, packed_buffer *owner);
};
