/*
 * Checks how a request that was never used answers test, wait, wait_any and wait_all.
 */
#include <gtest/gtest.h>

#include "Orvapi.h"

// Requests that no call has used yet; requests of a live exchange are
// tested with a manager and a job.

TEST (Orvapi_request_t, an_idle_request_is_refused_with_11_and_its_flag_left_alone)
{
  Orvapi_request_t request;
  int answered = 7;
  // test returns 11 and leaves its flag untouched.
  EXPECT_EQ (request.test (answered).id (), 11);
  EXPECT_EQ (answered, 7);
  EXPECT_EQ (request.wait ().id (), 11);
}

TEST (Orvapi_request_t, wait_any_checks_its_list_before_waiting)
{
  Orvapi_request_t first, second;
  Orvapi_request_t *requests[] = {&first, &second};
  int index = 5;
  // A count of 0 or below gives 12. A null list, or a null entry, gives 11, and index is never
  // written.
  EXPECT_EQ (Orvapi_request_t::wait_any (requests, 0, index).id (), 12);
  EXPECT_EQ (Orvapi_request_t::wait_any (requests, -1, index).id (), 12);
  EXPECT_EQ (Orvapi_request_t::wait_any (requests, 2, index).id (), 11);
  EXPECT_EQ (Orvapi_request_t::wait_any (nullptr, 2, index).id (), 11);
  Orvapi_request_t *with_null[] = {&first, nullptr};
  EXPECT_EQ (Orvapi_request_t::wait_any (with_null, 2, index).id (), 11);
  EXPECT_EQ (index, 5);
}

TEST (Orvapi_request_t, wait_all_reports_idle_requests_in_their_slots)
{
  Orvapi_request_t first, second;
  Orvapi_request_t *requests[] = {&first, nullptr, &second};
  Orvapi_error_t errors[3];
  // Each slot of errors gets 11, including the null entry's slot. A null errors array is accepted,
  // and a count of 0 gives 0.
  EXPECT_EQ (Orvapi_request_t::wait_all (requests, 3, errors).id (), 11);
  for (const Orvapi_error_t &error : errors)
    EXPECT_EQ (error.id (), 11);
  EXPECT_EQ (Orvapi_request_t::wait_all (requests, 3, nullptr).id (), 11);
  EXPECT_EQ (Orvapi_request_t::wait_all (requests, 0, nullptr).id (), 0);
  EXPECT_EQ (Orvapi_request_t::wait_all (nullptr, 0, errors).id (), 0);
}
