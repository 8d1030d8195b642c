/*
 * Checks which events rmt_serving_event_separator routes to the answer handler. For plain events,
 * every outgoing event counts as an answer. Among incoming plain events, only errors and
 * notifications are answers. Flag events follow their own is_answer flag, whatever the id or
 * direction.
 */
#include <gtest/gtest.h>

#include "probe_event.h"
#include "protocol/wire/event_ids.h"
#include "protocol/connection/rmt_serving_event_separator.h"

TEST (rmt_serving_event_separator, plain_incoming_events_are_requests_and_outgoing_ones_answers)
{
  struct case_t
  {
    int32_t id;
    bool incoming;
    bool is_answer;
  };
  const case_t cases[] = {
    {RMT_EVENT_ERROR, true, true},
    {RMT_EVENT_ERROR, false, true},
    {RMT_EVENT_NOTIFICATION, true, true},
    {RMT_EVENT_NOTIFICATION, false, true},
    {RMT_EVENT_STOP, true, false},
    {RMT_EVENT_STOP, false, true},
    {RMT_EVENT_GET_CALC_JOBS, true, false},
    {RMT_EVENT_GET_CALC_JOBS, false, true},
    {RMT_EVENT_GET_DEFAULT_BHP_LIMITS, true, false},
    {RMT_EVENT_GET_DEFAULT_BHP_LIMITS, false, true},
    {3, true, false},
    {3, false, true},
  };
  rmt_serving_event_separator_t separator;
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (testing::Message () << "id " << c.id << (c.incoming ? " incoming" : " outgoing"));
      // For example, an incoming RMT_EVENT_STOP is a request, while the same id going out is an
      // answer.
      EXPECT_EQ (separator.is_for_answer_handler (c.incoming, probe_event (c.id)), c.is_answer);
    }
}

TEST (rmt_serving_event_separator, flag_classes_answer_with_their_own_flag)
{
  rmt_serving_event_separator_t separator;
  for (int32_t id : {0, 1, 2, 85, 131})
    for (bool incoming : {false, true})
      for (bool is_answer : {false, true})
        {
          probe_flag_event event (id);
          event.is_answer = is_answer;
          EXPECT_EQ (separator.is_for_answer_handler (incoming, event), is_answer) << id;
        }
}
