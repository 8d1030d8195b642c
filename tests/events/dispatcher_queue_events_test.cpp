/*
 * Runs every shared event-class check over the dispatcher group's queue classes, taken from a
 * shared list.
 */
#include <gtest/gtest.h>

#include "event_class_checks.h"
#include "events/dispatcher_group.h"
#include "support/event_class_lists.h"

TEST (dispatcher_queue_events, every_class_follows_the_event_pattern)
{
  event_test::check_group (rmt_dispatcher_group_t (), event_classes::dispatcher_queue {});
}
