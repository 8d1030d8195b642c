/*
 * Writes and parses the 20-byte frame header and bounds frame body lengths. append_frame lays out
 * one whole frame: a zeroed header, then the packed message and the trailer, then the real header
 * once the body's length is known. read_frame_body is the receiving side, used after
 * read_frame_header has accepted the header.
 */
#include "protocol/wire/wire_frame.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "foundation/packed_buffer.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/wire/xml_message.h"

namespace
{

// Shifts write the bytes low byte first, so the layout does not depend on the host's byte order or
// on alignment.
void put_word (unsigned char *at, uint32_t value)
{
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<unsigned char> (value >> (8 * i));
}

uint32_t get_word (const unsigned char *at)
{
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<uint32_t> (at[i]) << (8 * i);
  return value;
}

}

void write_frame_header (unsigned char *at, const frame_header_t &header)
{
  put_word (at, frame_first_magic);
  put_word (at + 4, static_cast<uint32_t> (header.peer_actor_id));
  put_word (at + 8, static_cast<uint32_t> (header.request_number));
  put_word (at + 12, static_cast<uint32_t> (header.body_length));
  put_word (at + 16, frame_second_magic);
}

bool read_frame_header (const unsigned char *at, int32_t max_body_length, frame_header_t &header)
{
  // A word with its top bit set becomes a negative length here (0x80000000 gives -2147483648) and
  // is refused by the lower bound.
  int32_t length = static_cast<int32_t> (get_word (at + 12));
  if (get_word (at) != frame_first_magic || get_word (at + 16) != frame_second_magic
      || length < min_frame_body_length || length > max_body_length)
    return false;
  // Nothing is stored until every check has passed, so `header` stays unchanged on false.
  header.peer_actor_id = static_cast<int32_t> (get_word (at + 4));
  header.request_number = static_cast<int32_t> (get_word (at + 8));
  header.body_length = length;
  return true;
}

void set_frame_peer_actor_id (unsigned char *at, int32_t peer_actor_id)
{
  put_word (at + frame_peer_actor_id_offset, static_cast<uint32_t> (peer_actor_id));
}

uint64_t frame_body_length (const xml_message_t &message)
{
  // The packed size plus the 4-byte trailer: a 100-byte message gives L = 104.
  return message.packed_size () + sizeof (frame_trailer);
}

rmt_error_t check_frame_length (const xml_message_t &message)
{
  return check_frame_body_length (frame_body_length (message));
}

rmt_error_t check_frame_body_length (uint64_t length, const char *what)
{
  // The limit is 67108864 bytes, so 70000000 fails with 12 and 67108864 itself passes.
  if (length <= static_cast<uint64_t> (default_max_frame_body_length))
    return rmt_error_t ();
  std::string text = fmt::format ("a frame of {} bytes, more than the {} a frame may carry", length,
                                  default_max_frame_body_length);
  if (what)
    text = fmt::format ("the {} is too large to send: {}", what, text);
  return rmt_error_t (RMT_ERROR_INVALID_SIZE, text);
}

rmt_error_t append_frame (packed_buffer &out, const xml_message_t &message, int32_t peer_actor_id)
{
  const uint64_t body_length = frame_body_length (message);
  if (rmt_error_t fits = check_frame_body_length (body_length); !fits.ok ())
    return fits;
  // Room for the whole frame at once: a large frame takes a buffer of its
  // own size, not of twice it (as appends would make), which the allocator
  // then maps on its own and pages in afresh each time.
  const uint64_t need = out.size + frame_header_size + body_length;
  // A buffer that only counts bytes never reserves. With a capacity of 1 MiB, a need of 5 MiB
  // reserves 5 MiB, while a need of 1.5 MiB reserves 2 MiB.
  if (need > out.capacity && !out.counts_only)
    out.reserve (std::max (need, 2 * out.capacity));
  out.position = out.size;
  const uint64_t start = out.position;
  // A zeroed placeholder, because the body length is only known after packing.
  unsigned char header[frame_header_size] = {};
  out.append_bytes (header, sizeof header);
  rmt_error_t result = message.pack (out);
  if (result.ok ())
    {
      out.append_int32 (static_cast<int32_t> (frame_trailer));
      // The length is measured from what was actually written (P + 4), so the header always
      // matches the bytes that follow it.
      const uint64_t packed_length = out.position - start - frame_header_size;
      // The header is written through storage as it is after packing, because the appends may have
      // moved the buffer.
      write_frame_header (out.storage + start, frame_header_t {peer_actor_id, message.request_number,
                                                               static_cast<int32_t> (packed_length)});
    }
  if (!result.ok ())
    {
      // Rewinding size and position drops the partial frame and leaves earlier contents as they
      // were.
      out.position = start;
      out.size = start;
    }
  return result;
}

rmt_error_t read_frame_body (packed_buffer &body, xml_message_t &message, bool with_value_block)
{
  rmt_error_t result = message.unpack (body, with_value_block);
  if (!result.ok ())
    return result;
  int32_t trailer = 0;
  // read_int32 fails when fewer than 4 bytes remain, which counts as a missing trailer. Bytes
  // after the trailer are not read.
  if (!body.read_int32 (trailer) || static_cast<uint32_t> (trailer) != frame_trailer)
    return rmt_error_t (RMT_ERROR_MESSAGE_CORRUPTED);
  return rmt_error_t ();
}
