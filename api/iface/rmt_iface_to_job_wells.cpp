// The job interface: well data, well controls, IPR curves, maximal rates and
// thermal injection.

#include "api/iface/rmt_peer_interfaces.h"
#include "events/ipr_events.h"
#include "events/well_control_events.h"
#include "events/well_query_events.h"

using iface_t = rmt_iface_to_job_for_external_client_t;

// well_ids opens the input tuple of every well method in this file. wells_t is taken by value and
// placed in the tuple. The statuses come back as an rmt_out<int32_t>.
rmt_error_t iface_t::get_well_statuses (wells_t well_ids, rmt_out<int32_t> well_statues, handle_t handle)
{
  return request<rmt_event_get_well_statuses> (handle, std::tuple (well_ids), std::tuple (well_statues));
}

rmt_error_t iface_t::get_well_first_active_statuses (wells_t well_ids, rmt_out<int32_t> first_active_statues,
                                                     handle_t handle)
{
  // This has the same shape as get_well_statuses; only the event type, and so the answered
  // quantity, differs.
  return request<rmt_event_get_well_first_active_statuses> (handle, std::tuple (well_ids),
                                                            std::tuple (first_active_statues));
}

rmt_error_t iface_t::get_producer_targets (wells_t well_ids, rmt_out<int32_t> producer_targets, handle_t handle)
{
  // The targets for the listed wells come back as int32_t values.
  return request<rmt_event_get_producer_targets> (handle, std::tuple (well_ids), std::tuple (producer_targets));
}

rmt_error_t iface_t::get_producer_enabled_limits (wells_t well_ids, rmt_in<orvn_api_producer_limit_t> limits_to_ask,
                                                  rmt_out<bool> limits_enabled, handle_t handle)
{
  // The input tuple holds two values, the wells and the limits to ask about. The enabled flags
  // come back as an rmt_out<bool>.
  return request<rmt_event_get_producer_enabled_limits> (handle, std::tuple (well_ids, limits_to_ask),
                                                         std::tuple (limits_enabled));
}

rmt_error_t iface_t::get_producer_limit_values (wells_t well_ids, rmt_in<orvn_api_producer_limit_t> limits_to_ask,
                                                rmt_out<double> limit_values, handle_t handle)
{
  // This uses the same inputs as get_producer_enabled_limits, but the values come back as doubles.
  return request<rmt_event_get_producer_limit_values> (handle, std::tuple (well_ids, limits_to_ask),
                                                       std::tuple (limit_values));
}

rmt_error_t iface_t::get_injector_targets (wells_t well_ids, rmt_out<int32_t> injector_targets, handle_t handle)
{
  // This is the injector counterpart of get_producer_targets.
  return request<rmt_event_get_injector_targets> (handle, std::tuple (well_ids), std::tuple (injector_targets));
}

rmt_error_t iface_t::get_injector_phases (wells_t well_ids, rmt_out<int32_t> injector_phases, handle_t handle)
{
  // The injected phases come back as int32_t values, one output range for the listed wells.
  return request<rmt_event_get_injector_phases> (handle, std::tuple (well_ids), std::tuple (injector_phases));
}

rmt_error_t iface_t::get_injector_enabled_limits (wells_t well_ids, rmt_in<orvn_api_injector_limit_t> limits_to_ask,
                                                  rmt_out<bool> limits_enabled, handle_t handle)
{
  // This is the injector counterpart of get_producer_enabled_limits, using
  // orvn_api_injector_limit_t for the limits asked.
  return request<rmt_event_get_injector_enabled_limits> (handle, std::tuple (well_ids, limits_to_ask),
                                                         std::tuple (limits_enabled));
}

rmt_error_t iface_t::get_injector_limit_values (wells_t well_ids, rmt_in<orvn_api_injector_limit_t> limits_to_ask,
                                                rmt_out<double> limit_values, handle_t handle)
{
  // This is the injector counterpart of get_producer_limit_values.
  return request<rmt_event_get_injector_limit_values> (handle, std::tuple (well_ids, limits_to_ask),
                                                       std::tuple (limit_values));
}

rmt_error_t iface_t::get_well_efficiency_factors (wells_t well_ids, rmt_out<double> wefac_values, handle_t handle)
{
  // The efficiency factors come back as doubles; set_well_efficiency_factors below sends the same
  // quantity the other way.
  return request<rmt_event_get_well_efficiency_factors> (handle, std::tuple (well_ids), std::tuple (wefac_values));
}

rmt_error_t iface_t::get_well_params (wells_t well_ids, rmt_in<orvn_api_well_parameter_t> params_to_ask,
                                      rmt_out<double> param_values, handle_t handle)
{
  // The parameters are chosen by orvn_api_well_parameter_t, and their values fill param_values.
  return request<rmt_event_get_well_params> (handle, std::tuple (well_ids, params_to_ask),
                                             std::tuple (param_values));
}

rmt_error_t iface_t::get_well_params_by_mnemonics (wells_t well_ids, rmt_in<Orvapi_string> params_to_ask,
                                                   rmt_out<double> param_values, handle_t handle)
{
  // This is like get_well_params, but the parameters are named by strings rather than by enum
  // values.
  return request<rmt_event_get_well_params_by_mnemonics> (handle, std::tuple (well_ids, params_to_ask),
                                                          std::tuple (param_values));
}

rmt_error_t iface_t::get_component_well_params (wells_t well_ids,
                                                rmt_in<orvn_api_component_well_parameter_t> params_to_ask,
                                                rmt_in<int32_t> components, rmt_out<double> param_values,
                                                handle_t handle)
{
  // This is the only getter here with three inputs: the wells, the parameters and the component
  // indices travel together, and one output range receives the values.
  return request<rmt_event_get_component_well_params> (handle, std::tuple (well_ids, params_to_ask, components),
                                                       std::tuple (param_values));
}

rmt_error_t iface_t::get_well_pvt_regions (wells_t well_ids, rmt_out<int32_t> pvt_regions, handle_t handle)
{
  // The PVT region of each listed well comes back as an int32_t.
  return request<rmt_event_get_well_pvt_regions> (handle, std::tuple (well_ids), std::tuple (pvt_regions));
}

rmt_error_t iface_t::get_well_eos_regions (wells_t well_ids, rmt_out<int32_t> eos_regions, handle_t handle)
{
  // The EOS region of each listed well comes back as an int32_t.
  return request<rmt_event_get_well_eos_regions> (handle, std::tuple (well_ids), std::tuple (eos_regions));
}

rmt_error_t iface_t::set_new_well_statuses (wells_t well_ids, rmt_in<orvn_api_well_status_t> new_well_statuses,
                                            handle_t handle)
{
  // The setters below bind no outputs, so the empty second tuple leaves only the request's error
  // and its completion through handle.
  return request<rmt_event_set_new_well_statuses> (handle, std::tuple (well_ids, new_well_statuses), std::tuple ());
}

rmt_error_t iface_t::set_producer_targets (wells_t well_ids, rmt_in<orvn_api_producer_limit_t> new_targets,
                                           handle_t handle)
{
  // The new targets are sent per well as orvn_api_producer_limit_t values.
  return request<rmt_event_set_producer_targets> (handle, std::tuple (well_ids, new_targets), std::tuple ());
}

rmt_error_t iface_t::enable_producer_limits (wells_t well_ids, rmt_in<orvn_api_producer_limit_t> limits,
                                             rmt_in<double> limit_values, handle_t handle)
{
  // The limits and their values travel together in one event; nothing is answered back.
  return request<rmt_event_enable_producer_limits> (handle, std::tuple (well_ids, limits, limit_values),
                                                    std::tuple ());
}

rmt_error_t iface_t::disable_producer_limits (wells_t well_ids, rmt_in<orvn_api_producer_limit_t> limits,
                                              handle_t handle)
{
  // Only the limit kinds are sent; no values accompany a disable.
  return request<rmt_event_disable_producer_limits> (handle, std::tuple (well_ids, limits), std::tuple ());
}

rmt_error_t iface_t::disable_all_limits (wells_t well_ids, handle_t handle)
{
  // well_ids is the only input, with no limit list.
  return request<rmt_event_disable_all_limits> (handle, std::tuple (well_ids), std::tuple ());
}

rmt_error_t iface_t::set_injector_phases (wells_t well_ids, rmt_in<orvn_api_phase_t> phases, handle_t handle)
{
  // The phases are sent as an rmt_in of orvn_api_phase_t alongside the wells.
  return request<rmt_event_set_injector_phases> (handle, std::tuple (well_ids, phases), std::tuple ());
}

rmt_error_t iface_t::set_injector_targets (wells_t well_ids, rmt_in<orvn_api_injector_limit_t> new_targets,
                                           handle_t handle)
{
  // This is the injector counterpart of set_producer_targets.
  return request<rmt_event_set_injector_targets> (handle, std::tuple (well_ids, new_targets), std::tuple ());
}

rmt_error_t iface_t::enable_injector_limits (wells_t well_ids, rmt_in<orvn_api_injector_limit_t> limits,
                                             rmt_in<double> limit_values, handle_t handle)
{
  // This is the injector counterpart of enable_producer_limits.
  return request<rmt_event_enable_injector_limits> (handle, std::tuple (well_ids, limits, limit_values),
                                                    std::tuple ());
}

rmt_error_t iface_t::disable_injector_limits (wells_t well_ids, rmt_in<orvn_api_injector_limit_t> limits,
                                              handle_t handle)
{
  // This is the injector counterpart of disable_producer_limits.
  return request<rmt_event_disable_injector_limits> (handle, std::tuple (well_ids, limits), std::tuple ());
}

rmt_error_t iface_t::set_injected_gas_composition (wells_t well_ids, rmt_in<double> component_mole_fractions,
                                                   handle_t handle)
{
  // The mole fractions travel as an rmt_in<double> range with the wells.
  return request<rmt_event_set_injected_gas_composition> (handle, std::tuple (well_ids, component_mole_fractions),
                                                          std::tuple ());
}

rmt_error_t iface_t::set_well_efficiency_factors (wells_t well_ids, rmt_in<double> wefac_values, handle_t handle)
{
  // This sends the quantity that get_well_efficiency_factors reads.
  return request<rmt_event_set_well_efficiency_factors> (handle, std::tuple (well_ids, wefac_values), std::tuple ());
}

rmt_error_t iface_t::check_new_controls (handle_t handle)
{
  // This is an exchange with no inputs and no outputs: the event type alone is the request.
  return request<rmt_event_check_new_controls> (handle, std::tuple (), std::tuple ());
}

rmt_error_t iface_t::set_number_of_ipr_points (int32_t n_points, handle_t handle)
{
  // The point count is sent by value as the single input.
  return request<rmt_event_set_number_of_ipr_points> (handle, std::tuple (n_points), std::tuple ());
}

rmt_error_t iface_t::get_number_of_ipr_points (int32_t *n_points, handle_t handle)
{
  // This overload has no callback; the next one forwards one to request.
  return request<rmt_event_get_number_of_ipr_points> (handle, std::tuple (), std::tuple (n_points));
}

rmt_error_t iface_t::get_number_of_ipr_points (int32_t *n_points,
                                               rmt_event_get_number_of_ipr_points::answer_callback_t callback,
                                               handle_t handle)
{
  // This matches the overload above, plus the moved callback.
  return request<rmt_event_get_number_of_ipr_points> (handle, std::tuple (), std::tuple (n_points),
                                                      std::move (callback));
}

rmt_error_t iface_t::get_rate_bhp_ipr (wells_t well_ids, rmt_in<orvn_api_phase_t> phases, rmt_out<double> rates,
                                       rmt_out<double> bhps, handle_t handle)
{
  // Two output ranges, rates and bhps, are filled from one answer for the given wells and phases.
  return request<rmt_event_get_rate_bhp_ipr> (handle, std::tuple (well_ids, phases), std::tuple (rates, bhps));
}

rmt_error_t iface_t::get_specific_rate_bhp_ipr (wells_t well_ids, rmt_in<orvn_api_phase_t> phases,
                                                rmt_in<double> rates, rmt_out<double> bhps, handle_t handle)
{
  // This takes rates as input and answers only the matching bhps.
  return request<rmt_event_get_specific_rate_bhp_ipr> (handle, std::tuple (well_ids, phases, rates),
                                                       std::tuple (bhps));
}

rmt_error_t iface_t::get_max_rates (wells_t well_ids, rmt_in<orvn_api_phase_t> phases, rmt_out<double> rates,
                                    handle_t handle)
{
  // The maximal rates come back for each pairing of wells and phases that the job answers.
  return request<rmt_event_get_max_rates> (handle, std::tuple (well_ids, phases), std::tuple (rates));
}

rmt_error_t iface_t::get_sc_densities_of_max_rates (wells_t well_ids, rmt_in<orvn_api_phase_t> phases,
                                                    rmt_out<double> densities, handle_t handle)
{
  // This has the same inputs as get_max_rates, with densities as the output.
  return request<rmt_event_get_sc_densities_of_max_rates> (handle, std::tuple (well_ids, phases),
                                                           std::tuple (densities));
}

rmt_error_t iface_t::get_composition_of_max_rates (wells_t well_ids, rmt_in<orvn_api_phase_t> phases,
                                                   rmt_out<double> composition, handle_t handle)
{
  // This has the same inputs as get_max_rates, with composition as the output.
  return request<rmt_event_get_composition_of_max_rates> (handle, std::tuple (well_ids, phases),
                                                          std::tuple (composition));
}

rmt_error_t iface_t::set_inj_phases_for_ipr_shut_wells (wells_t well_ids, rmt_in<orvn_api_phase_t> inj_phases,
                                                        handle_t handle)
{
  // The injection phases are sent with the wells, and no outputs are bound.
  return request<rmt_event_set_inj_phases_for_ipr_shut_wells> (handle, std::tuple (well_ids, inj_phases),
                                                               std::tuple ());
}

rmt_error_t iface_t::get_injector_set_thermal_parameters (wells_t well_ids,
                                                          rmt_in<orvn_api_thermal_injection_parameter_t> parameters,
                                                          rmt_out<bool> params_set, handle_t handle)
{
  // The parameters asked about go as input, and an rmt_out<bool> receives whether each one is set.
  return request<rmt_event_get_injector_set_thermal_parameters> (handle, std::tuple (well_ids, parameters),
                                                                 std::tuple (params_set));
}

rmt_error_t iface_t::get_injector_thermal_parameter_values (
  wells_t well_ids, rmt_in<orvn_api_thermal_injection_parameter_t> parameters, rmt_out<double> values,
  handle_t handle)
{
  // This has the same inputs as the call above, but the values come back as doubles.
  return request<rmt_event_get_injector_thermal_parameter_values> (handle, std::tuple (well_ids, parameters),
                                                                   std::tuple (values));
}

rmt_error_t iface_t::set_injector_thermal_parameters (wells_t well_ids,
                                                      rmt_in<orvn_api_thermal_injection_parameter_t> parameters,
                                                      rmt_in<double> values, handle_t handle)
{
  // Wells, parameters and values travel in one event, and no output is bound.
  return request<rmt_event_set_injector_thermal_parameters> (handle, std::tuple (well_ids, parameters, values),
                                                             std::tuple ());
}
