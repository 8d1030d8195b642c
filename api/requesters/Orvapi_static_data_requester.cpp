// The exported static-data requester: each operation is one request of the
// job interface, sent through the requester's job. Arrays sized by a count
// (the component names too) are bound with the count this requester last
// had answered when the call is made, so an answer never writes past them
// (97 for a longer one).

#include <string>

#include "api/requesters/requester_call.h"
#include "api/requesters/static_data_requester_impl.h"

using requester_call::iface_t;
using requester_call::through_job;

namespace
{

// The answer step of a names request of one kind of component, checked
// against the kept count of that kind (requester_call::checked_names).
template <class Event>
typename Event::answer_callback_t checked_names (std::vector<orvn_string> Event::*answered,
                                                  const std::atomic<int32_t> &kept, int32_t capacity,
                                                  Orvapi_string *names, const char *kind)
{
  // Example: for "water" with 3 kept and 5 received, the message reads "error: number of water
  // components mismatched: previously set number: 3, received 5 names for components".
  return requester_call::checked_names (answered, kept, capacity, names, [kind] (uint64_t received, int32_t expected) {
    return "error: number of " + std::string (kind) + " components mismatched: previously set number: "
           + std::to_string (expected) + ", received " + std::to_string (received) + " names for components";
  });
}

}

// Scalar answers are written straight into the caller's pointers; no kept count bounds them.
Orvapi_error_t Orvapi_static_data_requester_t::get_math_model_type (Orvapi_math_model_type_t *type,
                                                                    Orvapi_request_t *request)
{
  return through_job (*impl->job, [&] (iface_t &iface) {
    return iface.get_math_model_type (rmt_enum_output (type), request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_static_data_requester_t::get_phase_presence (Orvapi_phase_t phase, int *present,
                                                                   Orvapi_request_t *request)
{
  return through_job (*impl->job, [&] (iface_t &iface) {
    return iface.get_phase_presence (phase, present, request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_static_data_requester_t::unit_system (Orvapi_unit_system_t *system, Orvapi_request_t *request)
{
  return through_job (*impl->job, [&] (iface_t &iface) {
    return iface.get_unit_system (rmt_enum_output (system), request_handle_of (request));
  });
}

// The answered count is written to count and kept in pvt_region_count, which the black-oil and
// water density calls read to size their arrays, so it should be asked before them.
Orvapi_error_t Orvapi_static_data_requester_t::get_number_of_pvt_regions (int *count, Orvapi_request_t *request)
{
  return through_job (*impl->job, [&] (iface_t &iface) {
    return iface.get_number_of_pvt_regions (
      nullptr,
      requester_call::checked_count ("number of PVT regions", &rmt_event_get_number_of_pvt_regions::n_pvt_reg, count,
                                  &impl->pvt_region_count),
      request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_static_data_requester_t::black_oil__get_sc_densities (double *densities,
                                                                            Orvapi_request_t *request)
{
  return through_job (*impl->job, [&] (iface_t &iface) {
    // Bound as 3 values per PVT region: with 2 regions kept, the caller's array must hold 6
    // doubles.
    return iface.black_oil__get_sc_densities (rmt_out<double> (densities, {3, impl->pvt_region_count.load ()}),
                                              request_handle_of (request));
  });
}

// Like the region counts, but the answer step is also given the job record's water_components.
Orvapi_error_t Orvapi_static_data_requester_t::compos__get_number_of_water_components (int *count,
                                                                                       Orvapi_request_t *request)
{
  return through_job (*impl->job, [&] (iface_t &iface) {
    return iface.compos__get_number_of_water_components (
      nullptr,
      requester_call::checked_count ("number of water components",
                                  &rmt_event_compos__get_number_of_water_components::n_wat_comps, count,
                                  &impl->water_component_count, &impl->job->record->water_components),
      request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_static_data_requester_t::compos__get_water_component_names (Orvapi_string *names,
                                                                                  Orvapi_request_t *request)
{
  // Read once before the call, so the output bound and the answer check use the same capacity even
  // if another thread changes the kept count meanwhile.
  const int32_t capacity = impl->water_component_count.load ();
  return through_job (*impl->job, [&] (iface_t &iface) {
    return iface.compos__get_water_component_names (
      requester_call::names_output (capacity),
      checked_names (&rmt_event_compos__get_water_component_names::wat_component_names,
                     impl->water_component_count, capacity, names, "water"),
      request_handle_of (request));
  });
}

// The hydrocarbon count bounds the hydrocarbon names, the component properties and the interaction
// coefficients.
Orvapi_error_t Orvapi_static_data_requester_t::compos__get_number_of_hydrocarbon_components (
  int *count, Orvapi_request_t *request)
{
  return through_job (*impl->job, [&] (iface_t &iface) {
    return iface.compos__get_number_of_hydrocarbon_components (
      nullptr,
      requester_call::checked_count ("number of hydrocarbon components",
                                  &rmt_event_compos__get_number_of_hydrocarbon_components::n_hc_comps, count,
                                  &impl->hydrocarbon_component_count, &impl->job->record->hydrocarbon_components),
      request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_static_data_requester_t::compos__get_hc_component_names (Orvapi_string *names,
                                                                               Orvapi_request_t *request)
{
  // Read once for the same reason as the water capacity: bound and check must agree.
  const int32_t capacity = impl->hydrocarbon_component_count.load ();
  return through_job (*impl->job, [&] (iface_t &iface) {
    return iface.compos__get_hc_component_names (
      requester_call::names_output (capacity),
      checked_names (&rmt_event_compos__get_hc_component_names::hc_component_names,
                     impl->hydrocarbon_component_count, capacity, names, "hydrocarbon"),
      request_handle_of (request));
  });
}

// The kept EOS region count bounds the EOS types, the component properties and the interaction
// coefficients.
Orvapi_error_t Orvapi_static_data_requester_t::compos__get_number_of_eos_regions (int *count,
                                                                                  Orvapi_request_t *request)
{
  return through_job (*impl->job, [&] (iface_t &iface) {
    return iface.compos__get_number_of_eos_regions (
      nullptr,
      requester_call::checked_count ("number of EOS regions", &rmt_event_compos__get_number_of_eos_regions::n_eos_regs,
                                  count, &impl->eos_region_count),
      request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_static_data_requester_t::isotherm_compos__get_eos_types (Orvapi_eos_type_t *types,
                                                                               Orvapi_request_t *request)
{
  return through_job (*impl->job, [&] (iface_t &iface) {
    // One EOS type per region, bounded by the last answered number of EOS regions.
    return iface.isotherm_compos__get_eos_types (rmt_enum_output (types, impl->eos_region_count.load ()),
                                                 request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_static_data_requester_t::compos__get_component_properties (
  const Orvapi_component_property_t *properties, int count, double *values, Orvapi_request_t *request)
{
  return through_job (*impl->job, [&] (iface_t &iface) {
    // One value for each EOS region, requested property and hydrocarbon component: with 2 regions,
    // 3 properties and 4 components, the caller provides 24 doubles.
    return iface.compos__get_component_properties (
      rmt_in<orvn_api_component_property_t> (properties, count),
      rmt_out<double> (values,
                       {impl->eos_region_count.load (), count, impl->hydrocarbon_component_count.load ()}),
      request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_static_data_requester_t::isotherm_compos__get_component_binary_interaction_coefficients (
  double *values, Orvapi_request_t *request)
{
  return through_job (*impl->job, [&] (iface_t &iface) {
    // Read once, so both square dimensions agree; with 1 region and 5 components, 25 doubles.
    const int32_t components = impl->hydrocarbon_component_count.load ();
    return iface.isotherm_compos__get_component_binary_interaction_coefficients (
      rmt_out<double> (values, {impl->eos_region_count.load (), components, components}),
      request_handle_of (request));
  });
}

// A single int output that no kept count bounds.
Orvapi_error_t Orvapi_static_data_requester_t::compos__is_miscible_option_enabled (int *enabled,
                                                                                   Orvapi_request_t *request)
{
  return through_job (*impl->job, [&] (iface_t &iface) {
    return iface.compos__is_miscible_option_enabled (enabled, request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_static_data_requester_t::compos__get_water_sc_densities (double *densities,
                                                                               Orvapi_request_t *request)
{
  return through_job (*impl->job, [&] (iface_t &iface) {
    // One density per PVT region, not the three per region of the black-oil densities.
    return iface.compos__get_water_sc_densities (rmt_out<double> (densities, impl->pvt_region_count.load ()),
                                                 request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_static_data_requester_t::get_default_bhp_limits (double *producer_limit, double *injector_limit,
                                                                       Orvapi_request_t *request)
{
  // Two scalar outputs, written into the caller's pointers as answered.
  return through_job (*impl->job, [&] (iface_t &iface) {
    return iface.get_default_bhp_limits (producer_limit, injector_limit, request_handle_of (request));
  });
}
