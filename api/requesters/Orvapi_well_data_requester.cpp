// The exported well-data requester, reading wells: each
// operation is one request of the job interface, sent through the
// requester's job. Inputs are copied into the event when the call is made;
// outputs are bound with the size the request implies (n per well, n x m
// well by well; the names with the well count kept when the call is made),
// so an answer never writes past them (97 for a longer one). Counts are
// checked before anything is sent (46).

#include <string>

#include "api/requesters/requester_call.h"
#include "api/requesters/well_data_requester_impl.h"
#include "api/requesters/well_data_call.h"

using requester_call::handle_t;
using requester_call::iface_t;
using namespace well_data_call;

// The answer's objects_count is checked under the label "number of wells" and passed on to count
// and to impl->well_count. get_well_names loads impl->well_count as the size of its names array,
// so the count is normally asked before the names.
Orvapi_error_t Orvapi_well_data_requester_t::get_well_count (int *count, Orvapi_request_t *request)
{
  // Every method here has this shape: ask_job is given the impl and the caller's request, plus a
  // lambda that receives the job interface and a handle and returns the result of exactly one
  // interface call.
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_objects_count (ORVN_API_OBJECT_TYPE__WELL, nullptr,
                                    requester_call::checked_count ("number of wells",
                                                                &rmt_event_get_objects_count::objects_count, count,
                                                                &impl->well_count),
                                    handle);
  });
}

// The caller's names array must hold at least as many entries as the well count known to the
// requester when this method is entered.
Orvapi_error_t Orvapi_well_data_requester_t::get_well_names (Orvapi_string *names, Orvapi_request_t *request)
{
  // The capacity is read once, before ask_job. A get_well_count that answers later cannot change
  // the bound of a request already made.
  const int32_t capacity = impl->well_count.load ();
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    // names_output and checked_names get the same capacity, so the output's bound and the check on
    // the answer agree.
    return iface.get_objects_names (
      ORVN_API_OBJECT_TYPE__WELL, requester_call::names_output (capacity),
      requester_call::checked_names (&rmt_event_get_objects_names::object_names, impl->well_count, capacity, names,
                                     [] (uint64_t received, int32_t expected) {
                                       // Builds the failure text from both counts: 5 names
                                       // received against 3 expected gives "received 5 well names,
                                       // expected 3".
                                       return "received " + std::to_string (received) + " well names, expected "
                                              + std::to_string (expected);
                                     }),
      handle);
  });
}

// Asks one status per well: wells and statuses are both n long.
Orvapi_error_t Orvapi_well_data_requester_t::get_well_statuses (const int *wells, int n,
                                                                Orvapi_well_status_t *statuses,
                                                                Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    // Enum answers are bound with rmt_enum_output on the caller's Orvapi_ type. Enum inputs are
    // instead named by their orvn_api_ type in rmt_in.
    return iface.get_well_statuses (wells_of (wells, n), rmt_enum_output (statuses, n), handle);
  });
}

Orvapi_error_t Orvapi_well_data_requester_t::get_well_first_active_statuses (const int *wells, int n,
                                                                             Orvapi_well_status_t *statuses,
                                                                             Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_well_first_active_statuses (wells_of (wells, n), rmt_enum_output (statuses, n), handle);
  });
}

// Asks one producer target per well, written into targets, which must hold n entries.
Orvapi_error_t Orvapi_well_data_requester_t::get_producer_targets (const int *wells, int n,
                                                                   Orvapi_producer_limit_t *targets,
                                                                   Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_producer_targets (wells_of (wells, n), rmt_enum_output (targets, n), handle);
  });
}

// enabled holds one flag per well per listed limit, well by well. With 3 wells and 2 limits it
// needs 6 entries, and the second well's flags sit at 2 and 3.
Orvapi_error_t Orvapi_well_data_requester_t::get_producer_enabled_limits (const int *wells, int n,
                                                                          const Orvapi_producer_limit_t *limits,
                                                                          int m, bool *enabled,
                                                                          Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    // The limit list is m long and is asked for each well alike. Only the output grows with n.
    return iface.get_producer_enabled_limits (wells_of (wells, n), rmt_in<orvn_api_producer_limit_t> (limits, m),
                                              rmt_out<bool> (enabled, {n, m}), handle);
  });
}

// Same layout as get_producer_enabled_limits: values is n x m, one double per well per limit.
Orvapi_error_t Orvapi_well_data_requester_t::get_producer_limit_values (const int *wells, int n,
                                                                        const Orvapi_producer_limit_t *limits, int m,
                                                                        double *values, Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_producer_limit_values (wells_of (wells, n), rmt_in<orvn_api_producer_limit_t> (limits, m),
                                            rmt_out<double> (values, {n, m}), handle);
  });
}

// Asks one injector target per well into targets, n entries.
Orvapi_error_t Orvapi_well_data_requester_t::get_injector_targets (const int *wells, int n,
                                                                   Orvapi_injector_limit_t *targets,
                                                                   Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_injector_targets (wells_of (wells, n), rmt_enum_output (targets, n), handle);
  });
}

Orvapi_error_t Orvapi_well_data_requester_t::get_injector_phases (const int *wells, int n, Orvapi_phase_t *phases,
                                                                  Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_injector_phases (wells_of (wells, n), rmt_enum_output (phases, n), handle);
  });
}

// enabled is n x m: one flag per well for each of the m injector limits.
Orvapi_error_t Orvapi_well_data_requester_t::get_injector_enabled_limits (const int *wells, int n,
                                                                          const Orvapi_injector_limit_t *limits,
                                                                          int m, bool *enabled,
                                                                          Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_injector_enabled_limits (wells_of (wells, n), rmt_in<orvn_api_injector_limit_t> (limits, m),
                                              rmt_out<bool> (enabled, {n, m}), handle);
  });
}

Orvapi_error_t Orvapi_well_data_requester_t::get_injector_limit_values (const int *wells, int n,
                                                                        const Orvapi_injector_limit_t *limits, int m,
                                                                        double *values, Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_injector_limit_values (wells_of (wells, n), rmt_in<orvn_api_injector_limit_t> (limits, m),
                                            rmt_out<double> (values, {n, m}), handle);
  });
}

// One efficiency factor per well, so factors holds n doubles.
Orvapi_error_t Orvapi_well_data_requester_t::get_well_efficiency_factors (const int *wells, int n, double *factors,
                                                                          Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_well_efficiency_factors (wells_of (wells, n), rmt_out<double> (factors, n), handle);
  });
}

// values is n x m, well by well. With 4 wells and 2 parameters it takes 8 doubles.
Orvapi_error_t Orvapi_well_data_requester_t::get_well_params (const int *wells, int n,
                                                              const Orvapi_well_parameter_t *params, int m,
                                                              double *values, Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_well_params (wells_of (wells, n), rmt_in<orvn_api_well_parameter_t> (params, m),
                                  rmt_out<double> (values, {n, m}), handle);
  });
}

Orvapi_error_t Orvapi_well_data_requester_t::get_well_params_by_mnemonics (const int *wells, int n,
                                                                           const Orvapi_string *mnemonics, int m,
                                                                           double *values, Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    // The mnemonics go in as Orvapi_string with no orvn_api_ type between, unlike the enum lists
    // of the other methods.
    return iface.get_well_params_by_mnemonics (wells_of (wells, n), rmt_in<Orvapi_string> (mnemonics, m),
                                               rmt_out<double> (values, {n, m}), handle);
  });
}

// params and components are both m long, and entry j of each together names column j of values.
// For example, 2 wells with 3 (parameter, component) pairs need 6 doubles.
Orvapi_error_t Orvapi_well_data_requester_t::get_component_well_params (
  const int *wells, int n, const Orvapi_component_well_parameter_t *params, const int *components, int m,
  double *values, Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_component_well_params (wells_of (wells, n),
                                            rmt_in<orvn_api_component_well_parameter_t> (params, m),
                                            rmt_in<int32_t> (components, m), rmt_out<double> (values, {n, m}),
                                            handle);
  });
}

// set receives an n x m grid of flags, well by well, one for each listed thermal parameter.
Orvapi_error_t Orvapi_well_data_requester_t::get_injector_set_thermal_parameters (
  const int *wells, int n, const Orvapi_thermal_injection_parameter_t *params, int m, bool *set,
  Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_injector_set_thermal_parameters (
      wells_of (wells, n), rmt_in<orvn_api_thermal_injection_parameter_t> (params, m), rmt_out<bool> (set, {n, m}),
      handle);
  });
}

// Same grid as get_injector_set_thermal_parameters, but of doubles.
Orvapi_error_t Orvapi_well_data_requester_t::get_injector_thermal_parameter_values (
  const int *wells, int n, const Orvapi_thermal_injection_parameter_t *params, int m, double *values,
  Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_injector_thermal_parameter_values (wells_of (wells, n),
                                                        rmt_in<orvn_api_thermal_injection_parameter_t> (params, m),
                                                        rmt_out<double> (values, {n, m}), handle);
  });
}

// regions is int in the API but is bound as int32_t, one per well.
Orvapi_error_t Orvapi_well_data_requester_t::get_well_pvt_regions (const int *wells, int n, int *regions,
                                                                   Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_well_pvt_regions (wells_of (wells, n), rmt_out<int32_t> (regions, n), handle);
  });
}

// As get_well_pvt_regions: n region numbers, bound as int32_t.
Orvapi_error_t Orvapi_well_data_requester_t::get_well_eos_regions (const int *wells, int n, int *regions,
                                                                   Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_well_eos_regions (wells_of (wells, n), rmt_out<int32_t> (regions, n), handle);
  });
}
