#include <gtest/gtest.h>

#include <utility>

#include "event_class_checks.h"
#include "event_test_support.h"
#include "events/gui_con_ext_api_group.h"
#include "events/well_control_events.h"
#include "support/event_class_lists.h"

TEST (well_control_events, every_class_follows_the_event_pattern)
{
  event_test::check_group (rmt_gui_con_ext_api_group_t (), event_classes::well_control {});
}

// A received request keeps the number its sender gave each entry that
// arrived as INVALID, so that a refusal can name it; its copies keep them
// too. The entries themselves read as INVALID, as before.
TEST (well_control_events, a_received_request_keeps_the_numbers_sent_of_unknown_entries)
{
  rmt_event_enable_producer_limits sent;
  sent.well_ids = {0};
  sent.limits = {ORVN_API_PRODUCER_LIMIT__BHP, orvn_api_producer_limit_t (40), orvn_api_producer_limit_t (-1)};
  sent.limit_values = {1, 2, 3};
  EXPECT_EQ (sent.numbers_sent (&rmt_event_enable_producer_limits::limits),
             (std::vector<int32_t> {ORVN_API_PRODUCER_LIMIT__BHP, 40, -1}));
  rmt_message_t message;
  ASSERT_TRUE (sent.write (message).ok ());
  rmt_message_t received = event_test::through_the_wire (message);

  rmt_event_enable_producer_limits read;
  ASSERT_TRUE (read.read (received).ok ());
  EXPECT_EQ (read.limits, (std::vector<orvn_api_producer_limit_t> {ORVN_API_PRODUCER_LIMIT__BHP,
                                                                  ORVN_API_PRODUCER_LIMIT__INVALID,
                                                                  ORVN_API_PRODUCER_LIMIT__INVALID}));
  rmt_event_p copy = read.clone ();
  const rmt_event_enable_producer_limits &copied = static_cast<const rmt_event_enable_producer_limits &> (*copy);
  for (const rmt_event_enable_producer_limits *event : {&std::as_const (read), &copied})
    EXPECT_EQ (event->numbers_sent (&rmt_event_enable_producer_limits::limits),
               (std::vector<int32_t> {ORVN_API_PRODUCER_LIMIT__BHP, 40, -1}));
}
