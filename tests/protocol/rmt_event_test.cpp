/*
 * Tests the event basics: role bit sets, a registry that builds events by id by asking its groups
 * in the order they were appended, and an event's write and read through a message. A local group
 * builds an api-version event stamped with a mark, so a test can tell which of two groups claiming
 * one id answered. Registering the base group twice must still build each of its ids with that id,
 * and a read fails on an empty message, a foreign event id or a missing variable.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "protocol/events/base_events.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_event_group.h"
#include "protocol/events/rmt_message.h"

namespace
{

// A group that creates the api-version event under whatever id it is
// given, to tell which of two groups answered.
class marking_group_t : public rmt_event_group_t
{
public:
  marking_group_t (int32_t id_, int32_t mark_) : id (id_), mark (mark_) {}

  // Any other id gives null, which lets the registry go on to the next group.
  rmt_event_p create (int32_t asked) const override
  {
    if (asked != id)
      return nullptr;
    auto event = std::make_unique<rmt_event_api_version> ();
    // The mark travels in request_number, the only field the tests read back.
    event->request_number = mark;
    return event;
  }

private:
  int32_t id;
  int32_t mark;
};

}

TEST (role_bits, bit_numbers_outside_the_set_are_refused)
{
  // Bits 0 and 19 are accepted, while 20 and -1 throw below.
  EXPECT_EQ (rmt_role_bits ({0, 19}), (1u << 0) | (1u << 19));
  EXPECT_EQ (rmt_role_bits ({}), 0u);
  EXPECT_THROW (rmt_role_bits ({20}), std::out_of_range);
  EXPECT_THROW (rmt_role_bits ({-1}), std::out_of_range);
  EXPECT_TRUE (rmt_has_role_bit (rmt_role_bits ({10, 12}), 12));
  EXPECT_FALSE (rmt_has_role_bit (rmt_role_bits ({10, 12}), 11));
}

TEST (rmt_event_group_registry, asks_groups_in_registration_order)
{
  rmt_event_group_registry_t registry;
  EXPECT_EQ (registry.create (5), nullptr);
  registry.append (std::make_unique<marking_group_t> (5, 1));
  registry.append (std::make_unique<marking_group_t> (5, 2));
  registry.append (std::make_unique<marking_group_t> (6, 3));
  EXPECT_EQ (registry.size (), 3u);
  // Both of the first two groups claim id 5; the one appended first answers, with mark 1.
  EXPECT_EQ (registry.create (5)->request_number, 1);
  EXPECT_EQ (registry.create (6)->request_number, 3);
  EXPECT_EQ (registry.create (7), nullptr);
}

TEST (rmt_event_group_registry, registering_twice_keeps_every_id_on_its_first_group)
{
  register_base_event_group ();
  register_base_event_group ();
  for (int32_t id : {0, 1, 12, 13, 18, 49, 131})
    {
      rmt_event_p event = create_event_by_id (id);
      ASSERT_NE (event, nullptr) << id;
      EXPECT_EQ (event->id, id);
    }
  // Ids 3, 190 and -1 are claimed by no base group.
  EXPECT_EQ (create_event_by_id (3), nullptr);
  EXPECT_EQ (create_event_by_id (190), nullptr);
  EXPECT_EQ (create_event_by_id (-1), nullptr);
}

TEST (rmt_event_t, base_operations)
{
  rmt_event_set_job_id event;
  rmt_event_set_job_id later;
  EXPECT_FALSE (event.keeps_listening ());
  EXPECT_EQ (event.merge_answer (later).code, RMT_ERROR_SHOULD_NOT_BE_CALLED);
  EXPECT_TRUE (event.apply_answer ().ok ());
}

TEST (rmt_event_t, writes_its_name_and_header_numbers)
{
  rmt_event_set_job_id event;
  event.request_number = 7;
  event.peer_actor_id = 12;
  event.cur_job_id = 3;
  rmt_message_t message;
  ASSERT_TRUE (event.write (message).ok ());
  EXPECT_EQ (message.request_number, 7);
  EXPECT_EQ (message.peer_actor_id, 12);
  EXPECT_EQ (message.event_name (), "RMT_EVENT_SET_JOB_ID");
  // The id written under the name reads back as 18.
  EXPECT_EQ (message.get_event_id (nullptr), 18u);

  rmt_event_set_job_id read;
  ASSERT_TRUE (read.read (message).ok ());
  EXPECT_EQ (read.request_number, 7);
  EXPECT_EQ (read.peer_actor_id, 12);
  EXPECT_EQ (read.cur_job_id, 3);
}

TEST (rmt_event_t, a_message_without_a_known_event_reads_as_another_id)
{
  rmt_message_t empty;
  rmt_event_set_job_id event;
  EXPECT_EQ (event.read (empty).code, RMT_ERROR_INVALID_ID);

  rmt_message_t unnamed;
  unnamed.set_event_id (3);
  EXPECT_EQ (event.read (unnamed).code, RMT_ERROR_INVALID_ID);
  // After the failed read, request_number holds -1.
  EXPECT_EQ (event.request_number, -1);
}

TEST (rmt_event_t, a_missing_variable_stops_the_read)
{
  rmt_message_t message;
  message.set_event_id (RMT_EVENT_SET_JOB_ID);
  rmt_event_set_job_id event;
  // The message names the right event but carries none of its variables.
  EXPECT_EQ (event.read (message).code, RMT_ERROR_NULL_NODE);
}
