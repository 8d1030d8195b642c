/*
 * Helpers for transport tests. message_with_block builds a state event whose "payload" variable is
 * a string of block_size 'p' characters. expect_round_trip sends that message from one transport
 * and checks what the other side got: the peer, the request number and the payload length. The
 * receiver is joined before any assertion runs, so a failed ASSERT cannot return while the thread
 * still writes to the locals it shares.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

#include "protocol/transport/message_channel.h"

// Moves one message through two transports of a connected pair with
// channels, the receiver on its own thread (a large frame does not fit the
// socket buffers).
namespace transport_test
{

inline xml_message_t message_with_block (int32_t request_number, size_t block_size)
{
  xml_message_t message;
  EXPECT_TRUE (message.set_attribute (message.event_id_node (true), "event_id", "RMT_EVENT_STATE").ok ());
  EXPECT_TRUE (message.write_variable<std::string> ("payload", std::string (block_size, 'p')).ok ());
  // request_number is a member of the message, not one of its variables, so checking it on the
  // other side shows it travelled apart from the value block.
  message.request_number = request_number;
  return message;
}

inline void expect_round_trip (abstract_transport &from, abstract_transport &to, int32_t peer,
                               size_t block_size)
{
  xml_message_t received;
  int32_t received_peer = 0;
  rmt_error_t receive_result;
  std::thread receiver ([&] {
    rmt_message_channel_t channel (&to, nullptr, true);
    receive_result = channel.receive (received, received_peer);
  });
  rmt_message_channel_t channel (&from, nullptr, true);
  rmt_error_t send_result = channel.send (message_with_block (11, block_size), peer);
  // The join makes the thread's writes to received, received_peer and receive_result visible to
  // the checks below.
  receiver.join ();
  ASSERT_TRUE (send_result.ok ()) << send_result.description ();
  ASSERT_TRUE (receive_result.ok ()) << receive_result.description ();
  EXPECT_EQ (received_peer, peer);
  EXPECT_EQ (received.request_number, 11);
  ASSERT_TRUE (received.parse_xml ().ok ());
  std::string payload;
  ASSERT_TRUE (received.read_variable ("payload", payload).ok ());
  EXPECT_EQ (payload.size (), block_size);
}

}
