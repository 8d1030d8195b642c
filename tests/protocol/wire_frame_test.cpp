#include <gtest/gtest.h>

#include <string>

#include "foundation/packed_buffer.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/wire/typed_values.h"
#include "protocol/wire/wire_frame.h"
#include "protocol/wire/xml_message.h"

namespace
{

// The same variables written three ways: as the outline an event writes,
// into a document, and as the text a receiver holds before parsing.
xml_message_t written_message ()
{
  xml_message_t message;
  message.set_event_id (2);
  EXPECT_TRUE (message.write_variable<int32_t> ("value", 77).ok ());
  EXPECT_TRUE (message.write_variable ("list", std::vector<double> {1, 2, 3}).ok ());
  return message;
}

xml_message_t document_message ()
{
  xml_message_t message = written_message ();
  (void) message.event_id_node (true); // builds the document
  EXPECT_TRUE (message.document);
  return message;
}

xml_message_t received_message ()
{
  packed_buffer packed;
  EXPECT_TRUE (written_message ().pack (packed).ok ());
  packed.position = 0;
  xml_message_t message;
  EXPECT_TRUE (message.unpack (packed).ok ());
  EXPECT_FALSE (message.xml_text.empty ());
  return message;
}

uint64_t appended_body_length (const xml_message_t &message)
{
  packed_buffer frame;
  EXPECT_TRUE (append_frame (frame, message, 1).ok ());
  return frame.size - frame_header_size;
}

// A received message whose frame body is exactly `length` bytes long:
// its text as it came, and a value block that fills the rest.
xml_message_t message_of_body_length (uint64_t length)
{
  xml_message_t message;
  message.xml_text = "<message/>";
  const uint64_t without_block = frame_body_length (message);
  message.value_block.resize (length - without_block);
  EXPECT_EQ (frame_body_length (message), length);
  return message;
}

}

TEST (wire_frame, the_body_length_is_counted_as_it_is_packed)
{
  for (const xml_message_t &message : {written_message (), document_message (), received_message ()})
    EXPECT_EQ (frame_body_length (message), appended_body_length (message));
}

// No frame longer than a frame may be is written, by any sender: refused
// before anything is packed, with both lengths named.
TEST (wire_frame, a_frame_longer_than_the_limit_is_refused_before_it_is_packed)
{
  const uint64_t limit = uint64_t (default_max_frame_body_length);
  {
    const xml_message_t at_limit = message_of_body_length (limit);
    EXPECT_TRUE (check_frame_length (at_limit).ok ());
  }
  const xml_message_t over = message_of_body_length (limit + 1);
  const rmt_error_t refused = check_frame_length (over);
  EXPECT_EQ (refused.code, RMT_ERROR_INVALID_SIZE);
  EXPECT_STREQ (refused.description (), "a frame of 67108865 bytes, more than the 67108864 a frame may carry");

  packed_buffer frames;
  ASSERT_TRUE (append_frame (frames, written_message (), 1).ok ());
  const uint64_t before = frames.size;
  EXPECT_EQ (append_frame (frames, over, 1).code, RMT_ERROR_INVALID_SIZE);
  EXPECT_EQ (frames.size, before);
  EXPECT_LT (frames.capacity, limit);
}
