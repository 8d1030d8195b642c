#pragma once

#include <cstdint>
#include <deque>

#include "foundation/error_record.h"
#include "foundation/packed_buffer.h"

class xml_message_t;

// The bytes queued for one connection that its peer has not taken yet:
// whole frames appended at the back, sent from the front as the peer takes
// them. Frames are appended whole, so the stream stays framed however the
// sends split it.
//
// Memory: a queue of buffers. Frames are copied into the last buffer; a
// large frame that came in a buffer of its own becomes a buffer of the queue
// instead (adopt), so that it is not copied. The bytes at the front are
// contiguous up to the end of the first buffer (front_size). Sent bytes are
// dropped from the front of a buffer that is still appended to when they
// make up most of it; a buffer is freed once it has been sent in full (the
// last one kept for reuse when it is at most kept_capacity).
//
// Used by one thread at a time.
class rmt_outgoing_bytes_t
{
public:
  static constexpr uint64_t kept_capacity = 1024 * 1024;

  // Bytes waiting to be sent.
  uint64_t pending () const { return pending_; }
  // The first pending byte, and how many pending bytes follow it in the
  // same buffer (0 when nothing is pending).
  const unsigned char *front () const;
  uint64_t front_size () const;

  // Appends one frame of the message addressed to peer_actor_id
  // (append_frame); `added` gets its size. Nothing is appended on failure.
  rmt_error_t append_frame (const xml_message_t &message, int32_t peer_actor_id, uint64_t &added);
  // Appends bytes that already form whole frames.
  void append_bytes (const unsigned char *data, uint64_t count);
  // Appends the whole frames that a buffer holds (from its start to its
  // size), taking the buffer itself; its first `sent` bytes were sent
  // already.
  void adopt (packed_buffer &&frames, uint64_t sent);
  // Takes back the last `count` bytes appended (not yet sent, and appended
  // by append_frame or append_bytes).
  void drop_back (uint64_t count);
  // The first `count` pending bytes were sent (at most front_size). An
  // adopted buffer sent in full goes to `retired`, when given, rather than
  // being freed.
  void sent (uint64_t count, packed_buffer *retired = nullptr);
  // Forgets every pending byte and frees the buffers.
  void discard ();

private:
  struct segment_t
  {
    packed_buffer buffer;
    // Bytes before head have been sent.
    uint64_t head = 0;
    // Adopted: nothing is appended to it.
    bool closed = false;
  };

  std::deque<segment_t> segments;
  uint64_t pending_ = 0;

  // The buffer that appends go to (a new one after an adopted buffer).
  packed_buffer &open_buffer ();
};
