/*
 * Checks that each of the five listed local queue event classes follows the common event pattern
 * as a member of the GUI connection extension API group.
 */
#include <gtest/gtest.h>

#include "event_class_checks.h"
#include "events/gui_con_ext_api_group.h"
#include "events/local_queue_events.h"

TEST (local_queue_events, every_class_follows_the_event_pattern)
{
  event_test::check_group (rmt_gui_con_ext_api_group_t (), event_test::type_list<
    rmt_event_get_local_dispatcher_features,
    rmt_event_get_main_window_actor_id,
    rmt_event_start_gui_window,
    rmt_event_get_local_dispathcer_logs,
    rmt_event_external_get_gui_document_process_id> {});
}
