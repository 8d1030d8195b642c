// The job interface: job control and the model's static data.

#include "api/iface/rmt_peer_interfaces.h"
#include "protocol/wire/actor_type.h"

using iface_t = rmt_iface_to_job_for_external_client_t;

// The peer is the actor id that rmt_actor_id_of_job derives from job_id, so each interface object
// addresses exactly one job.
iface_t::rmt_iface_to_job_for_external_client_t (rmt_request_sender_t *client_, int32_t job_id)
  : rmt_peer_link_t (client_, rmt_actor_id_of_job (job_id))
{
}

rmt_error_t iface_t::check_api_version (Orvapi_version_t min_api_version, Orvapi_version_t cur_api_version,
                                        int32_t *result, handle_t handle)
{
  // Every method below follows this shape: the first tuple holds the values the event carries to
  // the job, and the second holds the pointers filled from the answer. Both are tied to handle.
  // Here the job's verdict on the two versions lands in *result.
  return request<rmt_event_check_api_version> (handle, std::tuple (min_api_version, cur_api_version),
                                               std::tuple (result));
}

rmt_error_t iface_t::current_step (int32_t *current_step, handle_t handle)
{
  // The input tuple is empty because the question carries nothing; only *current_step is bound to
  // the answer.
  return request<rmt_event_current_step> (handle, std::tuple (), std::tuple (current_step));
}

rmt_error_t iface_t::total_steps (int32_t *total_steps, handle_t handle)
{
  // This has the same shape as current_step. *total_steps is written only if the answer is
  // applied.
  return request<rmt_event_total_steps> (handle, std::tuple (), std::tuple (total_steps));
}

rmt_error_t iface_t::get_time_moment (orvn_api_time_moment_request_type_t request_type, orvn_api_time_moment_p *tm,
                                      handle_t handle)
{
  // request_type travels by value in the tuple, and tm is where the answered moment is stored.
  return request<rmt_event_get_time_moment> (handle, std::tuple (request_type), std::tuple (tm));
}

rmt_error_t iface_t::run_to_date (const orvn_api_time_moment_p &date, handle_t handle)
{
  // std::tie carries a reference to date instead of a copy held in the tuple. No output is bound,
  // so the only result is the request's error or its completion through handle.
  return request<rmt_event_run_to_date> (handle, std::tie (date), std::tuple ());
}

rmt_error_t iface_t::stop (rmt_event_stop::answer_callback_t callback, handle_t handle)
{
  // A stop asked of a job launched through this client is kept until the
  // job registers, not refused: it has no fields to copy or bind.
  auto event = std::make_unique<rmt_event_stop> ();
  // The answer callback is attached to the hand-built event itself, not passed to request.
  event->set_answer_callback (std::move (callback));
  // This is the only method in this file that bypasses request and sends an event it builds by
  // hand, through send_request_once_started with the job's actor id.
  return client->send_request_once_started (peer_actor_id, std::move (event), handle);
}

rmt_error_t iface_t::get_objects_count (orvn_api_object_type_t object_type, int32_t *objects_count,
                                        rmt_event_get_objects_count::answer_callback_t callback, handle_t handle)
{
  // The callback overloads pass the callback to request as a fourth argument, moved from the
  // by-value parameter. objects_count stays bound as an output alongside it.
  return request<rmt_event_get_objects_count> (handle, std::tuple (object_type), std::tuple (objects_count),
                                               std::move (callback));
}

rmt_error_t iface_t::get_objects_names (orvn_api_object_type_t object_type, rmt_out<Orvapi_string> object_names,
                                        rmt_event_get_objects_names::answer_callback_t callback, handle_t handle)
{
  // For the same object_type, the output is an rmt_out of names rather than a single count.
  return request<rmt_event_get_objects_names> (handle, std::tuple (object_type), std::tuple (object_names),
                                               std::move (callback));
}

rmt_error_t iface_t::get_math_model_type (int32_t *math_model_type, handle_t handle)
{
  // The model type comes back as a plain int32_t.
  return request<rmt_event_get_math_model_type> (handle, std::tuple (), std::tuple (math_model_type));
}

rmt_error_t iface_t::get_phase_presence (orvn_api_phase_t phase, int32_t *presence, handle_t handle)
{
  // phase is the single input, and the answer is written to *presence as an int32_t.
  return request<rmt_event_get_phase_presence> (handle, std::tuple (phase), std::tuple (presence));
}

rmt_error_t iface_t::get_unit_system (int32_t *unit_system, handle_t handle)
{
  // The unit system comes back as an int32_t.
  return request<rmt_event_get_unit_system> (handle, std::tuple (), std::tuple (unit_system));
}

rmt_error_t iface_t::get_number_of_pvt_regions (int32_t *n_pvt_reg, handle_t handle)
{
  // This overload has no callback. The overload below differs only by forwarding one to request.
  return request<rmt_event_get_number_of_pvt_regions> (handle, std::tuple (), std::tuple (n_pvt_reg));
}

rmt_error_t iface_t::get_number_of_pvt_regions (int32_t *n_pvt_reg,
                                                rmt_event_get_number_of_pvt_regions::answer_callback_t callback,
                                                handle_t handle)
{
  // This matches the overload above, plus the moved callback.
  return request<rmt_event_get_number_of_pvt_regions> (handle, std::tuple (), std::tuple (n_pvt_reg),
                                                       std::move (callback));
}

rmt_error_t iface_t::black_oil__get_sc_densities (rmt_out<double> sc_densities, handle_t handle)
{
  // The output is an rmt_out<double>, a range of several values rather than a single pointer.
  return request<rmt_event_black_oil__get_sc_densities> (handle, std::tuple (), std::tuple (sc_densities));
}

rmt_error_t iface_t::compos__get_number_of_water_components (
  int32_t *n_wat_comps, rmt_event_compos__get_number_of_water_components::answer_callback_t callback,
  handle_t handle)
{
  // The water-component count comes back with a callback; n_wat_comps is still bound.
  return request<rmt_event_compos__get_number_of_water_components> (handle, std::tuple (), std::tuple (n_wat_comps),
                                                                    std::move (callback));
}

rmt_error_t iface_t::compos__get_water_component_names (
  rmt_out<Orvapi_string> wat_component_names,
  rmt_event_compos__get_water_component_names::answer_callback_t callback, handle_t handle)
{
  // The names go to an rmt_out of strings, and the callback is forwarded as well.
  return request<rmt_event_compos__get_water_component_names> (handle, std::tuple (),
                                                               std::tuple (wat_component_names), std::move (callback));
}

rmt_error_t iface_t::compos__get_number_of_hydrocarbon_components (
  int32_t *n_hc_comps, rmt_event_compos__get_number_of_hydrocarbon_components::answer_callback_t callback,
  handle_t handle)
{
  // This is the hydrocarbon counterpart of the water-component count.
  return request<rmt_event_compos__get_number_of_hydrocarbon_components> (handle, std::tuple (),
                                                                          std::tuple (n_hc_comps), std::move (callback));
}

rmt_error_t iface_t::compos__get_hc_component_names (
  rmt_out<Orvapi_string> hc_component_names, rmt_event_compos__get_hc_component_names::answer_callback_t callback,
  handle_t handle)
{
  // This is the hydrocarbon counterpart of the water-component names.
  return request<rmt_event_compos__get_hc_component_names> (handle, std::tuple (), std::tuple (hc_component_names),
                                                            std::move (callback));
}

rmt_error_t iface_t::compos__get_number_of_eos_regions (int32_t *n_eos_regs, handle_t handle)
{
  // This overload has no callback; the next one adds it.
  return request<rmt_event_compos__get_number_of_eos_regions> (handle, std::tuple (), std::tuple (n_eos_regs));
}

rmt_error_t iface_t::compos__get_number_of_eos_regions (
  int32_t *n_eos_regs, rmt_event_compos__get_number_of_eos_regions::answer_callback_t callback, handle_t handle)
{
  // This is identical to the overload above apart from the forwarded callback.
  return request<rmt_event_compos__get_number_of_eos_regions> (handle, std::tuple (), std::tuple (n_eos_regs),
                                                               std::move (callback));
}

rmt_error_t iface_t::isotherm_compos__get_eos_types (rmt_out<int32_t> eos_types, handle_t handle)
{
  // The types come back as an rmt_out<int32_t> range.
  return request<rmt_event_isotherm_compos__get_eos_types> (handle, std::tuple (), std::tuple (eos_types));
}

rmt_error_t iface_t::compos__get_component_properties (rmt_in<orvn_api_component_property_t> properties,
                                                       rmt_out<double> values, handle_t handle)
{
  // properties is an rmt_in range sent with the event, and values receives the answer for them.
  return request<rmt_event_compos__get_component_properties> (handle, std::tuple (properties), std::tuple (values));
}

rmt_error_t iface_t::isotherm_compos__get_component_binary_interaction_coefficients (rmt_out<double> bics,
                                                                                     handle_t handle)
{
  // There are no inputs; the coefficients fill an rmt_out<double>.
  return request<rmt_event_isotherm_compos__get_component_binary_interaction_coefficients> (handle, std::tuple (),
                                                                                           std::tuple (bics));
}

rmt_error_t iface_t::compos__is_miscible_option_enabled (int32_t *is_miscible_option_enabled, handle_t handle)
{
  // The answer is written as an int32_t, not a bool.
  return request<rmt_event_compos__is_miscible_option_enabled> (handle, std::tuple (),
                                                                std::tuple (is_miscible_option_enabled));
}

rmt_error_t iface_t::compos__get_water_sc_densities (rmt_out<double> water_sc_densities, handle_t handle)
{
  // The water densities fill an rmt_out<double>.
  return request<rmt_event_compos__get_water_sc_densities> (handle, std::tuple (), std::tuple (water_sc_densities));
}

rmt_error_t iface_t::get_default_bhp_limits (double *default_prod_bhp_limit, double *default_inj_bhp_limit,
                                             handle_t handle)
{
  // Two outputs share one tuple, so a single answer fills both the producer limit and the injector
  // limit.
  return request<rmt_event_get_default_bhp_limits> (handle, std::tuple (),
                                                    std::tuple (default_prod_bhp_limit, default_inj_bhp_limit));
}
