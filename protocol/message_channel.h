#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/error_record.h"
#include "protocol/abstract_transport.h"
#include "protocol/wire_frame.h"
#include "protocol/packed_buffer.h"
#include "protocol/xml_message.h"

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
//     error of the outgoing message; 17 for a body too long for a frame;
//   2 (EXIT_INTERRUPT): the stop flag was set when a transport wait ended
//     without progress;
//   1 (TIMEOUT): the fifth wait without progress within the header or the
//     body of a send (counted over the whole header or body, progress in
//     between does not reset it), or within a receive when
//     limit_receive_retries is set (otherwise a receive waits through any
//     number of them);
//   any other: the transport's failure, text included.
// Every failure closes the transport before it is returned, so that the
// other channel over the same transport sees it closed (its calls then give
// 3, or the transport's 6 from a call under way). A partly written frame is
// not completed.
//
// A channel is used by one thread; the two channels of a connection (one
// sending, one receiving) share one transport. The channel borrows the
// transport and the stop flag, which must outlive it. It keeps no protocol
// state between frames (only a scratch buffer for outgoing frames).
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
  // message's request_number.
  rmt_error_t send (const xml_message_t &message, int32_t peer_actor_id);
  // Reads one frame into `message`, first reset to a fresh message: its
  // xml_text (not parsed) and value block, and its request_number and
  // peer_actor_id from the header. When the header was read and valid, both
  // numbers are set even if the body then fails; otherwise request_number
  // stays -1 and peer_actor_id becomes -1.
  rmt_error_t receive (xml_message_t &message, int32_t &peer_actor_id);

  // Frames announcing a longer body are refused with 4. At least
  // min_frame_body_length.
  int32_t max_body_length = default_max_frame_body_length;

private:
  abstract_transport *transport;
  const rmt_stop_flag_t *stop_flag;
  bool limit_receive_retries;
  // The outgoing body, reused between frames; freed after a large frame.
  packed_buffer send_buffer;

  rmt_error_t send_frame (const xml_message_t &message, int32_t peer_actor_id);
  rmt_error_t write_bytes (const unsigned char *data, int32_t length);
  rmt_error_t receive_frame (xml_message_t &message, int32_t &peer_actor_id);
  rmt_error_t read_header (xml_message_t &message, int32_t &peer_actor_id, int32_t &body_length);
  rmt_error_t read_bytes (unsigned char *buffer, int32_t length);
};
