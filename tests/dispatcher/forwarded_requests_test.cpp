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

// Every answer matches one open request: a number open at a connection is
// not let through again there (it may go elsewhere), and a sender at its
// bound gets nothing more through until an answer comes; nothing open is
// forgotten to make room.
TEST (rmt_forwarded_requests, admits_no_repeated_number_and_nothing_past_the_bound)
{
  using admission_t = rmt_forwarded_requests_t::admission_t;
  rmt_forwarded_requests_t open;
  EXPECT_EQ (open.admit (1, 10, 2), admission_t::admitted);
  open.add (1, 10, 2, 12);
  EXPECT_EQ (open.admit (1, 10, 2), admission_t::number_open);
  EXPECT_EQ (open.admit (1, 10, 3), admission_t::admitted);
  EXPECT_EQ (open.admit (4, 10, 2), admission_t::admitted);
  // A repeated add changes nothing: the first request stays open once.
  open.add (1, 10, 2, 13);
  EXPECT_EQ (open.size (), 1u);
  EXPECT_TRUE (open.take_answer (2, 1, 10));
  EXPECT_FALSE (open.take_answer (2, 1, 10));

  const int32_t bound = static_cast<int32_t> (rmt_forwarded_requests_t::max_open_per_sender);
  for (int32_t number = 0; number < bound; ++number)
    {
      ASSERT_EQ (open.admit (1, number, 2), admission_t::admitted) << number;
      open.add (1, number, 2, 12);
    }
  EXPECT_EQ (open.admit (1, bound, 2), admission_t::at_bound);
  EXPECT_EQ (open.admit (1, bound, 3), admission_t::at_bound);
  open.add (1, bound, 2, 12);
  EXPECT_EQ (open.size (), size_t (bound));
  EXPECT_EQ (open.admit (7, 0, 2), admission_t::admitted);
  // The oldest is still open; its answer makes room for one more.
  EXPECT_TRUE (open.take_answer (2, 1, 0));
  EXPECT_EQ (open.admit (1, bound, 2), admission_t::admitted);
  EXPECT_EQ (open.drop_connection (2).size (), size_t (bound - 1));
  EXPECT_EQ (open.admit (1, 0, 2), admission_t::admitted);
}

}
