/*
 * Runs the shared event pattern checks over the thirteen IPR, thermal-injection and well-region
 * classes, passing the gui_con_ext_api group they are checked against. A new class in this area is
 * checked only once it is listed here.
 */
#include <gtest/gtest.h>

#include "event_class_checks.h"
#include "events/gui_con_ext_api_group.h"
#include "events/ipr_events.h"

TEST (ipr_events, every_class_follows_the_event_pattern)
{
  event_test::check_group (rmt_gui_con_ext_api_group_t (), event_test::type_list<
    rmt_event_set_number_of_ipr_points,
    rmt_event_get_number_of_ipr_points,
    rmt_event_get_rate_bhp_ipr,
    rmt_event_get_specific_rate_bhp_ipr,
    rmt_event_get_max_rates,
    rmt_event_get_sc_densities_of_max_rates,
    rmt_event_get_composition_of_max_rates,
    rmt_event_set_inj_phases_for_ipr_shut_wells,
    rmt_event_get_injector_set_thermal_parameters,
    rmt_event_get_injector_thermal_parameter_values,
    rmt_event_set_injector_thermal_parameters,
    rmt_event_get_well_pvt_regions,
    rmt_event_get_well_eos_regions> {});
}
