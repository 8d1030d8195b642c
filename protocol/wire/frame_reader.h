#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/error_record.h"
#include "foundation/packed_buffer.h"
#include "protocol/wire/wire_frame.h"

class xml_message_t;

// Gathers frames from a byte stream that arrives in pieces of any size,
// without ever waiting: whoever owns the stream asks where the next bytes
// go (space), reads what has arrived there, and reports how many came
// (took). A little state machine:
//
//   header: the 20 header bytes, bytes_done of them so far; when they are
//           all there the header is checked (corrupted: wrong magic, body
//           length below min_frame_body_length or above max_body_length) and
//           the reader moves on to
//   body:   the L body bytes; when they are all there the frame is ready.
//   ready:  the whole frame (header and body, exactly as received) is held
//           until next_frame () starts the next one.
//   corrupted: final; the stream cannot be resynchronised.
//
// space () never offers room past the end of the current frame, so a frame
// never takes bytes of the next one.
//
// Memory and copies: the buffer grows only when the bytes that came have
// filled it, to twice its size (at least by growth_step, never past the end
// of the frame), so it holds at most about twice the bytes that have come
// and never grows to a body length a peer merely announced (a header alone
// costs growth_step), unless its owner asks for the whole frame at once
// (reserve_frame: then nothing is copied again). Each growth copies what
// came before it once; the copies of one frame add up to less than the
// frame, whatever the sizes of the reads (moved_bytes and regrowths count
// them). After a large frame the buffer is freed, a small one is reused.
//
// One reader per stream; used by one thread at a time.
class rmt_frame_reader_t
{
public:
  enum class state_t
  {
    header,
    body,
    ready,
    corrupted,
  };

  explicit rmt_frame_reader_t (int32_t max_body_length = default_max_frame_body_length);

  state_t state () const { return state_; }
  // Bytes of the current frame taken so far, header included.
  int64_t bytes_done () const { return static_cast<int64_t> (buffer.size); }
  // The bytes the reader holds room for.
  uint64_t capacity () const { return buffer.capacity; }

  // Where the next bytes of the stream go; `length` gets how many fit there
  // (at least 1) without passing the end of the current frame. Only in the
  // header and body states.
  unsigned char *space (int32_t &length);
  // `count` bytes (at most the length space () gave) were written at space
  // (). Returns the new state.
  state_t took (int32_t count);
  // Takes `count` bytes that were read elsewhere, piece by piece through
  // space and took, and calls on_state (state_t) with the state after each
  // piece. on_state starts the next frame (next_frame) of a ready one and
  // returns false to stop: the rest of the bytes is not taken. Returns how
  // many bytes were taken (count when on_state never stopped it).
  template <typename on_state_t>
  int32_t feed (const unsigned char *bytes, int32_t count, on_state_t &&on_state);

  // In the body and ready states: the header's numbers.
  const frame_header_t &header () const { return header_; }
  // In the ready state: the whole frame, header first, as it came.
  unsigned char *frame () { return buffer.storage; }
  int64_t frame_size () const { return bytes_done (); }
  // In the ready state: the body read into a fresh message
  // (read_frame_body: 18, 20, 4), with the header's request number, and the
  // header's peer actor id. Without with_value_block the value block is
  // checked, not copied (it stays empty): for a frame that goes on as it
  // came.
  rmt_error_t read_message (xml_message_t &message, int32_t &peer_actor_id, bool with_value_block = true);
  // After a successful read_message: the frame ends right after the
  // message's trailer, so that the message packs back into exactly these
  // bytes (a frame may carry ignored bytes after its trailer).
  bool frame_is_exact () const { return buffer.position == buffer.size; }
  // Starts the next frame (from the ready state).
  void next_frame ();
  // In the body state: makes room for the whole frame now, so that the
  // rest of the body is read into place without another growth ...
  void reserve_frame ();
  // ... in `room` (empty, of at least the whole frame's size), into which
  // what has come is moved; `room` gets the reader's old buffer.
  void reserve_frame (packed_buffer &room);
  // In the body state, the room held beyond the bytes that came; else 0.
  uint64_t promised_bytes () const;
  // In the ready state: hands the frame's buffer (the frame from its start
  // to its size, its cursor anywhere) to `into`, whose own array is freed,
  // and starts the next frame in a new buffer; the frame goes on without
  // being copied.
  void release_frame (packed_buffer &into);

  // Over the reader's life: how often the buffer was replaced by a larger
  // one, and the bytes copied from the old buffers into the new ones.
  uint64_t regrowths () const { return regrowths_; }
  uint64_t moved_bytes () const { return moved_bytes_; }

  // Room is added in steps of at least this many bytes.
  static constexpr int32_t growth_step = 64 * 1024;
  // A buffer above this capacity is freed after its frame.
  static constexpr uint64_t kept_capacity = 1024 * 1024;

private:
  packed_buffer buffer;
  state_t state_ = state_t::header;
  frame_header_t header_;
  int32_t max_body_length;
  uint64_t regrowths_ = 0;
  uint64_t moved_bytes_ = 0;

  // The bytes the current state still needs.
  int64_t missing () const;
};

template <typename on_state_t>
int32_t rmt_frame_reader_t::feed (const unsigned char *bytes, int32_t count, on_state_t &&on_state)
{
  int32_t done = 0;
  while (done < count)
    {
      int32_t room = 0;
      unsigned char *at = space (room);
      const int32_t taken = std::min (room, count - done);
      std::memcpy (at, bytes + done, static_cast<size_t> (taken));
      done += taken;
      if (!on_state (took (taken)))
        break;
    }
  return done;
}
