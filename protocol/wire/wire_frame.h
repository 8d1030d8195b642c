#pragma once

#include <cstdint>

#include "foundation/error_record.h"

class packed_buffer;
class xml_message_t;

// Frames on the byte stream. One message travels as one frame (all words
// little-endian, no checksum):
//   offset 0   u32 0xBEDA6666        first header magic
//   offset 4   int32 peer actor id
//   offset 8   int32 request number
//   offset 12  int32 body length L   bytes after the header, trailer included
//   offset 16  u32 0xABED9876        second header magic
//   offset 20  the packed message (xml_message_t::pack), P bytes
//   20 + P     u32 0xABCD1337        trailer
// A sender makes L = P + 4; a receiver ignores bytes after the trailer
// within L. The two numbers exist only in the header, not in the XML.
constexpr uint32_t frame_first_magic = 0xBEDA6666u;
constexpr uint32_t frame_second_magic = 0xABED9876u;
constexpr uint32_t frame_trailer = 0xABCD1337u;
constexpr int32_t frame_header_size = 20;
// Where the peer actor id sits in the header.
constexpr int32_t frame_peer_actor_id_offset = 4;
// The smallest body a message can have: an XML text of one byte with its
// NUL (4 + 2), the value block's length (4) and the trailer (4).
constexpr int32_t min_frame_body_length = 14;
// The bound on L: no frame with a longer body is written (append_frame) or
// read (read_frame_header with this bound, the default of every reader).
constexpr int32_t default_max_frame_body_length = 64 * 1024 * 1024;

// The numbers of a frame header.
struct frame_header_t
{
  int32_t peer_actor_id = -1;
  int32_t request_number = -1;
  int32_t body_length = 0;
};

// Writes the frame_header_size bytes of a header at `at`.
void write_frame_header (unsigned char *at, const frame_header_t &header);
// Reads the header at `at` (frame_header_size bytes). False, with `header`
// unchanged, for a wrong magic or a body length below min_frame_body_length
// or above max_body_length.
bool read_frame_header (const unsigned char *at, int32_t max_body_length, frame_header_t &header);
// Overwrites the peer actor id of the header at `at`.
void set_frame_peer_actor_id (unsigned char *at, int32_t peer_actor_id);

// The body length L of the message's frame: its packed form and the
// trailer. Counted without packing it.
uint64_t frame_body_length (const xml_message_t &message);
// The one bound on what is sent: 12 (RMT_ERROR_INVALID_SIZE) when the
// message's frame would have a body longer than default_max_frame_body_length,
// with a text that gives both lengths ("a frame of 70000000 bytes, more than
// the 67108864 a frame may carry"); success otherwise.
rmt_error_t check_frame_length (const xml_message_t &message);
// The same for a body length counted elsewhere. With `what` ("request",
// "answer") the text begins "the <what> is too large to send: ".
rmt_error_t check_frame_body_length (uint64_t length, const char *what = nullptr);
// Appends one whole frame of the message (header, packed message, trailer)
// at the end of `out` (its cursor is moved there first), addressed to
// peer_actor_id with the message's request number. On failure nothing is
// appended: 12 from check_frame_length, checked before anything is packed,
// or the packing error. A buffer without room for the frame grows once, to
// hold it exactly (or to twice its capacity, when that is more).
rmt_error_t append_frame (packed_buffer &out, const xml_message_t &message, int32_t peer_actor_id);
// Reads a frame body that starts at body.position and ends at body.size into
// `message` (xml_message_t::unpack, with or without its value block: 18,
// 20), then checks the trailer that follows the packed message (4 when it
// is missing or wrong).
rmt_error_t read_frame_body (packed_buffer &body, xml_message_t &message, bool with_value_block = true);
