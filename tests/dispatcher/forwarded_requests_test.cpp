#include <gtest/gtest.h>

#include "dispatcher/forwarded_requests.h"

namespace
{

TEST (rmt_forwarded_requests, answers_and_closing_connections_settle_requests)
{
  rmt_forwarded_requests_t open;
  open.add (1, 10, 2, 12);
  open.add (1, 11, 2, 12);
  open.add (3, 10, 2, 12);
  open.add (2, 5, 1, -4);

  // An answer must come from the asked connection back to the asker.
  EXPECT_FALSE (open.take_answer (3, 1, 10));
  EXPECT_TRUE (open.take_answer (2, 1, 10));
  EXPECT_FALSE (open.take_answer (2, 1, 10));

  auto orphans = open.drop_connection (2);
  ASSERT_EQ (orphans.size (), 2u);
  EXPECT_EQ (orphans[0].sender_connection, 1);
  EXPECT_EQ (orphans[0].request_number, 11);
  EXPECT_EQ (orphans[0].receiver, 12);
  EXPECT_EQ (orphans[1].sender_connection, 3);
  // What connection 2 asked is forgotten with it.
  EXPECT_EQ (open.size (), 0u);
}

TEST (rmt_forwarded_requests, each_sender_keeps_a_bounded_number)
{
  rmt_forwarded_requests_t open;
  const int32_t count = static_cast<int32_t> (rmt_forwarded_requests_t::max_open_per_sender) + 5;
  for (int32_t number = 0; number < count; ++number)
    open.add (1, number, 2, 12);
  open.add (7, 0, 2, 12);
  EXPECT_EQ (open.size (), rmt_forwarded_requests_t::max_open_per_sender + 1);
  // The oldest ones went first.
  EXPECT_FALSE (open.take_answer (2, 1, 4));
  EXPECT_TRUE (open.take_answer (2, 1, 5));
  EXPECT_TRUE (open.take_answer (2, 7, 0));
}

}
