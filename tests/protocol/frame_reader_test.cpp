#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "protocol/wire/frame_reader.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/wire/wire_frame.h"
#include "protocol/wire/xml_message.h"

namespace
{

using bytes_t = std::vector<unsigned char>;

// One frame of a message with that text and value block.
bytes_t frame_bytes (const std::string &xml, const std::string &block, int32_t peer, int32_t number)
{
  xml_message_t message;
  message.xml_text = xml;
  message.value_block.append_bytes (block.data (), block.size ());
  message.request_number = number;
  packed_buffer frame;
  frame.growth_mode = 1;
  EXPECT_TRUE (append_frame (frame, message, peer).ok ());
  return bytes_t (frame.storage, frame.storage + frame.size);
}

// Feeds the stream to the reader in pieces of at most `piece` bytes (as a
// socket that has that much ready at a time would) and collects each frame
// as it completes, or the corruption.
struct fed_t
{
  std::vector<bytes_t> frames;
  bool corrupted = false;
};

fed_t feed (rmt_frame_reader_t &reader, const bytes_t &stream, size_t piece)
{
  fed_t fed;
  size_t done = 0;
  while (done < stream.size ())
    {
      int32_t room = 0;
      unsigned char *at = reader.space (room);
      EXPECT_GE (room, 1);
      size_t count = std::min ({static_cast<size_t> (room), piece, stream.size () - done});
      std::memcpy (at, stream.data () + done, count);
      done += count;
      rmt_frame_reader_t::state_t state = reader.took (static_cast<int32_t> (count));
      if (state == rmt_frame_reader_t::state_t::corrupted)
        {
          fed.corrupted = true;
          return fed;
        }
      if (state == rmt_frame_reader_t::state_t::ready)
        {
          fed.frames.emplace_back (reader.frame (), reader.frame () + reader.frame_size ());
          reader.next_frame ();
        }
    }
  return fed;
}

// Gives the reader all the bytes at once, as far as it takes them; leaves a
// ready frame in place.
void fill (rmt_frame_reader_t &reader, const bytes_t &bytes)
{
  size_t done = 0;
  while (done < bytes.size ())
    {
      int32_t room = 0;
      unsigned char *at = reader.space (room);
      size_t count = std::min (static_cast<size_t> (room), bytes.size () - done);
      std::memcpy (at, bytes.data () + done, count);
      done += count;
      rmt_frame_reader_t::state_t state = reader.took (static_cast<int32_t> (count));
      if (state == rmt_frame_reader_t::state_t::ready || state == rmt_frame_reader_t::state_t::corrupted)
        return;
    }
}

TEST (rmt_frame_reader, frames_come_whole_however_the_stream_is_cut)
{
  bytes_t first = frame_bytes ("<message/>", "abc", -4, 7);
  bytes_t second = frame_bytes ("<m/>", std::string (70000, 'x'), 12, 8);
  bytes_t stream = first;
  stream.insert (stream.end (), second.begin (), second.end ());
  for (size_t piece : {size_t (1), size_t (3), size_t (19), size_t (20), size_t (21), size_t (4096), stream.size ()})
    {
      SCOPED_TRACE (piece);
      rmt_frame_reader_t reader;
      fed_t fed = feed (reader, stream, piece);
      EXPECT_FALSE (fed.corrupted);
      ASSERT_EQ (fed.frames.size (), 2u);
      EXPECT_EQ (fed.frames[0], first);
      EXPECT_EQ (fed.frames[1], second);
      EXPECT_EQ (reader.state (), rmt_frame_reader_t::state_t::header);
      EXPECT_EQ (reader.bytes_done (), 0);
    }
}

TEST (rmt_frame_reader, ready_frame_reads_as_its_message)
{
  bytes_t frame = frame_bytes ("<message><x/></message>", "value", -5, 31);
  rmt_frame_reader_t reader;
  fill (reader, bytes_t (frame.begin (), frame.end () - 1));
  EXPECT_EQ (reader.state (), rmt_frame_reader_t::state_t::body);
  EXPECT_EQ (reader.header ().peer_actor_id, -5);
  EXPECT_EQ (reader.header ().request_number, 31);
  int32_t room = 0;
  *reader.space (room) = frame.back ();
  EXPECT_EQ (room, 1);
  ASSERT_EQ (reader.took (1), rmt_frame_reader_t::state_t::ready);

  xml_message_t message;
  int32_t peer = 0;
  ASSERT_TRUE (reader.read_message (message, peer).ok ());
  EXPECT_EQ (peer, -5);
  EXPECT_EQ (message.request_number, 31);
  EXPECT_EQ (message.xml_text, "<message><x/></message>");
  EXPECT_EQ (std::string (reinterpret_cast<char *> (message.value_block.storage), message.value_block.size), "value");
  EXPECT_TRUE (reader.frame_is_exact ());

  // For a frame that goes on as it came: the text alone, the block checked.
  xml_message_t text_only;
  ASSERT_TRUE (reader.read_message (text_only, peer, false).ok ());
  EXPECT_EQ (text_only.xml_text, "<message><x/></message>");
  EXPECT_EQ (text_only.value_block.size, 0u);
  EXPECT_TRUE (reader.frame_is_exact ());

  // Its buffer goes whole to whoever takes the frame; the next frame starts.
  packed_buffer taken;
  reader.release_frame (taken);
  EXPECT_EQ (bytes_t (taken.storage, taken.storage + taken.size), frame);
  EXPECT_EQ (reader.state (), rmt_frame_reader_t::state_t::header);
  EXPECT_EQ (reader.bytes_done (), 0);
}

TEST (rmt_frame_reader, damaged_body_fails_to_read)
{
  bytes_t frame = frame_bytes ("<m/>", "v", 0, 1);
  struct
  {
    const char *name;
    size_t at;
    int expected;
  } const cases[] = {
    {"trailer", frame.size () - 1, RMT_ERROR_MESSAGE_CORRUPTED},
    {"text length", frame_header_size, RMT_ERROR_CANNOT_UNPACK_HEADER},
    {"block length", frame_header_size + 4 + 5, RMT_ERROR_CANNOT_UNPACK_DATA},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.name);
      bytes_t damaged = frame;
      damaged[c.at] ^= 0x40;
      rmt_frame_reader_t reader;
      fill (reader, damaged);
      ASSERT_EQ (reader.state (), rmt_frame_reader_t::state_t::ready);
      xml_message_t message;
      int32_t peer = 0;
      EXPECT_EQ (reader.read_message (message, peer).code, c.expected);
      EXPECT_EQ (reader.read_message (message, peer, false).code, c.expected);
    }
}

TEST (rmt_frame_reader, hostile_headers_are_refused_before_any_body)
{
  constexpr int32_t limit = 1000;
  struct
  {
    const char *name;
    int offset;
    uint32_t word;
    bool refused;
  } const cases[] = {
    {"first magic", 0, 0xBEDA6667u, true},
    {"second magic", 16, 0u, true},
    {"body below the smallest", 12, static_cast<uint32_t> (min_frame_body_length - 1), true},
    {"negative body", 12, 0xFFFFFFF0u, true},
    {"body above the limit", 12, static_cast<uint32_t> (limit + 1), true},
    {"body at the limit", 12, static_cast<uint32_t> (limit), false},
    {"smallest body", 12, static_cast<uint32_t> (min_frame_body_length), false},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.name);
      unsigned char header[frame_header_size];
      write_frame_header (header, frame_header_t {0, 1, 100});
      for (int i = 0; i < 4; ++i)
        header[c.offset + i] = static_cast<unsigned char> (c.word >> (8 * i));
      rmt_frame_reader_t reader (limit);
      fed_t fed = feed (reader, bytes_t (header, header + sizeof header), 7);
      EXPECT_EQ (fed.corrupted, c.refused);
      EXPECT_EQ (reader.state (), c.refused ? rmt_frame_reader_t::state_t::corrupted
                                            : rmt_frame_reader_t::state_t::body);
    }
}

TEST (rmt_frame_reader, memory_follows_the_bytes_that_came_not_the_length_announced)
{
  rmt_frame_reader_t reader;
  unsigned char header[frame_header_size];
  write_frame_header (header, frame_header_t {0, 1, default_max_frame_body_length});
  fill (reader, bytes_t (header, header + sizeof header));
  ASSERT_EQ (reader.state (), rmt_frame_reader_t::state_t::body);
  fill (reader, bytes_t (100, 0));
  EXPECT_LE (reader.capacity (), uint64_t (frame_header_size + rmt_frame_reader_t::growth_step));

  // A few megabytes in: at most twice what came.
  fill (reader, bytes_t (3 * 1024 * 1024, 0));
  EXPECT_LE (reader.capacity (), 2 * static_cast<uint64_t> (reader.bytes_done ()));

  // A large frame's buffer is freed afterwards; a small one's kept.
  bytes_t large = frame_bytes ("<m/>", std::string (2 * 1024 * 1024, 'y'), 0, 2);
  rmt_frame_reader_t second;
  ASSERT_EQ (feed (second, large, large.size ()).frames.size (), 1u);
  EXPECT_EQ (second.capacity (), 0u);
  bytes_t small = frame_bytes ("<m/>", "s", 0, 3);
  ASSERT_EQ (feed (second, small, small.size ()).frames.size (), 1u);
  EXPECT_GT (second.capacity (), 0u);
}

// However small the reads, each growth of the buffer copies what has come
// once and the buffer doubles: the copies of a frame add up to less than the
// frame. (A buffer that grew by what came after every read would copy the
// first half of a large body again at each read.)
TEST (rmt_frame_reader, large_body_in_small_pieces_is_copied_a_bounded_number_of_times)
{
  struct
  {
    int32_t body_length;
    size_t piece;
    // Room for the whole frame asked for at its header: nothing is copied
    // again.
    bool reserved = false;
  } const cases[] = {
    {default_max_frame_body_length, 1000}, {default_max_frame_body_length, 65537},
    {1024 * 1024, 1},                      {1024 * 1024, 7},
    {1024 * 1024, 1000, true},
  };
  // The frame of a message whose value block fills the body, by length.
  std::map<int32_t, bytes_t> frames;
  for (const auto &c : cases)
    {
      SCOPED_TRACE (std::to_string (c.body_length) + " bytes in pieces of " + std::to_string (c.piece));
      bytes_t &frame = frames[c.body_length];
      if (frame.empty ())
        {
          const size_t bare = frame_bytes ("<m/>", "", 0, 1).size ();
          frame = frame_bytes ("<m/>", std::string (frame_header_size + c.body_length - bare, 'b'), 0, 1);
          frame[frame_header_size + 100] = 'c';
          frame[frame.size () - 5] = 'e';
        }
      ASSERT_EQ (frame.size (), size_t (frame_header_size) + size_t (c.body_length));

      rmt_frame_reader_t reader;
      size_t done = 0;
      // (Stops as soon as the copies pass the bound.)
      while (done < frame.size () && reader.state () != rmt_frame_reader_t::state_t::ready
             && reader.moved_bytes () < frame.size ())
        {
          int32_t room = 0;
          unsigned char *at = reader.space (room);
          const size_t count = std::min (std::min (static_cast<size_t> (room), c.piece), frame.size () - done);
          std::memcpy (at, frame.data () + done, count);
          done += count;
          if (reader.took (static_cast<int32_t> (count)) == rmt_frame_reader_t::state_t::body && c.reserved)
            reader.reserve_frame ();
        }
      EXPECT_LT (reader.moved_bytes (), c.reserved ? uint64_t (frame_header_size + 1) : frame.size ());
      const double doublings = std::ceil (std::log2 (double (frame.size ()) / rmt_frame_reader_t::growth_step));
      EXPECT_LE (reader.regrowths (), uint64_t (doublings) + 1);
      EXPECT_LE (reader.capacity (), frame.size ());
      ASSERT_EQ (reader.state (), rmt_frame_reader_t::state_t::ready);
      EXPECT_TRUE (std::equal (frame.begin (), frame.end (), reader.frame ()));
    }
}

}
