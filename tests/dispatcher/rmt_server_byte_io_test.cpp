#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dispatcher/rmt_server_byte_io.h"
#include "protocol/wire/wire_frame.h"
#include "protocol/wire/xml_message.h"
#include "support/memory_streams.h"

namespace
{

using flow_t = rmt_server_byte_io_t::flow_t;

// The bytes of one frame whose message has that XML text and a value block
// of `block` bytes.
std::string frame_bytes (const std::string &xml, size_t block, int32_t number)
{
  xml_message_t message;
  message.xml_text = xml;
  std::string padding (block, 'v');
  message.value_block.append_bytes (padding.data (), padding.size ());
  message.request_number = number;
  packed_buffer frame;
  frame.growth_mode = 1;
  EXPECT_TRUE (append_frame (frame, message, 12).ok ());
  return std::string (reinterpret_cast<const char *> (frame.storage), frame.size);
}

// The byte input of connections over memory streams, with a gate the test
// opens and closes and a router that notes each frame it is given.
class byte_input : public testing::Test
{
protected:
  byte_input ()
  {
    auto owned = std::make_unique<memory_streams_t> ();
    streams = owned.get ();
    io.set_streams (std::move (owned));
  }

  int32_t connect ()
  {
    int32_t id = next_id++;
    streams->streams[id];
    io.add (id);
    return id;
  }

  rmt_error_t receive (int32_t id)
  {
    return io.receive (
      id, nullptr,
      [&] (const rmt_frame_reader_t &reader) {
        return reader.state () == rmt_frame_reader_t::state_t::ready && held_number >= 0
                   && reader.header ().request_number == held_number
                 ? flow_t::hold
                 : flow_t::take;
      },
      [&] (rmt_frame_reader_t &reader) {
        routed.emplace_back (reinterpret_cast<const char *> (reader.frame ()), size_t (reader.frame_size ()));
        reader.next_frame ();
        return true;
      });
  }

  rmt_server_byte_io_t io;
  memory_streams_t *streams = nullptr;
  int32_t next_id = 0;
  // The request number of a frame the gate holds once it is whole; -1: none.
  int32_t held_number = -1;
  std::vector<std::string> routed;
};

// A frame held whole keeps its place, and so do the bytes read past it: once
// the gate opens, a receive goes on from there without another read, and
// every frame comes whole and in order.
TEST_F (byte_input, input_held_at_a_frame_goes_on_from_there)
{
  const int32_t id = connect ();
  const std::string first = frame_bytes ("<a/>", 10, 1);
  const std::string second = frame_bytes ("<b/>", 20, 2);
  const std::string third = frame_bytes ("<c/>", 30, 3);
  streams->streams[id].input = first + second + third;
  held_number = 2;

  ASSERT_TRUE (receive (id).ok ());
  EXPECT_EQ (routed, std::vector<std::string> {first});
  EXPECT_EQ (streams->unread (id), 0u);
  EXPECT_TRUE (io.has_buffered_input (id));
  // Held, it takes nothing more, whatever comes.
  const std::string fourth = frame_bytes ("<d/>", 40, 4);
  streams->streams[id].input += fourth;
  ASSERT_TRUE (receive (id).ok ());
  EXPECT_EQ (routed.size (), 1u);

  held_number = -1;
  ASSERT_TRUE (receive (id).ok ());
  EXPECT_EQ (routed, (std::vector<std::string> {first, second, third, fourth}));
  EXPECT_FALSE (io.has_buffered_input (id));
}

// A long body announced on many connections (a hostile peer's way to make
// the dispatcher hold memory for bytes it never sends) gets its whole room
// at its header only while the room so held over all connections stays
// within the bound; beyond that a reader grows with the bytes that come.
TEST_F (byte_input, room_for_announced_bodies_is_bounded_over_all_connections)
{
  constexpr int32_t announced = default_max_frame_body_length;
  const uint64_t whole = uint64_t (frame_header_size) + uint64_t (announced);
  const int reserved = int (rmt_server_byte_io_t::max_promised_bytes / uint64_t (announced));
  std::vector<int32_t> ids;
  for (int i = 0; i < reserved + 3; ++i)
    {
      const int32_t id = connect ();
      ids.push_back (id);
      unsigned char header[frame_header_size];
      write_frame_header (header, frame_header_t {12, i, announced});
      streams->streams[id].input.assign (reinterpret_cast<const char *> (header), sizeof header);
      streams->streams[id].input += std::string (100, 'x');
      ASSERT_TRUE (receive (id).ok ());
    }
  uint64_t promised = 0;
  for (size_t i = 0; i < ids.size (); ++i)
    {
      const rmt_frame_reader_t *reader = io.reader (ids[i]);
      ASSERT_NE (reader, nullptr);
      EXPECT_EQ (reader->bytes_done (), frame_header_size + 100);
      promised += reader->promised_bytes ();
      if (int (i) < reserved)
        EXPECT_EQ (reader->capacity (), whole) << i;
      else
        EXPECT_LE (reader->capacity (), uint64_t (frame_header_size + rmt_frame_reader_t::growth_step)) << i;
    }
  // The whole rooms within the bound, and a step of growth for each other.
  EXPECT_LE (promised, rmt_server_byte_io_t::max_promised_bytes + ids.size () * rmt_frame_reader_t::growth_step);
  EXPECT_TRUE (routed.empty ());
}

}
