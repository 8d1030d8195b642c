#include <gtest/gtest.h>

#include "probe_event.h"
#include "protocol/wire/event_ids.h"
#include "protocol/connection/rmt_event_separator.h"

TEST (rmt_external_client_event_separator, tells_answers_from_requests)
{
  struct case_t
  {
    int32_t id;
    bool incoming;
    bool is_answer;
  };
  // Plain classes: errors and notifications are answers both ways, every
  // incoming event is an answer, and outgoing the client's requests are not.
  const case_t plain[] = {
    {RMT_EVENT_ERROR, false, true},
    {RMT_EVENT_NOTIFICATION, false, true},
    {RMT_EVENT_STOP, true, true},
    {RMT_EVENT_STOP, false, false},
    {3, false, true},
    {10, false, true},
    {RMT_EVENT_RUN_TO_DATE, false, false},
    {RMT_EVENT_STATE, false, false},
    {RMT_EVENT_SET_JOB_ID, false, true},
    // The job list and the authentications: a failed send wakes the caller.
    {RMT_EVENT_GET_CALC_JOBS, false, false},
    {RMT_EVENT_GET_CALC_JOBS, true, true},
    {62, false, true},
    {RMT_EVENT_AUTHENTICATE, false, false},
    {RMT_EVENT_AUTHENTICATE_BY_CRYPTED_PASSWORD, false, false},
    {65, false, true},
    {RMT_EVENT_GET_OBJECTS_COUNT, false, false},
    {RMT_EVENT_GET_OBJECTS_NAMES, false, false},
    {22, false, true},
    {35, false, true},
    {RMT_EVENT_GET_QUEUES, false, false},
    {37, false, true},
    {47, false, true},
    {RMT_EVENT_GET_DEFAULT_QUEUE, false, false},
    {RMT_EVENT_CHECK_API_VERSION, false, false},
    {RMT_EVENT_CHECK_API_VERSION, true, true},
    {50, false, true},
    {RMT_EVENT_START_JOB_GET_STDOUTERR, false, false},
    {52, false, true},
    {73, false, true},
    {74, false, false},
    {84, false, false},
    // The parameters by mnemonic and the densities and composition of
    // maximal rates too: a request too large to send wakes its caller.
    {85, false, false},
    {86, false, false},
    {103, false, false},
    {104, false, false},
    {105, false, false},
    {106, false, false},
    {127, false, false},
    {128, false, true},
    {170, false, true},
  };
  rmt_external_client_event_separator_t separator;
  for (const case_t &c : plain)
    {
      SCOPED_TRACE (testing::Message () << "id " << c.id << (c.incoming ? " incoming" : " outgoing"));
      EXPECT_EQ (separator.is_for_answer_handler (c.incoming, probe_event (c.id)), c.is_answer);
    }
}

TEST (rmt_external_client_event_separator, flag_classes_answer_with_their_own_flag)
{
  rmt_external_client_event_separator_t separator;
  // Whatever the id (an error id, a request id) and the direction.
  for (int32_t id : {0, 2, 85, 131})
    for (bool incoming : {false, true})
      for (bool is_answer : {false, true})
        {
          probe_flag_event event (id);
          event.is_answer = is_answer;
          EXPECT_EQ (separator.is_for_answer_handler (incoming, event), is_answer) << id;
        }
}
