#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/error_record.h"
#include "protocol/transport/abstract_transport.h"
#include "protocol/wire/wire_frame.h"
#include "foundation/packed_buffer.h"
#include "protocol/wire/xml_message.h"

// The connection's stop flag: set, the channel gives up at the end of the
// first transport wait in which nothing moved.
using rmt_stop_flag_t = std::atomic<uint8_t>;

// Writes messages as frames to an abstract_transport and reads frames back
// into messages, turning the transport's partial transfers and waits into
// whole frames.
//
// Results of send and receive: RMT_ERROR_OK, or
//   3 (NOT_READY): the transport was not connected when the frame started;
//   4 (MESSAGE_CORRUPTED): a received header with a wrong magic, a body
//     length below min_frame_body_length or above max_body_length (refused
//     before anything is allocated), or a missing or wrong trailer;
//   18, 20: the body does not unpack (xml_message_t::unpack); a packing
//     error of the outgoing message;
//   12 (INVALID_SIZE): an outgoing frame longer than a frame may be
//     (check_frame_length), refused before anything is written; the only
//     failure that leaves the transport open;
//   2 (EXIT_INTERRUPT): the stop flag was set when a transport wait ended
//     without progress;
//   1 (TIMEOUT): the fifth transport wait in a row without progress while a
//     frame is sent (bytes that move start the count again, so a peer that
//     takes bytes, however slowly, is never cut; one that takes nothing for
//     five waits, about 10 s, is), or while the header or the body of a
//     receive is read when limit_receive_retries is set (otherwise a
//     receive waits through any number of them);
//   any other: the transport's failure, text included.
// Every other failure closes the transport before it is returned, so that the
// other channel over the same transport sees it closed (its calls then give
// 3, or the transport's 6 from a call under way). A partly written frame is
// not completed.
//
// A frame goes out in one write of header, body and trailer together (fewer
// bytes moved per call only when the transport takes fewer).
//
// The channel tells its transport as it is done with frames
// (abstract_transport::frames_ended): after every frame it read, whole or
// failed, once its header was read (the header's 20 bytes and the body
// length it gave), and after every write of frames that started, done or
// failed (their bytes together).
//
// A channel is used by one thread at a time; the two channels of a
// connection (one sending, one receiving) share one transport. The channel
// borrows the transport and the stop flag, which must outlive it. Between
// frames it keeps only scratch state: the buffer of outgoing frames, the
// rest of a frame that send_without_waiting could not finish, and, with
// read-ahead, received bytes of the frames that follow.
//
// The channel works on the XML message; the peer actor id, which only the
// frame header carries, travels beside it. A caller that holds an event's
// message with its own peer actor id passes that field:
//   channel.send (message, message.peer_actor_id);
//   channel.receive (message, message.peer_actor_id);
class rmt_message_channel_t
{
public:
  // stop_flag may be null (no stop requests).
  rmt_message_channel_t (abstract_transport *transport_, const rmt_stop_flag_t *stop_flag_,
                         bool limit_receive_retries_);
  rmt_message_channel_t (const rmt_message_channel_t &) = delete;
  rmt_message_channel_t &operator= (const rmt_message_channel_t &) = delete;

  // The transport's connected flag.
  bool is_connected () const;

  // Sends the message as one frame addressed to peer_actor_id, with the
  // message's request_number. Not while a frame is unfinished.
  rmt_error_t send (const xml_message_t &message, int32_t peer_actor_id);
  // The same, but writes only what the transport takes without waiting.
  // `finished` false: the rest of the frame stays in the channel, and
  // finish_send must write it before anything else is sent. Results as send
  // (a failure closes the transport and leaves nothing unfinished).
  rmt_error_t send_without_waiting (const xml_message_t &message, int32_t peer_actor_id, bool &finished);
  // One frame of several, for send_frames_without_waiting.
  struct outgoing_frame_t
  {
    const xml_message_t *message;
    int32_t peer_actor_id;
  };
  // send_without_waiting for `count` frames, one after the other, written
  // together (one transport call when it takes them all). An unfinished
  // rest counts as one unfinished frame. A frame that cannot be packed
  // fails them all, before anything is written.
  rmt_error_t send_frames_without_waiting (const outgoing_frame_t *frames, size_t count, bool &finished);
  // Writes the rest of the unfinished frame, waiting as send does.
  rmt_error_t finish_send ();
  bool has_unfinished_frame () const { return unfinished; }
  // The bytes of the unfinished frame not written yet; 0 when none is.
  uint64_t unfinished_bytes () const { return unfinished ? send_buffer.size - uint64_t (send_done) : 0; }
  // Reads one frame into `message`, first reset to a fresh message
  // (xml_message_t::reset, keeping a value block of up to
  // kept_receive_capacity bytes): its xml_text (not parsed) and value block,
  // and its request_number and peer_actor_id from the header. When the
  // header was read and valid, both numbers are set even if the body then
  // fails; otherwise request_number stays -1 and peer_actor_id becomes -1.
  // The frame's body is read into a buffer of the channel's, kept between
  // frames up to kept_receive_capacity bytes (a larger one is freed after
  // its frame).
  rmt_error_t receive (xml_message_t &message, int32_t &peer_actor_id);
  // Lets receive read up to `capacity` bytes per transport call and keep
  // what belongs to the frames that follow (0: read exactly what each frame
  // needs). Only for a channel that alone reads its transport for as long as
  // it is used: bytes it read ahead are lost with it.
  void set_read_ahead (int32_t capacity);
  // Whether the bytes read ahead hold at least one more whole frame, so that
  // the next receive returns without waiting for the transport.
  bool has_whole_frame_read_ahead () const;

  // Frames announcing a longer body are refused with 4. At least
  // min_frame_body_length.
  int32_t max_body_length = default_max_frame_body_length;

  static constexpr uint64_t kept_receive_capacity = 4 * 1024 * 1024;

private:
  abstract_transport *transport;
  const rmt_stop_flag_t *stop_flag;
  bool limit_receive_retries;
  // The outgoing frame (header, body, trailer), reused between frames;
  // freed after a large frame.
  packed_buffer send_buffer;
  // Bytes of the frame in send_buffer written so far.
  int32_t send_done = 0;
  bool unfinished = false;
  // The body of the frame being received, kept between frames.
  packed_buffer receive_body;
  // Received bytes not yet handed out: ahead[ahead_begin, ahead_end).
  std::vector<unsigned char> ahead;
  size_t ahead_begin = 0;
  size_t ahead_end = 0;

  rmt_error_t pack_frames (const outgoing_frame_t *frames, size_t count);
  rmt_error_t write_rest ();
  rmt_error_t write_without_waiting (bool &finished);
  // After a frame went or failed: frees a large buffer, closes the
  // transport on failure.
  rmt_error_t end_send (rmt_error_t result);
  // After the frames failed to pack: end_send, except that a frame
  // refused for its length leaves the transport open.
  rmt_error_t end_unwritten_send (rmt_error_t result);
  // One transport receive into buffer, through the read-ahead bytes.
  rmt_error_t receive_some (unsigned char *buffer, int32_t length, int32_t &count);
  rmt_error_t receive_frame (xml_message_t &message, int32_t &peer_actor_id);
  rmt_error_t read_header (xml_message_t &message, int32_t &peer_actor_id, int32_t &body_length);
  rmt_error_t read_bytes (unsigned char *buffer, int32_t length);
};
