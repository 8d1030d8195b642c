/*
 * Checks that each of the thirteen listed well query event classes follows the common event
 * pattern as a member of the GUI connection extension API group.
 */
#include <gtest/gtest.h>

#include "event_class_checks.h"
#include "events/gui_con_ext_api_group.h"
#include "events/well_query_events.h"

TEST (well_query_events, every_class_follows_the_event_pattern)
{
  event_test::check_group (rmt_gui_con_ext_api_group_t (), event_test::type_list<
    rmt_event_get_well_statuses,
    rmt_event_get_well_first_active_statuses,
    rmt_event_get_producer_targets,
    rmt_event_get_producer_enabled_limits,
    rmt_event_get_producer_limit_values,
    rmt_event_get_injector_targets,
    rmt_event_get_injector_phases,
    rmt_event_get_injector_enabled_limits,
    rmt_event_get_injector_limit_values,
    rmt_event_get_well_efficiency_factors,
    rmt_event_get_well_params,
    rmt_event_get_well_params_by_mnemonics,
    rmt_event_get_component_well_params> {});
}
