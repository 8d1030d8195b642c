#pragma once

#include <gtest/gtest.h>

#include "foundation/packed_buffer.h"
#include "protocol/wire/xml_message.h"

// Message-level helpers shared by the wire encoding tests.
namespace test_messages
{

// A received copy of a sent message: packed, unpacked and parsed.
inline xml_message_t transmitted (const xml_message_t &sent)
{
  packed_buffer frame;
  EXPECT_TRUE (sent.pack (frame).ok ());
  frame.position = 0;
  xml_message_t received;
  EXPECT_TRUE (received.unpack (frame).ok ());
  EXPECT_TRUE (received.parse_xml ().ok ());
  return received;
}

}
