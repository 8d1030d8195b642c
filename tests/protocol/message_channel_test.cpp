/*
 * Checks a channel that frames packed messages over a transport and reads them back, driven by a
 * scripted transport whose steps decide how many bytes each call moves, when it reports no
 * progress and when it fails. A frame is a 20-byte header of five 32-bit words (first marker,
 * peer, request number, length, second marker), then the packed body, then a 4-byte trailer. The
 * length word counts the body and trailer but not the header. Table-driven cases cover receive and
 * send outcomes, byte counts and closing. Other tests cover read-ahead, sending without waiting
 * plus `finish_send`, the size limit, and a reused receiving message's value buffer.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "protocol/transport/message_channel.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/scripted_transport.h"
#include "protocol/test_bytes.h"
#include "protocol/wire/typed_values.h"

using namespace test_bytes;
using step_t = scripted_transport::step_t;

namespace
{

// A step that moves nothing, so the channel sees a wait without progress. These are the steps its
// retry limit and stop flag act on.
const step_t wait_step {transport_nothing_moved, 0};

// Builds a small message with an event id and one int variable (77). The request number goes in
// the frame header, not in the packed body. `EXPECT_TRUE` records a failure here without leaving
// the helper, so the message is still returned.
xml_message_t sample_message (int32_t request_number)
{
  xml_message_t message;
  EXPECT_TRUE (message.set_attribute (message.event_id_node (true), "event_id", "RMT_EVENT_STOP").ok ());
  EXPECT_TRUE (message.write_variable<int32_t> ("value", 77).ok ());
  message.request_number = request_number;
  return message;
}

// The bytes `pack` produces for a message, used as the body a frame should carry or as a way to
// compare two messages.
bytes_t packed (const xml_message_t &message)
{
  packed_buffer out;
  EXPECT_TRUE (message.pack (out).ok ());
  return valid_bytes (out);
}

// Five header words in wire order: first, peer, request, length, second, giving 20 bytes. The
// markers are taken unsigned and written through the int32 encoder.
bytes_t header_bytes (uint32_t first, int32_t peer, int32_t request, int32_t length, uint32_t second)
{
  bytes_t header = int32_bytes (static_cast<int32_t> (first));
  for (int32_t word : {peer, request, length, static_cast<int32_t> (second)})
    header = concat (header, int32_bytes (word));
  return header;
}

// A frame around the packed message, with its parts open to change.
struct frame_parts_t
{
  // The defaults give the exact frame `channel.send (sample_message (5), -3)` writes, so the send
  // tests can compare against `bytes ()`.
  uint32_t first = frame_first_magic;
  int32_t peer = -3;
  int32_t request = 5;
  // -2: the true length of body, trailer and extra bytes.
  int64_t length = -2;
  uint32_t second = frame_second_magic;
  // Request number 5 in the body's message matches the header's `request` of 5.
  bytes_t body = packed (sample_message (5));
  uint32_t trailer = frame_trailer;
  // Bytes after the trailer, counted in the length when it is left at -2. This lets a test put
  // data past the trailer that the frame still claims.
  bytes_t extra;

  // Any other length is written as given, truncated to int32. This lets cases set negative,
  // oversized or too-short lengths. For example, a body of B bytes with five extra bytes gives a
  // length word of B + 4 + 5.
  bytes_t bytes () const
  {
    bytes_t tail = concat (int32_bytes (static_cast<int32_t> (trailer)), extra);
    bytes_t whole_body = concat (body, tail);
    int32_t l = length == -2 ? static_cast<int32_t> (whole_body.size ()) : static_cast<int32_t> (length);
    return concat (header_bytes (first, peer, request, l, second), whole_body);
  }
};

// Takes a plain function pointer, so only captureless lambdas can be passed. Each change starts
// from the default frame.
frame_parts_t with (void (*change) (frame_parts_t &))
{
  frame_parts_t parts;
  change (parts);
  return parts;
}

// `count` steps with status 0 that each let one transport call move at most `size` bytes.
std::deque<step_t> chunks (int32_t size, int count)
{
  return std::deque<step_t> (static_cast<size_t> (count), step_t {0, size});
}

// Joins two scripts, `a` taken by value so the operands stay unchanged.
std::deque<step_t> operator+ (std::deque<step_t> a, const std::deque<step_t> &b)
{
  a.insert (a.end (), b.begin (), b.end ());
  return a;
}

std::deque<step_t> waits (int count)
{
  return std::deque<step_t> (static_cast<size_t> (count), wait_step);
}

// A peer that takes (or gives) one byte after every `between` waits
// without progress, `bytes` times: slow, never stopped.
std::deque<step_t> byte_after_waits (int between, int bytes)
{
  std::deque<step_t> script;
  // With between = 4 and bytes = 2 the script is four waits, one byte, four waits, one byte.
  // Progress comes just before a fifth wait in a row could be reached.
  for (int n = 0; n < bytes; ++n)
    script = script + waits (between) + chunks (1, 1);
  return script;
}

}

// A sent frame must match the hand-built bytes exactly, and receiving those bytes must give back
// the peer, the request number and an identical packed body.
TEST (message_channel, frame_header_carries_numbers_and_round_trips)
{
  scripted_transport transport;
  rmt_message_channel_t channel (&transport, nullptr, true);
  xml_message_t message = sample_message (5);
  ASSERT_TRUE (channel.send (message, -3).ok ());

  bytes_t body = packed (message);
  // The length word is body size plus 4: it covers the trailer and not the 20-byte header.
  bytes_t expected = concat (concat ({0x66, 0x66, 0xDA, 0xBE, 0xFD, 0xFF, 0xFF, 0xFF, 0x05, 0, 0, 0},
                                     int32_bytes (static_cast<int32_t> (body.size () + 4))),
                             {0x76, 0x98, 0xED, 0xAB});
  expected = concat (concat (expected, body), {0x37, 0x13, 0xCD, 0xAB});
  EXPECT_EQ (transport.sent_bytes, expected);
  // Header, body and trailer in one write.
  EXPECT_EQ (transport.send_calls, (std::vector<int32_t> {static_cast<int32_t> (20 + body.size () + 4)}));

  scripted_transport reader;
  reader.incoming = transport.sent_bytes;
  rmt_message_channel_t receiving (&reader, nullptr, true);
  xml_message_t received;
  int32_t peer = 0;
  // The peer comes back through the out-parameter from the header's peer word.
  ASSERT_TRUE (receiving.receive (received, peer).ok ());
  EXPECT_EQ (peer, -3);
  EXPECT_EQ (received.request_number, 5);
  EXPECT_EQ (packed (received), body);
  // Without read-ahead the first transport call asks for exactly the 20-byte header.
  EXPECT_EQ (reader.receive_calls.front (), 20);
  EXPECT_EQ (reader.close_calls, 0);
}

// A message carrying leftover text, request number 9 and a parsed document must come out holding
// only the received frame's content.
TEST (message_channel, receive_resets_the_message)
{
  scripted_transport transport;
  transport.incoming = frame_parts_t ().bytes ();
  rmt_message_channel_t channel (&transport, nullptr, true);
  xml_message_t message = sample_message (9);
  message.xml_text = "left over";
  int32_t peer = 0;
  ASSERT_TRUE (channel.receive (message, peer).ok ());
  // The received XML is left unparsed; other tests call `parse_xml` before reading variables.
  EXPECT_EQ (message.document, nullptr);
  EXPECT_NE (message.xml_text.find ("RMT_EVENT_STOP"), std::string::npos);
  EXPECT_EQ (message.request_number, 5);
}

namespace
{

// One receive scenario: the stream to serve, the per-call script, the channel's settings and what
// the call must leave behind.
struct receive_case_t
{
  const char *name;
  bytes_t stream;
  std::deque<step_t> script;
  // Passed as the channel's third constructor argument. When true, a fifth wait in a row ends the
  // receive with a timeout.
  bool limit_retries;
  // Sets the stop flag before the call. It is seen only at a wait, as the two stop cases show.
  bool stop_set;
  // Assigned to the channel's `max_body_length` before receiving.
  int32_t max_body;
  int expected_code;
  // -1: everything in the stream.
  int64_t expected_consumed;
  // The numbers from the header after the call.
  int32_t expected_request;
  // The test presets the peer to 0, so -1 here means the channel itself wrote -1 because no
  // acceptable header arrived. Cases that fail after a good header keep 5 and -3.
  int32_t expected_peer;
};

const int32_t default_max = default_max_frame_body_length;
// Size of the default frame. Cases subtract from it to say how many bytes a failing receive took.
const size_t whole_frame = frame_parts_t ().bytes ().size ();

// Cases where the header is refused expect exactly 20 bytes consumed: the channel stops before any
// body byte. An empty script lets each transport call move everything it asks for.
std::vector<receive_case_t> receive_cases ()
{
  bytes_t frame = frame_parts_t ().bytes ();
  // The value the default frame's length word holds: body plus trailer. The lowered-limit cases
  // put the limit one below and exactly at it.
  int32_t body_length = static_cast<int32_t> (frame.size ()) - 20;
  // `no_room_for_trailer` claims body + 2, so the read ends 2 bytes short of the real frame and
  // the 4-byte trailer cannot fit. `fifth_wait_in_a_row_gives_up_with_limit` shows the count of
  // waits restarts after the 5 bytes. With the limit off, 12 waits in a row still succeed.
  return {
    {"whole_frame_at_once", frame, {}, true, false, default_max, 0, -1, 5, -3},
    {"header_in_pieces_body_byte_by_byte", frame, chunks (7, 2) + chunks (6, 1) + chunks (1, body_length), true,
     false, default_max, 0, -1, 5, -3},
    {"extra_bytes_after_trailer_ignored", with ([] (frame_parts_t &f) { f.extra = {1, 2, 3, 4, 5}; }).bytes (), {},
     true, false, default_max, 0, -1, 5, -3},
    {"wrong_first_magic", with ([] (frame_parts_t &f) { f.first = 0xBEDA6667u; }).bytes (), {}, true, false,
     default_max, RMT_ERROR_MESSAGE_CORRUPTED, 20, -1, -1},
    {"wrong_second_magic", with ([] (frame_parts_t &f) { f.second = 0; }).bytes (), {}, true, false, default_max,
     RMT_ERROR_MESSAGE_CORRUPTED, 20, -1, -1},
    {"negative_length_before_any_body_byte", with ([] (frame_parts_t &f) { f.length = -1; }).bytes (), {}, true,
     false, default_max, RMT_ERROR_MESSAGE_CORRUPTED, 20, -1, -1},
    {"length_above_limit_before_any_body_byte",
     with ([] (frame_parts_t &f) { f.length = int64_t (default_max_frame_body_length) + 1; }).bytes (), {}, true,
     false, default_max, RMT_ERROR_MESSAGE_CORRUPTED, 20, -1, -1},
    {"largest_int32_length", with ([] (frame_parts_t &f) { f.length = INT32_MAX; }).bytes (), {}, true, false,
     default_max, RMT_ERROR_MESSAGE_CORRUPTED, 20, -1, -1},
    {"length_above_a_lowered_limit", frame, {}, true, false, body_length - 1, RMT_ERROR_MESSAGE_CORRUPTED, 20, -1,
     -1},
    {"length_at_a_lowered_limit", frame, {}, true, false, body_length, 0, -1, 5, -3},
    {"length_below_smallest_body", with ([] (frame_parts_t &f) { f.length = min_frame_body_length - 1; }).bytes (),
     {}, true, false, default_max, RMT_ERROR_MESSAGE_CORRUPTED, 20, -1, -1},
    {"trailer_zero", with ([] (frame_parts_t &f) { f.trailer = 0; }).bytes (), {}, true, false, default_max,
     RMT_ERROR_MESSAGE_CORRUPTED, -1, 5, -3},
    {"no_room_for_trailer",
     with ([] (frame_parts_t &f) { f.length = static_cast<int64_t> (f.body.size ()) + 2; }).bytes (), {}, true,
     false, default_max, RMT_ERROR_MESSAGE_CORRUPTED, int64_t (whole_frame) - 2, 5, -3},
    {"empty_xml_text", with ([] (frame_parts_t &f) { f.body = concat (int32_bytes (0), bytes_t (10, 0)); }).bytes (),
     {}, true, false, default_max, RMT_ERROR_CANNOT_UNPACK_HEADER, -1, 5, -3},
    {"value_block_longer_than_body",
     with ([] (frame_parts_t &f) { f.body = concat (string_form ("<m/>"), int32_bytes (1000)); }).bytes (), {},
     true, false, default_max, RMT_ERROR_CANNOT_UNPACK_DATA, -1, 5, -3},
    {"stream_ends_inside_header", bytes_t (frame.begin (), frame.begin () + 10), {}, true, false, default_max,
     RMT_ERROR_CONNECTION_LOST, 10, -1, -1},
    {"stream_ends_inside_body", bytes_t (frame.begin (), frame.end () - 3), {}, true, false, default_max,
     RMT_ERROR_CONNECTION_LOST, int64_t (whole_frame) - 3, 5, -3},
    {"four_waits_then_data", frame, waits (4), true, false, default_max, 0, -1, 5, -3},
    {"fifth_wait_in_a_row_gives_up_with_limit", frame, waits (2) + chunks (5, 1) + waits (5), true, false,
     default_max, RMT_ERROR_TIMEOUT, 5, -1, -1},
    {"bytes_after_four_waits_each_go_on_with_limit", frame, byte_after_waits (4, int (whole_frame)), true, false,
     default_max, 0, -1, 5, -3},
    {"waits_without_limit_go_on", frame, waits (12) + chunks (20, 1) + waits (12), false, false, default_max, 0, -1,
     5, -3},
    {"stop_flag_ends_a_wait", frame, chunks (20, 1) + waits (1), false, true, default_max, RMT_ERROR_EXIT_INTERRUPT,
     20, 5, -3},
    {"stop_flag_unseen_while_bytes_flow", frame, {}, false, true, default_max, 0, -1, 5, -3},
    {"transport_failure_passed_on", frame, chunks (20, 1) + std::deque<step_t> {{RMT_ERROR_RECEIVE_ERROR, 0}}, true,
     false, default_max, RMT_ERROR_RECEIVE_ERROR, 20, 5, -3},
  };
}

// Empty fixture so `TEST_P` can run each `receive_case_t` as its own named test.
class message_channel_receive : public testing::TestWithParam<receive_case_t>
{
};

}

TEST_P (message_channel_receive, frame)
{
  const receive_case_t &c = GetParam ();
  scripted_transport transport;
  transport.incoming = c.stream;
  transport.receive_script = c.script;
  // The flag lives on the stack for the whole call; the channel keeps only its address.
  rmt_stop_flag_t stop {static_cast<uint8_t> (c.stop_set ? 1 : 0)};
  rmt_message_channel_t channel (&transport, &stop, c.limit_retries);
  channel.max_body_length = c.max_body;

  xml_message_t message;
  int32_t peer = 0;
  rmt_error_t result = channel.receive (message, peer);
  EXPECT_EQ (result.code, c.expected_code);
  // A negative expectation stands for the whole stream, including any bytes after the trailer.
  size_t consumed = c.expected_consumed < 0 ? c.stream.size () : static_cast<size_t> (c.expected_consumed);
  EXPECT_EQ (transport.read_at, consumed);
  EXPECT_EQ (message.request_number, c.expected_request);
  EXPECT_EQ (peer, c.expected_peer);
  // Exactly one close on every failure and none on success, whatever stage the failure came from.
  EXPECT_EQ (transport.close_calls, c.expected_code == 0 ? 0 : 1);
  if (c.expected_code == RMT_ERROR_RECEIVE_ERROR)
    {
      EXPECT_STREQ (result.text, "scripted failure");
    }
}

// Each case's name becomes the test name, so names must stay unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P (cases, message_channel_receive, testing::ValuesIn (receive_cases ()),
                          [] (const testing::TestParamInfo<receive_case_t> &info) { return info.param.name; });

namespace
{

// One send scenario for `sample_message (5)` to peer -3. The expected bytes are the first
// `expected_sent` bytes of the default frame.
struct send_case_t
{
  const char *name;
  std::deque<step_t> script;
  bool stop_set;
  int expected_code;
  // -1: the whole frame.
  int64_t expected_sent;
};

// The timeout cases show that a send gives up on the fifth wait in a row even though these
// channels are built with retry limiting off. Any progress starts the count again, so four waits
// between chunks go on.
std::vector<send_case_t> send_cases ()
{
  // 7 + 7 + 6 moves the 20-byte header; after that the body and trailer go 3 bytes per call.
  return {
    {"partial_transfers", chunks (7, 2) + chunks (6, 1) + chunks (3, 200), false, 0, -1},
    {"four_waits_in_a_frame", waits (2) + chunks (20, 1) + waits (2), false, 0, -1},
    {"fifth_wait_in_a_row_gives_up", waits (3) + chunks (20, 1) + waits (5), false, RMT_ERROR_TIMEOUT, 20},
    {"fifth_wait_in_header", chunks (3, 1) + waits (5), false, RMT_ERROR_TIMEOUT, 3},
    {"bytes_after_four_waits_each_go_on", byte_after_waits (4, int (whole_frame)), false, 0, -1},
    {"waits_start_again_after_progress", chunks (20, 1) + waits (4) + chunks (5, 1) + waits (4) + chunks (5, 1)
                                           + waits (4),
     false, 0, -1},
    {"stop_flag_ends_a_wait", chunks (20, 1) + waits (1), true, RMT_ERROR_EXIT_INTERRUPT, 20},
    {"stop_flag_unseen_while_bytes_flow", {}, true, 0, -1},
    {"transport_failure_passed_on", chunks (20, 1) + std::deque<step_t> {{RMT_ERROR_SEND_ERROR, 0}}, false,
     RMT_ERROR_SEND_ERROR, 20},
  };
}

class message_channel_send : public testing::TestWithParam<send_case_t>
{
};

}

TEST_P (message_channel_send, frame)
{
  const send_case_t &c = GetParam ();
  scripted_transport transport;
  transport.send_script = c.script;
  rmt_stop_flag_t stop {static_cast<uint8_t> (c.stop_set ? 1 : 0)};
  // The third argument is false here, yet the timeout cases still fail on a fifth wait. For
  // sending it does not lift the wait limit the way it does for receiving.
  rmt_message_channel_t channel (&transport, &stop, false);

  rmt_error_t result = channel.send (sample_message (5), -3);
  EXPECT_EQ (result.code, c.expected_code);
  bytes_t frame = frame_parts_t ().bytes ();
  size_t sent = c.expected_sent < 0 ? frame.size () : static_cast<size_t> (c.expected_sent);
  // Whatever was written before a failure stays written; the check covers only the leading bytes.
  EXPECT_EQ (transport.sent_bytes, bytes_t (frame.begin (), frame.begin () + static_cast<long> (sent)));
  EXPECT_EQ (transport.close_calls, c.expected_code == 0 ? 0 : 1);
  if (c.expected_code == RMT_ERROR_SEND_ERROR)
    {
      EXPECT_STREQ (result.text, "scripted failure");
    }
}

INSTANTIATE_TEST_SUITE_P (cases, message_channel_send, testing::ValuesIn (send_cases ()),
                          [] (const testing::TestParamInfo<send_case_t> &info) { return info.param.name; });

// A frame longer than a frame may be is refused before a byte of it is
// written: the transport stays open and the next frame goes out whole.
TEST (message_channel, a_frame_over_the_limit_is_refused_and_the_stream_goes_on)
{
  scripted_transport transport;
  rmt_message_channel_t channel (&transport, nullptr, false);
  xml_message_t over;
  over.xml_text = "<message/>";
  over.value_block.resize (uint64_t (default_max_frame_body_length));
  EXPECT_EQ (channel.send (over, 1).code, RMT_ERROR_INVALID_SIZE);
  bool finished = false;
  // Even refused, the call reports `finished` as true, so a caller will not wait on `finish_send`
  // for it.
  EXPECT_EQ (channel.send_without_waiting (over, 1, finished).code, RMT_ERROR_INVALID_SIZE);
  EXPECT_TRUE (finished);
  // Refusing a batch because one frame is too large must also write nothing.
  const rmt_message_channel_t::outgoing_frame_t both[] = {{&over, 1}, {&over, 2}};
  EXPECT_EQ (channel.send_frames_without_waiting (both, 2, finished).code, RMT_ERROR_INVALID_SIZE);
  EXPECT_EQ (transport.close_calls, 0);
  EXPECT_TRUE (transport.sent_bytes.empty ());
  EXPECT_TRUE (channel.is_connected ());

  // Nothing was left half-written, so the next frame goes out byte-for-byte as the default frame.
  ASSERT_TRUE (channel.send (sample_message (5), -3).ok ());
  EXPECT_EQ (transport.sent_bytes, frame_parts_t ().bytes ());
}

// A receive failure closes the shared transport, so a second channel on it reports itself
// disconnected. Both then return `RMT_ERROR_NOT_READY` without touching the transport.
TEST (message_channel, failure_closes_for_both_channels_of_a_transport)
{
  scripted_transport transport;
  transport.incoming = with ([] (frame_parts_t &f) { f.trailer = 0; }).bytes ();
  rmt_message_channel_t receiving (&transport, nullptr, false);
  rmt_message_channel_t sending (&transport, nullptr, false);
  xml_message_t message;
  int32_t peer = 0;
  EXPECT_EQ (receiving.receive (message, peer).code, RMT_ERROR_MESSAGE_CORRUPTED);
  EXPECT_FALSE (sending.is_connected ());

  EXPECT_EQ (sending.send (sample_message (1), 0).code, RMT_ERROR_NOT_READY);
  EXPECT_EQ (receiving.receive (message, peer).code, RMT_ERROR_NOT_READY);
  EXPECT_TRUE (transport.send_calls.empty ());
  // Both receive calls came from the first receive (header, then body); the refused calls made
  // none.
  EXPECT_EQ (transport.receive_calls.size (), 2u);
}

TEST (message_channel, consecutive_frames_on_one_stream)
{
  scripted_transport transport;
  rmt_message_channel_t channel (&transport, nullptr, false);
  for (int32_t request : {1, 2, 3})
    ASSERT_TRUE (channel.send (sample_message (request), request * 10).ok ());

  scripted_transport reader;
  reader.incoming = transport.sent_bytes;
  // 13-byte pieces never line up with the 20-byte headers or frame ends. Each receive must take
  // exactly one frame and leave the next one's bytes in the stream.
  reader.receive_script = chunks (13, 1000);
  rmt_message_channel_t receiving (&reader, nullptr, false);
  for (int32_t request : {1, 2, 3})
    {
      xml_message_t message;
      int32_t peer = 0;
      ASSERT_TRUE (receiving.receive (message, peer).ok ());
      EXPECT_EQ (message.request_number, request);
      EXPECT_EQ (peer, request * 10);
    }
}

namespace
{

// Three frames, numbered 1 to 3 and addressed to 10, 20 and 30, on one
// stream.
bytes_t three_frames ()
{
  scripted_transport transport;
  rmt_message_channel_t channel (&transport, nullptr, false);
  for (int32_t request : {1, 2, 3})
    EXPECT_TRUE (channel.send (sample_message (request), request * 10).ok ());
  return transport.sent_bytes;
}

// The `ASSERT_TRUE` leaves only this helper on failure; the calling test carries on past it.
void expect_three_frames (rmt_message_channel_t &receiving)
{
  for (int32_t request : {1, 2, 3})
    {
      xml_message_t message;
      int32_t peer = 0;
      ASSERT_TRUE (receiving.receive (message, peer).ok ());
      EXPECT_EQ (message.request_number, request);
      EXPECT_EQ (peer, request * 10);
    }
}

}

// With read-ahead, one large transport call can fetch bytes of later frames. The later receives
// must then be served from the channel's own buffer.
TEST (message_channel, read_ahead_takes_several_frames_in_one_call)
{
  scripted_transport reader;
  reader.incoming = three_frames ();
  rmt_message_channel_t receiving (&reader, nullptr, false);
  // 4096 is more than the three frames together, since one call consumes the whole stream.
  receiving.set_read_ahead (4096);
  expect_three_frames (receiving);
  // One call fetched the whole stream; nothing was asked of it afterwards.
  EXPECT_EQ (reader.receive_calls, (std::vector<int32_t> {4096}));
  EXPECT_EQ (reader.read_at, reader.incoming.size ());
}

TEST (message_channel, read_ahead_works_through_pieces_and_waits)
{
  scripted_transport reader;
  reader.incoming = three_frames ();
  // Five 7-byte pieces and three waits come before the 64-byte read-ahead requests are served in
  // 13-byte pieces. Frames are still put back together in order across those pieces.
  reader.receive_script = chunks (7, 5) + waits (3) + chunks (13, 1000);
  rmt_message_channel_t receiving (&reader, nullptr, false);
  receiving.set_read_ahead (64);
  expect_three_frames (receiving);
  xml_message_t none;
  int32_t peer = 0;
  // The stream is used up: the next receive finds it ended.
  EXPECT_EQ (receiving.receive (none, peer).code, RMT_ERROR_CONNECTION_LOST);
}

TEST (message_channel, read_ahead_reads_a_body_longer_than_itself_directly)
{
  xml_message_t large;
  EXPECT_TRUE (large.set_attribute (large.event_id_node (true), "event_id", "RMT_EVENT_STOP").ok ());
  EXPECT_TRUE (large.write_variable<std::string> ("payload", std::string (5000, 'p')).ok ());
  large.request_number = 8;
  scripted_transport transport;
  rmt_message_channel_t sending (&transport, nullptr, false);
  ASSERT_TRUE (sending.send (large, 4).ok ());

  scripted_transport reader;
  reader.incoming = transport.sent_bytes;
  rmt_message_channel_t receiving (&reader, nullptr, false);
  // The 256-byte read-ahead is smaller than the 5000-character payload's frame.
  receiving.set_read_ahead (256);
  xml_message_t message;
  int32_t peer = 0;
  ASSERT_TRUE (receiving.receive (message, peer).ok ());
  EXPECT_EQ (packed (message), packed (large));
  // Two transport calls: the 256-byte read-ahead, then one call for everything left of that frame.
  ASSERT_EQ (reader.receive_calls.size (), 2u);
  EXPECT_EQ (reader.receive_calls[0], 256);
  // The rest of the body in one call straight into the message's buffer.
  EXPECT_EQ (reader.receive_calls[1], static_cast<int32_t> (transport.sent_bytes.size () - 256));
}

// `send_without_waiting` goes through the transport's `send_now`. With no script that call takes
// the whole frame, so the frame finishes at once and `send` is not used.
TEST (message_channel, send_without_waiting_writes_the_whole_frame_in_one_call)
{
  scripted_transport transport;
  rmt_message_channel_t channel (&transport, nullptr, false);
  bool finished = false;
  ASSERT_TRUE (channel.send_without_waiting (sample_message (5), -3, finished).ok ());
  EXPECT_TRUE (finished);
  EXPECT_FALSE (channel.has_unfinished_frame ());
  EXPECT_EQ (transport.sent_bytes, frame_parts_t ().bytes ());
  EXPECT_EQ (transport.send_now_calls, (std::vector<int32_t> {static_cast<int32_t> (frame_parts_t ().bytes ().size ())}));
  EXPECT_TRUE (transport.send_calls.empty ());
}

TEST (message_channel, send_without_waiting_leaves_the_rest_for_finish_send)
{
  scripted_transport transport;
  // `send_now` takes 9 bytes and then reports no progress, which ends the call with the frame only
  // partly written.
  transport.send_now_script = chunks (9, 1) + waits (1);
  // `finish_send` uses the transport's waiting `send`, so the two leading waits are tolerated.
  transport.send_script = waits (2) + chunks (30, 1);
  rmt_message_channel_t channel (&transport, nullptr, false);
  // Set to true first so the test shows the call itself writes false.
  bool finished = true;
  ASSERT_TRUE (channel.send_without_waiting (sample_message (5), -3, finished).ok ());
  EXPECT_FALSE (finished);
  EXPECT_TRUE (channel.has_unfinished_frame ());
  EXPECT_EQ (transport.sent_bytes.size (), 9u);
  EXPECT_TRUE (transport.send_calls.empty ());

  // The rest goes with waits, as a send's would.
  ASSERT_TRUE (channel.finish_send ().ok ());
  EXPECT_FALSE (channel.has_unfinished_frame ());
  EXPECT_EQ (transport.sent_bytes, frame_parts_t ().bytes ());
  EXPECT_EQ (transport.close_calls, 0);

  // The next frame starts afresh.
  ASSERT_TRUE (channel.send (sample_message (5), -3).ok ());
  EXPECT_EQ (transport.sent_bytes, concat (frame_parts_t ().bytes (), frame_parts_t ().bytes ()));
}

// A transport error mid-frame returns the error, drops the unfinished frame and closes the
// transport. A frame left unfinished that `finish_send` cannot complete within five waits ends the
// same way with a timeout.
TEST (message_channel, send_without_waiting_failures_close_the_transport)
{
  scripted_transport failing;
  failing.send_now_script = chunks (4, 1) + std::deque<step_t> {{RMT_ERROR_SEND_ERROR, 0}};
  rmt_message_channel_t channel (&failing, nullptr, false);
  bool finished = false;
  EXPECT_EQ (channel.send_without_waiting (sample_message (5), -3, finished).code, RMT_ERROR_SEND_ERROR);
  EXPECT_TRUE (finished);
  EXPECT_FALSE (channel.has_unfinished_frame ());
  EXPECT_EQ (failing.close_calls, 1);

  // The rest of a frame that then cannot be finished.
  scripted_transport stalled;
  stalled.send_now_script = waits (1);
  stalled.send_script = waits (5);
  rmt_message_channel_t second (&stalled, nullptr, false);
  // A wait on the very first `send_now` is not an error; the whole frame is left for
  // `finish_send`.
  ASSERT_TRUE (second.send_without_waiting (sample_message (5), -3, finished).ok ());
  EXPECT_FALSE (finished);
  EXPECT_EQ (second.finish_send ().code, RMT_ERROR_TIMEOUT);
  EXPECT_FALSE (second.has_unfinished_frame ());
  EXPECT_EQ (stalled.close_calls, 1);
}

namespace
{

// The frames of the messages, one after the other, as a channel sends them.
bytes_t frames_of (const std::vector<const xml_message_t *> &messages)
{
  scripted_transport transport;
  rmt_message_channel_t sending (&transport, nullptr, false);
  for (const xml_message_t *message : messages)
    EXPECT_TRUE (sending.send (*message, 1).ok ());
  return transport.sent_bytes;
}

}

TEST (message_channel, a_short_frame_after_a_long_one_shows_nothing_of_the_long_one)
{
  // A long message, then a short one whose header names variables where
  // the long one had its values: a count of 1000 doubles with no doubles
  // after it, and an int far beyond its own four bytes.
  xml_message_t long_message;
  EXPECT_TRUE (long_message.set_attribute (long_message.event_id_node (true), "event_id", "RMT_EVENT_STATE").ok ());
  EXPECT_TRUE (long_message.write_variable ("values", std::vector<double> (1000, 1.5)).ok ());
  xml_message_t short_message;
  EXPECT_TRUE (short_message.set_attribute (short_message.event_id_node (true), "event_id", "RMT_EVENT_STATE").ok ());
  // The short message declares `values` at offset 0 and `late` at offset 4000 without writing
  // those values. Only a single int32 1000 follows, which reads as the count of doubles.
  for (const auto &[name, type, offset] : {std::tuple ("values", "std::vector<double>", "0"),
                                           std::tuple ("late", "int", "4000")})
    {
      xml_element_t element = short_message.variable_node (name, true);
      EXPECT_TRUE (short_message.set_attribute (element, "type_name", type).ok ());
      EXPECT_TRUE (short_message.set_attribute (element, "data_offset", offset).ok ());
    }
  short_message.value_block.append_int32 (1000);

  scripted_transport reader;
  reader.incoming = frames_of ({&long_message, &short_message});
  rmt_message_channel_t receiving (&reader, nullptr, false);

  // One message for both, as a receiver that keeps its buffers reads them.
  xml_message_t message;
  int32_t peer = 0;
  ASSERT_TRUE (receiving.receive (message, peer).ok ());
  ASSERT_TRUE (message.parse_xml ().ok ());
  std::vector<double> values;
  ASSERT_TRUE (message.read_variable ("values", values).ok ());
  EXPECT_EQ (values, std::vector<double> (1000, 1.5));
  const uint64_t long_capacity = message.value_block.capacity;

  ASSERT_TRUE (receiving.receive (message, peer).ok ());
  ASSERT_TRUE (message.parse_xml ().ok ());
  EXPECT_EQ (message.value_block.capacity, long_capacity); // kept, not made anew
  EXPECT_EQ (message.value_block.size, 4u);
  values.assign (3, 7.0);
  // Reads are bounded by the block's size of 4, not its kept capacity. Asking for 1000 doubles, or
  // for an int at offset 4000, fails and leaves the outputs unchanged.
  EXPECT_EQ (message.read_variable ("values", values).code, RMT_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ (values, std::vector<double> (3, 7.0));
  int32_t late = -5;
  EXPECT_EQ (message.read_variable ("late", late).code, RMT_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ (late, -5);
}

// The kept receive capacity is the cap on value-buffer capacity carried over to the next receive.
// A larger buffer is given up, and the next message gets one at or under the cap.
TEST (message_channel, a_value_block_above_the_kept_capacity_is_freed_with_its_message)
{
  xml_message_t large;
  EXPECT_TRUE (large.set_attribute (large.event_id_node (true), "event_id", "RMT_EVENT_STATE").ok ());
  // One double more than fits in `kept_receive_capacity`, so the value block is larger than it.
  const size_t doubles = rmt_message_channel_t::kept_receive_capacity / sizeof (double) + 1;
  EXPECT_TRUE (large.write_variable ("values", std::vector<double> (doubles, 2.5)).ok ());
  const xml_message_t small = sample_message (3);
  scripted_transport reader;
  reader.incoming = frames_of ({&large, &small});
  rmt_message_channel_t receiving (&reader, nullptr, false);
  xml_message_t message;
  int32_t peer = 0;
  ASSERT_TRUE (receiving.receive (message, peer).ok ());
  EXPECT_GT (message.value_block.capacity, rmt_message_channel_t::kept_receive_capacity);
  ASSERT_TRUE (receiving.receive (message, peer).ok ());
  EXPECT_LE (message.value_block.capacity, rmt_message_channel_t::kept_receive_capacity);
  ASSERT_TRUE (message.parse_xml ().ok ());
  int32_t value = 0;
  ASSERT_TRUE (message.read_variable ("value", value).ok ());
  EXPECT_EQ (value, 77);
}
