#pragma once

#include <cstdint>

#include "foundation/error_record.h"
#include "foundation/packed_buffer.h"

class xml_message_t;

// The bytes queued for one connection that its peer has not taken yet:
// whole frames appended at the back, sent from the front as the peer takes
// them. Frames are appended whole, so the stream stays framed however the
// sends split it.
//
// Memory: one contiguous buffer; sent bytes are dropped from the front when
// they make up most of it, and a buffer above kept_capacity is freed once it
// has been sent in full.
//
// Used by one thread at a time.
class rmt_outgoing_bytes_t
{
public:
  static constexpr uint64_t kept_capacity = 1024 * 1024;

  rmt_outgoing_bytes_t ();

  // Bytes waiting to be sent.
  uint64_t pending () const { return buffer.size - head; }
  // The first pending byte.
  const unsigned char *front () const { return buffer.storage + head; }

  // Appends one frame of the message addressed to peer_actor_id
  // (append_frame); `added` gets its size. Nothing is appended on failure.
  rmt_error_t append_frame (const xml_message_t &message, int32_t peer_actor_id, uint64_t &added);
  // Appends bytes that already form whole frames.
  void append_bytes (const unsigned char *data, uint64_t count);
  // Takes back the last `count` bytes appended (not yet sent).
  void drop_back (uint64_t count);
  // The first `count` pending bytes were sent.
  void sent (uint64_t count);
  // Forgets every pending byte and frees the buffer.
  void discard ();

private:
  packed_buffer buffer;
  // Bytes before head have been sent.
  uint64_t head = 0;
};
