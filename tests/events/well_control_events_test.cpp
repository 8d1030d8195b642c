#include <gtest/gtest.h>

#include "event_class_checks.h"
#include "events/gui_con_ext_api_group.h"
#include "events/well_control_events.h"

TEST (well_control_events, every_class_follows_the_event_pattern)
{
  event_test::check_group (rmt_gui_con_ext_api_group_t (), event_test::type_list<
    rmt_event_set_new_well_statuses,
    rmt_event_set_producer_targets,
    rmt_event_enable_producer_limits,
    rmt_event_disable_producer_limits,
    rmt_event_disable_all_limits,
    rmt_event_set_injector_phases,
    rmt_event_set_injector_targets,
    rmt_event_enable_injector_limits,
    rmt_event_disable_injector_limits,
    rmt_event_set_injected_gas_composition,
    rmt_event_set_well_efficiency_factors,
    rmt_event_check_new_controls> {});
}
