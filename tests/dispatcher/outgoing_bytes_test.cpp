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
      size_t count = std::min<uint64_t> (piece, outgoing.pending ());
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
      ASSERT_TRUE (outgoing.append_frame (message, -4, added).ok ());
      EXPECT_EQ (added, expected_frame.size);
      outgoing.append_bytes (second.data (), second.size ());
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

}
