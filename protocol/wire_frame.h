#pragma once

#include <cstdint>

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
// The smallest body a message can have: an XML text of one byte with its
// NUL (4 + 2), the value block's length (4) and the trailer (4).
constexpr int32_t min_frame_body_length = 14;
// The default bound on L for frames received.
constexpr int32_t default_max_frame_body_length = 64 * 1024 * 1024;
