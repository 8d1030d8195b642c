#include <gtest/gtest.h>

#include "event_class_checks.h"
#include "events/gui_con_ext_api_group.h"
#include "events/ipr_events.h"
#include "events/job_control_events.h"
#include "events/local_queue_events.h"
#include "events/static_data_events.h"
#include "events/well_control_events.h"
#include "events/well_query_events.h"

namespace
{

using group_classes = event_test::type_list<
  rmt_event_stop,
  rmt_event_run_to_date,
  rmt_event_current_step,
  rmt_event_total_steps,
  rmt_event_get_time_moment,
  rmt_event_state,
  rmt_event_get_objects_count,
  rmt_event_get_objects_names,
  rmt_event_get_local_dispatcher_features,
  rmt_event_get_main_window_actor_id,
  rmt_event_start_gui_window,
  rmt_event_get_local_dispathcer_logs,
  rmt_event_external_get_gui_document_process_id,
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
  rmt_event_get_component_well_params,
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
  rmt_event_check_new_controls,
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
  rmt_event_get_well_eos_regions,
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
  rmt_event_get_default_bhp_limits>;

// The ids of the group, as the protocol assigns them.
std::set<int> expected_ids ()
{
  std::set<int> ids = {2, 11, 14, 15, 16, 17, 20, 21, 70, 133, 156, 157, 170};
  for (int id = 74; id <= 127; id++)
    ids.insert (id);
  return ids;
}

}

TEST (gui_con_ext_api_group, creates_exactly_its_ids)
{
  EXPECT_EQ (event_test::created_ids (rmt_gui_con_ext_api_group_t ()), expected_ids ());
}

TEST (gui_con_ext_api_group, every_class_follows_the_event_pattern)
{
  event_test::check_group (rmt_gui_con_ext_api_group_t (), group_classes {});
}
