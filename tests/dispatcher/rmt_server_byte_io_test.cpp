#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dispatcher/rmt_server_byte_io.h"
#include "dispatcher/spare_buffer.h"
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

// What a peer takes shows in its stream: its time (waiting_since_us) starts
// when bytes first wait, and again at a send that moves bytes or when it is
// found to hold less for the peer than when a send last left bytes waiting.
// The same or more held, a stream that cannot tell, or nothing waiting, is
// no sign of taking.
TEST_F (byte_input, what_a_peer_takes_from_its_stream_starts_its_time_again)
{
  const int32_t id = connect ();
  memory_streams_t::stream_t &stream = streams->streams[id];
  stream.takes_per_send = 0;
  stream.queued = 1000;
  const std::string frame = frame_bytes ("<a/>", 100, 1);
  const auto *bytes = reinterpret_cast<const unsigned char *> (frame.data ());
  ASSERT_TRUE (io.send_frame_bytes (id, bytes, frame.size ()).ok ());
  int64_t since = io.waiting_since_us (id);
  ASSERT_GE (since, 0);
  // Later times are later readings of the clock.
  auto after_a_while = [] { std::this_thread::sleep_for (std::chrono::milliseconds (2)); };

  after_a_while ();
  for (int64_t queued : {int64_t (1000), int64_t (1200), int64_t (-1)})
    {
      stream.queued = queued;
      EXPECT_FALSE (io.peer_took_from_stream (id)) << queued;
      EXPECT_EQ (io.waiting_since_us (id), since) << queued;
    }
  stream.queued = 999;
  EXPECT_TRUE (io.peer_took_from_stream (id));
  EXPECT_GT (io.waiting_since_us (id), since);
  since = io.waiting_since_us (id);
  // Measured from then on against what it held then.
  after_a_while ();
  EXPECT_FALSE (io.peer_took_from_stream (id));
  EXPECT_EQ (io.waiting_since_us (id), since);

  // A send that moves bytes starts the time; what the stream holds after it
  // is the new mark.
  stream.takes_per_send = 10;
  stream.queued = 2000;
  ASSERT_TRUE (io.flush (id).ok ());
  EXPECT_GT (io.waiting_since_us (id), since);
  since = io.waiting_since_us (id);
  after_a_while ();
  stream.queued = 1999;
  EXPECT_TRUE (io.peer_took_from_stream (id));
  EXPECT_GT (io.waiting_since_us (id), since);

  // Nothing waits: no time runs, and nothing is looked at.
  stream.takes_per_send = memory_streams_t::unlimited;
  ASSERT_TRUE (io.flush (id).ok ());
  stream.queued = 0;
  EXPECT_FALSE (io.peer_took_from_stream (id));
  EXPECT_EQ (io.waiting_since_us (id), -1);
}

// Large frames that pass through one after the other land in the memory of
// the ones before, whether the receiver took each at once or in pieces:
// a large buffer fresh from the system costs a page fault per page. A frame
// larger than the spare, or less than half its size, gets a buffer of its
// own.
TEST (spare_buffer, large_frames_that_pass_through_reuse_the_buffer_of_the_last)
{
  for (uint64_t takes : {memory_streams_t::unlimited, uint64_t (256 * 1024)})
    {
      SCOPED_TRACE (takes);
      rmt_server_byte_io_t io;
      auto owned = std::make_unique<memory_streams_t> ();
      memory_streams_t &streams = *owned;
      io.set_streams (std::move (owned));
      const int32_t sender = 0, receiver = 1;
      streams.streams[sender];
      streams.streams[receiver].takes_per_send = takes;
      io.add (sender);
      io.add (receiver);

      std::vector<const unsigned char *> storages;
      std::string sent;
      auto pass = [&] (size_t block) {
        const std::string frame = frame_bytes ("<a/>", block, int32_t (storages.size ()));
        streams.streams[sender].input += frame;
        sent += frame;
        ASSERT_TRUE (io.receive (
                         sender, nullptr, [] (const rmt_frame_reader_t &) { return flow_t::take; },
                         [&] (rmt_frame_reader_t &reader) {
                           storages.push_back (reader.frame ());
                           packed_buffer frame;
                           reader.release_frame (frame);
                           EXPECT_TRUE (io.send_frame_buffer (receiver, std::move (frame)).ok ());
                           return true;
                         })
                         .ok ());
        while (io.has_pending_output (receiver))
          ASSERT_TRUE (io.flush (receiver).ok ());
      };
      pass (4 * 1024 * 1024);
      pass (3 * 1024 * 1024);
      pass (4 * 1024 * 1024);
      pass (2 * 1024 * 1024 + 512);
      ASSERT_EQ (storages.size (), 4u);
      EXPECT_EQ (storages[1], storages[0]);
      EXPECT_EQ (storages[2], storages[0]);
      EXPECT_EQ (storages[3], storages[0]);
      pass (6 * 1024 * 1024);
      EXPECT_NE (storages[4], storages[0]);
      pass (2 * 1024 * 1024);
      EXPECT_NE (storages[5], storages[4]);
      EXPECT_TRUE (streams.streams[receiver].output == sent);
    }
}

// The spare holds the last buffer offered above its floor, gives it to a
// frame that fills at least half of it, and lets it go once it has been
// idle long.
TEST (spare_buffer, keeps_the_last_and_frees_it_when_idle)
{
  auto buffer_of = [] (uint64_t capacity) {
    packed_buffer buffer;
    buffer.reserve (capacity);
    buffer.size = 10;
    return buffer;
  };
  rmt_spare_buffer_t spare;
  spare.offer (buffer_of (rmt_spare_buffer_t::min_capacity), 0);
  EXPECT_EQ (spare.capacity (), 0u);
  spare.offer (buffer_of (2 << 20), 0);
  spare.offer (buffer_of (4 << 20), 0);
  EXPECT_EQ (spare.capacity (), uint64_t (4 << 20));
  packed_buffer taken;
  EXPECT_FALSE (spare.take ((4 << 20) + 1, taken, 1));
  EXPECT_FALSE (spare.take ((2 << 20) - 1, taken, 1));
  EXPECT_TRUE (spare.take (3 << 20, taken, 1));
  EXPECT_EQ (taken.capacity, uint64_t (4 << 20));
  EXPECT_EQ (taken.size, 0u);
  EXPECT_EQ (spare.capacity (), 0u);
  spare.offer (std::move (taken), 100);
  spare.release_idle (100 + rmt_spare_buffer_t::idle_us - 1);
  EXPECT_EQ (spare.capacity (), uint64_t (4 << 20));
  spare.release_idle (100 + rmt_spare_buffer_t::idle_us);
  EXPECT_EQ (spare.capacity (), 0u);
}

}
