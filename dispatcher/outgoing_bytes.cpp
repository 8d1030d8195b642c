/*
 * Keeps one connection's unsent bytes as a deque of segments, each a packed_buffer with a head
 * offset marking its sent prefix and a closed flag for adopted buffers. Appends go through
 * open_buffer to the last segment unless it is closed, adopt pushes a taken buffer as a closed
 * segment, and sent advances the first segment's head and pops it once it is used up. Every
 * mutator keeps pending_ equal to the sum of size minus head over all segments.
 */
#include "dispatcher/outgoing_bytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "protocol/wire/wire_frame.h"

const unsigned char *rmt_outgoing_bytes_t::front () const
{
  return segments.empty () ? nullptr : segments.front ().buffer.storage + segments.front ().head;
}

uint64_t rmt_outgoing_bytes_t::front_size () const
{
  return segments.empty () ? 0 : segments.front ().buffer.size - segments.front ().head;
}

packed_buffer &rmt_outgoing_bytes_t::open_buffer ()
{
  // A closed segment was adopted whole, so a fresh segment is opened after it rather than writing
  // into the adopted buffer.
  if (segments.empty () || segments.back ().closed)
    {
      segments.emplace_back ();
      segments.back ().buffer.growth_mode = 1;
    }
  packed_buffer &buffer = segments.back ().buffer;
  // Writes go at position, and drop_back or sent may have shrunk size, so position is moved back
  // to the end before anything is written.
  buffer.position = buffer.size;
  return buffer;
}

rmt_error_t rmt_outgoing_bytes_t::append_frame (const xml_message_t &message, int32_t peer_actor_id, uint64_t &added)
{
  packed_buffer &buffer = open_buffer ();
  const uint64_t before = buffer.size;
  rmt_error_t result = ::append_frame (buffer, message, peer_actor_id);
  // pending_ grows by however much the buffer grew, whatever result says.
  added = buffer.size - before;
  pending_ += added;
  return result;
}

void rmt_outgoing_bytes_t::append_bytes (const unsigned char *data, uint64_t count)
{
  open_buffer ().append_bytes (data, count);
  pending_ += count;
}

void rmt_outgoing_bytes_t::adopt (packed_buffer &&frames, uint64_t sent)
{
  // A buffer kept empty for reuse would stand in front with nothing to send.
  if (!segments.empty () && segments.back ().head == segments.back ().buffer.size)
    segments.pop_back ();
  segment_t segment;
  segment.buffer = std::move (frames);
  // sent is clamped to the size: a 100-byte buffer adopted with sent 150 gets head 100 and adds
  // nothing to pending_.
  segment.head = std::min (sent, segment.buffer.size);
  segment.closed = true;
  pending_ += segment.buffer.size - segment.head;
  segments.push_back (std::move (segment));
}

void rmt_outgoing_bytes_t::drop_back (uint64_t count)
{
  if (segments.empty () || segments.back ().closed)
    return;
  segment_t &last = segments.back ();
  // Only the open last segment is trimmed, and never below its head, so sent bytes are never taken
  // back: size 500, head 480 and count 50 drop 20.
  const uint64_t dropped = std::min (count, last.buffer.size - last.head);
  last.buffer.size -= dropped;
  last.buffer.position = last.buffer.size;
  pending_ -= dropped;
}

void rmt_outgoing_bytes_t::sent (uint64_t count, packed_buffer *retired)
{
  if (segments.empty ())
    return;
  segment_t &first = segments.front ();
  // The count is clamped to what the first segment still holds.
  const uint64_t taken = std::min (count, first.buffer.size - first.head);
  first.head += taken;
  pending_ -= taken;
  if (first.head == first.buffer.size)
    {
      // The last buffer, small, is kept for the next appends.
      if (segments.size () == 1 && !first.closed && first.buffer.capacity <= kept_capacity)
        {
          first.buffer.clear ();
          first.head = 0;
          return;
        }
      // Only an adopted buffer is handed back; an open one that is too large or not alone is freed
      // with its segment.
      if (retired && first.closed)
        *retired = std::move (first.buffer);
      segments.pop_front ();
      return;
    }
  // Keep the unsent tail of the buffer that appends go to at its front once
  // the sent part is most of it.
  const uint64_t left = first.buffer.size - first.head;
  // With head at 2 MiB and 1 MiB left, both tests pass and the unsent 1 MiB is moved to the start,
  // so the buffer stops growing behind sent bytes.
  if (!first.closed && segments.size () == 1 && first.head >= kept_capacity && first.head > left)
    {
      std::memmove (first.buffer.storage, first.buffer.storage + first.head, left);
      first.buffer.size = left;
      first.buffer.position = left;
      first.head = 0;
    }
}

void rmt_outgoing_bytes_t::discard ()
{
  segments.clear ();
  pending_ = 0;
}
