/*
 * Checks that each of the sixteen listed static-data event classes follows the common event
 * pattern as a member of the GUI connection extension API group.
 */
#include <gtest/gtest.h>

#include "event_class_checks.h"
#include "events/gui_con_ext_api_group.h"
#include "events/static_data_events.h"

TEST (static_data_events, every_class_follows_the_event_pattern)
{
  // The group object is the group the classes are checked against; type_list carries the classes
  // only as template arguments, so it is built empty.
  event_test::check_group (rmt_gui_con_ext_api_group_t (), event_test::type_list<
    rmt_event_get_math_model_type,
    rmt_event_get_phase_presence,
    rmt_event_get_unit_system,
    rmt_event_get_number_of_pvt_regions,
    rmt_event_black_oil__get_sc_densities,
    rmt_event_compos__get_number_of_water_components,
    rmt_event_compos__get_water_component_names,
    rmt_event_compos__get_number_of_hydrocarbon_components,
    rmt_event_compos__get_hc_component_names,
    rmt_event_compos__get_number_of_eos_regions,
    rmt_event_isotherm_compos__get_eos_types,
    rmt_event_compos__get_component_properties,
    rmt_event_isotherm_compos__get_component_binary_interaction_coefficients,
    rmt_event_compos__is_miscible_option_enabled,
    rmt_event_compos__get_water_sc_densities,
    rmt_event_get_default_bhp_limits> {});
}
