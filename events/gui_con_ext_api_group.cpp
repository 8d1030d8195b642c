#include "events/gui_con_ext_api_group.h"

#include "events/job_control_events.h"
#include "events/local_queue_events.h"
#include "events/well_query_events.h"
#include "events/well_control_events.h"
#include "events/ipr_events.h"
#include "events/static_data_events.h"

rmt_event_p rmt_gui_con_ext_api_group_t::create (int32_t id) const
{
  switch (id)
    {
    case rmt_event_stop::event_id:
      return rmt_event_stop::create ();
    case rmt_event_run_to_date::event_id:
      return rmt_event_run_to_date::create ();
    case rmt_event_current_step::event_id:
      return rmt_event_current_step::create ();
    case rmt_event_total_steps::event_id:
      return rmt_event_total_steps::create ();
    case rmt_event_get_time_moment::event_id:
      return rmt_event_get_time_moment::create ();
    case rmt_event_state::event_id:
      return rmt_event_state::create ();
    case rmt_event_get_objects_count::event_id:
      return rmt_event_get_objects_count::create ();
    case rmt_event_get_objects_names::event_id:
      return rmt_event_get_objects_names::create ();
    case rmt_event_get_local_dispatcher_features::event_id:
      return rmt_event_get_local_dispatcher_features::create ();
    case rmt_event_get_main_window_actor_id::event_id:
      return rmt_event_get_main_window_actor_id::create ();
    case rmt_event_start_gui_window::event_id:
      return rmt_event_start_gui_window::create ();
    case rmt_event_get_local_dispathcer_logs::event_id:
      return rmt_event_get_local_dispathcer_logs::create ();
    case rmt_event_external_get_gui_document_process_id::event_id:
      return rmt_event_external_get_gui_document_process_id::create ();
    case rmt_event_get_well_statuses::event_id:
      return rmt_event_get_well_statuses::create ();
    case rmt_event_get_well_first_active_statuses::event_id:
      return rmt_event_get_well_first_active_statuses::create ();
    case rmt_event_get_producer_targets::event_id:
      return rmt_event_get_producer_targets::create ();
    case rmt_event_get_producer_enabled_limits::event_id:
      return rmt_event_get_producer_enabled_limits::create ();
    case rmt_event_get_producer_limit_values::event_id:
      return rmt_event_get_producer_limit_values::create ();
    case rmt_event_get_injector_targets::event_id:
      return rmt_event_get_injector_targets::create ();
    case rmt_event_get_injector_phases::event_id:
      return rmt_event_get_injector_phases::create ();
    case rmt_event_get_injector_enabled_limits::event_id:
      return rmt_event_get_injector_enabled_limits::create ();
    case rmt_event_get_injector_limit_values::event_id:
      return rmt_event_get_injector_limit_values::create ();
    case rmt_event_get_well_efficiency_factors::event_id:
      return rmt_event_get_well_efficiency_factors::create ();
    case rmt_event_get_well_params::event_id:
      return rmt_event_get_well_params::create ();
    case rmt_event_get_well_params_by_mnemonics::event_id:
      return rmt_event_get_well_params_by_mnemonics::create ();
    case rmt_event_get_component_well_params::event_id:
      return rmt_event_get_component_well_params::create ();
    case rmt_event_set_new_well_statuses::event_id:
      return rmt_event_set_new_well_statuses::create ();
    case rmt_event_set_producer_targets::event_id:
      return rmt_event_set_producer_targets::create ();
    case rmt_event_enable_producer_limits::event_id:
      return rmt_event_enable_producer_limits::create ();
    case rmt_event_disable_producer_limits::event_id:
      return rmt_event_disable_producer_limits::create ();
    case rmt_event_disable_all_limits::event_id:
      return rmt_event_disable_all_limits::create ();
    case rmt_event_set_injector_phases::event_id:
      return rmt_event_set_injector_phases::create ();
    case rmt_event_set_injector_targets::event_id:
      return rmt_event_set_injector_targets::create ();
    case rmt_event_enable_injector_limits::event_id:
      return rmt_event_enable_injector_limits::create ();
    case rmt_event_disable_injector_limits::event_id:
      return rmt_event_disable_injector_limits::create ();
    case rmt_event_set_injected_gas_composition::event_id:
      return rmt_event_set_injected_gas_composition::create ();
    case rmt_event_set_well_efficiency_factors::event_id:
      return rmt_event_set_well_efficiency_factors::create ();
    case rmt_event_check_new_controls::event_id:
      return rmt_event_check_new_controls::create ();
    case rmt_event_set_number_of_ipr_points::event_id:
      return rmt_event_set_number_of_ipr_points::create ();
    case rmt_event_get_number_of_ipr_points::event_id:
      return rmt_event_get_number_of_ipr_points::create ();
    case rmt_event_get_rate_bhp_ipr::event_id:
      return rmt_event_get_rate_bhp_ipr::create ();
    case rmt_event_get_specific_rate_bhp_ipr::event_id:
      return rmt_event_get_specific_rate_bhp_ipr::create ();
    case rmt_event_get_max_rates::event_id:
      return rmt_event_get_max_rates::create ();
    case rmt_event_get_sc_densities_of_max_rates::event_id:
      return rmt_event_get_sc_densities_of_max_rates::create ();
    case rmt_event_get_composition_of_max_rates::event_id:
      return rmt_event_get_composition_of_max_rates::create ();
    case rmt_event_set_inj_phases_for_ipr_shut_wells::event_id:
      return rmt_event_set_inj_phases_for_ipr_shut_wells::create ();
    case rmt_event_get_injector_set_thermal_parameters::event_id:
      return rmt_event_get_injector_set_thermal_parameters::create ();
    case rmt_event_get_injector_thermal_parameter_values::event_id:
      return rmt_event_get_injector_thermal_parameter_values::create ();
    case rmt_event_set_injector_thermal_parameters::event_id:
      return rmt_event_set_injector_thermal_parameters::create ();
    case rmt_event_get_well_pvt_regions::event_id:
      return rmt_event_get_well_pvt_regions::create ();
    case rmt_event_get_well_eos_regions::event_id:
      return rmt_event_get_well_eos_regions::create ();
    case rmt_event_get_math_model_type::event_id:
      return rmt_event_get_math_model_type::create ();
    case rmt_event_get_phase_presence::event_id:
      return rmt_event_get_phase_presence::create ();
    case rmt_event_get_unit_system::event_id:
      return rmt_event_get_unit_system::create ();
    case rmt_event_get_number_of_pvt_regions::event_id:
      return rmt_event_get_number_of_pvt_regions::create ();
    case rmt_event_black_oil__get_sc_densities::event_id:
      return rmt_event_black_oil__get_sc_densities::create ();
    case rmt_event_compos__get_number_of_water_components::event_id:
      return rmt_event_compos__get_number_of_water_components::create ();
    case rmt_event_compos__get_water_component_names::event_id:
      return rmt_event_compos__get_water_component_names::create ();
    case rmt_event_compos__get_number_of_hydrocarbon_components::event_id:
      return rmt_event_compos__get_number_of_hydrocarbon_components::create ();
    case rmt_event_compos__get_hc_component_names::event_id:
      return rmt_event_compos__get_hc_component_names::create ();
    case rmt_event_compos__get_number_of_eos_regions::event_id:
      return rmt_event_compos__get_number_of_eos_regions::create ();
    case rmt_event_isotherm_compos__get_eos_types::event_id:
      return rmt_event_isotherm_compos__get_eos_types::create ();
    case rmt_event_compos__get_component_properties::event_id:
      return rmt_event_compos__get_component_properties::create ();
    case rmt_event_isotherm_compos__get_component_binary_interaction_coefficients::event_id:
      return rmt_event_isotherm_compos__get_component_binary_interaction_coefficients::create ();
    case rmt_event_compos__is_miscible_option_enabled::event_id:
      return rmt_event_compos__is_miscible_option_enabled::create ();
    case rmt_event_compos__get_water_sc_densities::event_id:
      return rmt_event_compos__get_water_sc_densities::create ();
    case rmt_event_get_default_bhp_limits::event_id:
      return rmt_event_get_default_bhp_limits::create ();
    default:
      return nullptr;
    }
}

void register_gui_con_ext_api_event_group ()
{
  rmt_event_groups ().append (std::make_unique<rmt_gui_con_ext_api_group_t> ());
}
