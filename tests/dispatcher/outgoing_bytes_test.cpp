/*
 * Checks that rmt_outgoing_bytes_t hands out queued bytes in the order they were queued, however
 * much the peer takes at a time. A sender reads the contiguous head through front() and
 * front_size(), reports what went with sent(), and loops while pending() is nonzero. Data enters
 * as copied bytes, encoded frames, or adopted buffers with a starting offset, and drop_back takes
 * bytes off the tail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatcher/outgoing_bytes.h"
#include "foundation/packed_buffer.h"
#include "protocol/wire/wire_frame.h"
#include "protocol/wire/xml_message.h"

namespace
{

using bytes_t = std::vector<unsigned char>;

// Different seeds give different contents, so a block out of place or repeated shows in the
// comparison.
bytes_t pattern (size_t count, unsigned seed)
{
  bytes_t bytes (count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<unsigned char> ((i * 131 + seed) >> 3);
  return bytes;
}

// Sends the pending bytes in pieces of at most `piece`, appending them to
// `out`.
void send_in_pieces (rmt_outgoing_bytes_t &outgoing, size_t piece, bytes_t &out)
{
  while (outgoing.pending () > 0)
    {
      // front_size can be less than pending when several buffers are queued, so each piece stops
      // at the end of the head buffer.
      size_t count = std::min<uint64_t> (piece, outgoing.front_size ());
      out.insert (out.end (), outgoing.front (), outgoing.front () + count);
      outgoing.sent (count);
    }
}

TEST (rmt_outgoing_bytes, bytes_leave_in_the_order_queued_however_the_peer_takes_them)
{
  xml_message_t message;
  message.xml_text = "<message/>";
  message.request_number = 5;
  packed_buffer expected_frame;
  ASSERT_TRUE (append_frame (expected_frame, message, -4).ok ());
  bytes_t first = pattern (3 * 1024 * 1024, 1);
  bytes_t second = pattern (5000, 2);

  // Pieces smaller than, between and larger than the 3 MiB first block.
  for (size_t piece : {size_t (1000), size_t (700 * 1024), size_t (8 * 1024 * 1024)})
    {
      SCOPED_TRACE (piece);
      rmt_outgoing_bytes_t outgoing;
      bytes_t out;
      outgoing.append_bytes (first.data (), first.size ());
      // Part of the first block leaves before more is queued.
      size_t early = std::min (first.size () - 1, piece * 3);
      out.insert (out.end (), outgoing.front (), outgoing.front () + early);
      outgoing.sent (early);
      uint64_t added = 0;
      // The frame encoded into the queue must be exactly as long as the one encoded into a plain
      // packed_buffer for receiver -4.
      ASSERT_TRUE (outgoing.append_frame (message, -4, added).ok ());
      EXPECT_EQ (added, expected_frame.size);
      outgoing.append_bytes (second.data (), second.size ());
      // The second block is removed again at once, so it appears only once in the output.
      outgoing.drop_back (second.size ());
      outgoing.append_bytes (second.data (), second.size ());
      send_in_pieces (outgoing, piece, out);

      bytes_t expected = first;
      expected.insert (expected.end (), expected_frame.storage, expected_frame.storage + expected_frame.size);
      expected.insert (expected.end (), second.begin (), second.end ());
      EXPECT_EQ (out, expected);
      EXPECT_EQ (outgoing.pending (), 0u);
    }
}

// Large frames that came in buffers of their own become buffers of the
// queue, not copied (the part of the first already sent skipped), between
// the bytes queued before and after them; all leave in the order queued.
TEST (rmt_outgoing_bytes, adopted_buffers_leave_in_order_uncopied)
{
  bytes_t before = pattern (3000, 5);
  bytes_t frame = pattern (2 * 1024 * 1024, 3);
  bytes_t second = pattern (1536 * 1024, 6);
  bytes_t after = pattern (4000, 4);
  auto own = [] (const bytes_t &bytes) {
    packed_buffer buffer;
    buffer.append_bytes (bytes.data (), bytes.size ());
    return buffer;
  };

  for (bool queued_before : {false, true})
    {
      SCOPED_TRACE (queued_before);
      rmt_outgoing_bytes_t outgoing;
      // Bytes queued and sent leave an empty buffer kept for reuse.
      outgoing.append_bytes (before.data (), before.size ());
      outgoing.sent (before.size ());
      if (queued_before)
        outgoing.append_bytes (before.data (), before.size ());
      packed_buffer first_buffer = own (frame);
      const unsigned char *storage = first_buffer.storage;
      // An offset of 1000 counts the adopted buffer's first 1000 bytes as already sent.
      outgoing.adopt (std::move (first_buffer), queued_before ? 0 : 1000);
      if (!queued_before)
        {
          // The head points into the adopted storage itself, which shows the buffer was taken over
          // rather than copied.
          EXPECT_EQ (outgoing.front (), storage + 1000);
          EXPECT_EQ (outgoing.front_size (), frame.size () - 1000);
        }
      outgoing.adopt (own (second), 0);
      outgoing.append_bytes (after.data (), after.size ());
      bytes_t out;
      // 300 KiB pieces cross the boundaries between copied and adopted buffers.
      send_in_pieces (outgoing, 300 * 1024, out);

      bytes_t expected = queued_before ? before : bytes_t ();
      expected.insert (expected.end (), frame.begin () + (queued_before ? 0 : 1000), frame.end ());
      expected.insert (expected.end (), second.begin (), second.end ());
      expected.insert (expected.end (), after.begin (), after.end ());
      EXPECT_EQ (out, expected);
      EXPECT_EQ (outgoing.pending (), 0u);
    }
}

}
