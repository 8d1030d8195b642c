// The exported well-data requester, changing wells: each operation sends
// one request of the job interface through the requester's job, with the
// caller's arrays copied into it when the call is made (n values per well,
// n x m well by well). Counts are checked before anything is sent (46).

#include "api/requesters/well_data_call.h"

using requester_call::handle_t;
using requester_call::iface_t;
using namespace well_data_call;

// Sends one new status per well. statuses is n long like wells, and both are copied into the event
// when the call is made.
Orvapi_error_t Orvapi_well_data_requester_t::set_new_well_statuses (const int *wells, int n,
                                                                    const Orvapi_well_status_t *statuses,
                                                                    Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.set_new_well_statuses (wells_of (wells, n), rmt_in<orvn_api_well_status_t> (statuses, n), handle);
  });
}

// One producer target per well, n entries taken from targets.
Orvapi_error_t Orvapi_well_data_requester_t::set_producer_targets (const int *wells, int n,
                                                                   const Orvapi_producer_limit_t *targets,
                                                                   Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.set_producer_targets (wells_of (wells, n), rmt_in<orvn_api_producer_limit_t> (targets, n), handle);
  });
}

// values carries one value per well per listed limit, well by well. With 2 wells and 3 limits it
// takes 6 doubles, the first well's at 0 to 2.
Orvapi_error_t Orvapi_well_data_requester_t::enable_producer_limits (const int *wells, int n,
                                                                     const Orvapi_producer_limit_t *limits, int m,
                                                                     const double *values, Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.enable_producer_limits (wells_of (wells, n), rmt_in<orvn_api_producer_limit_t> (limits, m),
                                         rmt_in<double> (values, {n, m}), handle);
  });
}

// Only the m limit kinds go out, applied to each of the n wells; no values are needed to switch
// limits off.
Orvapi_error_t Orvapi_well_data_requester_t::disable_producer_limits (const int *wells, int n,
                                                                      const Orvapi_producer_limit_t *limits, int m,
                                                                      Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.disable_producer_limits (wells_of (wells, n), rmt_in<orvn_api_producer_limit_t> (limits, m),
                                          handle);
  });
}

// Sends the well list and nothing else.
Orvapi_error_t Orvapi_well_data_requester_t::disable_all_limits (const int *wells, int n, Orvapi_request_t *request)
{
  return ask_job (impl, request,
                  [&] (iface_t &iface, handle_t handle) { return iface.disable_all_limits (wells_of (wells, n), handle); });
}

// One phase per well: phases must be n long.
Orvapi_error_t Orvapi_well_data_requester_t::set_injector_phases (const int *wells, int n,
                                                                  const Orvapi_phase_t *phases,
                                                                  Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.set_injector_phases (wells_of (wells, n), rmt_in<orvn_api_phase_t> (phases, n), handle);
  });
}

// One injector target per well, from targets, n entries.
Orvapi_error_t Orvapi_well_data_requester_t::set_injector_targets (const int *wells, int n,
                                                                   const Orvapi_injector_limit_t *targets,
                                                                   Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.set_injector_targets (wells_of (wells, n), rmt_in<orvn_api_injector_limit_t> (targets, n), handle);
  });
}

// Same n x m layout as enable_producer_limits, with injector limits.
Orvapi_error_t Orvapi_well_data_requester_t::enable_injector_limits (const int *wells, int n,
                                                                     const Orvapi_injector_limit_t *limits, int m,
                                                                     const double *values, Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.enable_injector_limits (wells_of (wells, n), rmt_in<orvn_api_injector_limit_t> (limits, m),
                                         rmt_in<double> (values, {n, m}), handle);
  });
}

// As disable_producer_limits: m injector limit kinds, no values.
Orvapi_error_t Orvapi_well_data_requester_t::disable_injector_limits (const int *wells, int n,
                                                                      const Orvapi_injector_limit_t *limits, int m,
                                                                      Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.disable_injector_limits (wells_of (wells, n), rmt_in<orvn_api_injector_limit_t> (limits, m),
                                          handle);
  });
}

// The well list is checked before the component count is asked, so that a
// bad call sends nothing at all.
Orvapi_error_t Orvapi_well_data_requester_t::set_injected_gas_composition (const int *wells, int n,
                                                                           const double *fractions,
                                                                           Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    int32_t checked = 0;
    rmt_error_t result = rmt_resolve_input_count ("well_ids", wells, n, checked);
    // Stays 0 unless the ask succeeds, and it is read only after a successful ask.
    int32_t components = 0;
    // The component count is asked only once the well list has passed. An error from either step
    // is returned before set_injected_gas_composition is sent.
    if (result.ok ())
      result = requester_call::ask_hydrocarbon_component_count (*impl->job, iface, components);
    if (!result.ok ())
      return result;
    // fractions is n x components, well by well: 2 wells and 4 hydrocarbon components take 8
    // doubles, the second well's at 4 to 7.
    return iface.set_injected_gas_composition (wells_of (wells, n), rmt_in<double> (fractions, {n, components}),
                                               handle);
  });
}

// One efficiency factor per well, n doubles.
Orvapi_error_t Orvapi_well_data_requester_t::set_well_efficiency_factors (const int *wells, int n,
                                                                          const double *factors,
                                                                          Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.set_well_efficiency_factors (wells_of (wells, n), rmt_in<double> (factors, n), handle);
  });
}

// Carries no data of its own, only the request's handle.
Orvapi_error_t Orvapi_well_data_requester_t::check_new_controls (Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) { return iface.check_new_controls (handle); });
}

// values is n x m, well by well, one for each listed thermal parameter.
Orvapi_error_t Orvapi_well_data_requester_t::set_injector_thermal_parameters (
  const int *wells, int n, const Orvapi_thermal_injection_parameter_t *params, int m, const double *values,
  Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.set_injector_thermal_parameters (wells_of (wells, n),
                                                  rmt_in<orvn_api_thermal_injection_parameter_t> (params, m),
                                                  rmt_in<double> (values, {n, m}), handle);
  });
}
