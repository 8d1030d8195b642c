/*
 * Implements the frame reader's state machine. space hands out room in one growing buffer, took
 * advances the state once the header or body is complete, and read_message decodes a ready frame's
 * body. The reserve_frame overloads and release_frame let an owner size, replace or take the
 * buffer, with each replacement counted in regrowths_ and moved_bytes_.
 */
#include "protocol/wire/frame_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "protocol/wire/xml_message.h"

rmt_frame_reader_t::rmt_frame_reader_t (int32_t max_body_length_)
  : max_body_length (std::max (max_body_length_, min_frame_body_length))
{
}

int64_t rmt_frame_reader_t::missing () const
{
  if (state_ == state_t::header)
    return frame_header_size - bytes_done ();
  if (state_ == state_t::body)
    return frame_header_size + static_cast<int64_t> (header_.body_length) - bytes_done ();
  return 0;
}

unsigned char *rmt_frame_reader_t::space (int32_t &length)
{
  const int64_t done = bytes_done ();
  const int64_t frame_end = done + missing ();
  // The buffer grows only when it is full and the frame still needs bytes. For example, 64 KiB
  // full of a 200 KiB frame grows to min(200 KiB, max(128 KiB, 64 KiB + 64 KiB)) = 128 KiB.
  if (static_cast<int64_t> (buffer.capacity) <= done && done < frame_end)
    {
      // Full: twice the size, at least a step more, never past the frame.
      const int64_t doubled = std::max (2 * static_cast<int64_t> (buffer.capacity), done + growth_step);
      // A first allocation copies nothing, so it is not counted as a regrowth.
      if (done > 0)
        {
          ++regrowths_;
          moved_bytes_ += static_cast<uint64_t> (done);
        }
      buffer.reserve (static_cast<uint64_t> (std::min (frame_end, doubled)));
    }
  length = static_cast<int32_t> (std::min<int64_t> (missing (), static_cast<int64_t> (buffer.capacity) - done));
  return buffer.storage + done;
}

rmt_frame_reader_t::state_t rmt_frame_reader_t::took (int32_t count)
{
  if (count <= 0 || (state_ != state_t::header && state_ != state_t::body))
    return state_;
  // Bytes beyond what the current state needs are not added to the size.
  buffer.size += static_cast<uint64_t> (std::min<int64_t> (count, missing ()));
  if (missing () > 0)
    return state_;
  if (state_ == state_t::header)
    state_ = read_frame_header (buffer.storage, max_body_length, header_) ? state_t::body : state_t::corrupted;
  else
    state_ = state_t::ready;
  return state_;
}

rmt_error_t rmt_frame_reader_t::read_message (xml_message_t &message, int32_t &peer_actor_id, bool with_value_block)
{
  message = xml_message_t ();
  message.request_number = header_.request_number;
  peer_actor_id = header_.peer_actor_id;
  // The cursor skips the header bytes, which are already decoded into header_.
  buffer.position = frame_header_size;
  return read_frame_body (buffer, message, with_value_block);
}

void rmt_frame_reader_t::reserve_frame ()
{
  if (state_ != state_t::body)
    return;
  const uint64_t frame_end = static_cast<uint64_t> (bytes_done () + missing ());
  if (buffer.capacity >= frame_end)
    return;
  ++regrowths_;
  moved_bytes_ += static_cast<uint64_t> (bytes_done ());
  buffer.reserve (frame_end);
}

void rmt_frame_reader_t::reserve_frame (packed_buffer &room)
{
  const uint64_t done = static_cast<uint64_t> (bytes_done ());
  // `room` must hold the whole frame; otherwise nothing happens and the reader keeps its own
  // buffer.
  if (state_ != state_t::body || room.capacity < done + static_cast<uint64_t> (missing ()))
    return;
  ++regrowths_;
  moved_bytes_ += done;
  std::memcpy (room.storage, buffer.storage, done);
  room.size = done;
  room.position = buffer.position;
  std::swap (room, buffer);
}

uint64_t rmt_frame_reader_t::promised_bytes () const
{
  if (state_ != state_t::body)
    return 0;
  return buffer.capacity - static_cast<uint64_t> (bytes_done ());
}

void rmt_frame_reader_t::release_frame (packed_buffer &into)
{
  into = std::move (buffer);
  buffer = packed_buffer ();
  header_ = frame_header_t ();
  state_ = state_t::header;
}

void rmt_frame_reader_t::next_frame ()
{
  if (buffer.capacity > kept_capacity)
    buffer.release ();
  else
    buffer.clear ();
  header_ = frame_header_t ();
  state_ = state_t::header;
}
