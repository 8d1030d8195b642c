// The exported well-data requester, inflow performance and maximal rates.
// The IPR arrays hold the requester's number of IPR points per well (10
// until set); the composition of maximal rates one value per hydrocarbon
// component, a count asked of the job first. The densities and composition
// of maximal rates need a job of API 0.9 or later: the job's version is
// asked once, and an older job gets nothing but 29.

#include "api/requesters/well_data_call.h"
#include "foundation/vocabulary/rmt_error_codes.h"

using requester_call::handle_t;
using requester_call::iface_t;
using namespace well_data_call;

namespace
{

// The well list and its phases are checked first, so that a bad call sends
// nothing at all, not even the version question; then the version gate.
rmt_error_t check_gated_call (well_data_requester_impl_t &impl, const int *wells, int n, const Orvapi_phase_t *phases)
{
  int32_t checked = 0;
  rmt_error_t result = rmt_resolve_input_count ("well_ids", wells, n, checked);
  if (result.ok ())
    result = rmt_resolve_input_count ("phases", phases, n, checked);
  if (!result.ok ())
    return result;
  Orvapi_version_t version;
  result = impl.known_job_api_version (version);
  if (result.ok () && version < Orvapi_version_t (0, 9))
    return rmt_error_t (RMT_ERROR_UNSUPPORTED_EVENT);
  return result;
}

}

Orvapi_error_t Orvapi_well_data_requester_t::set_number_of_ipr_points (int points, Orvapi_request_t *request)
{
  if (points < 0)
    return Orvapi_error_t (RMT_ERROR_WRONG_PARAM, "the number of IPR points must be 0 or more");
  // Kept whatever the job answers: the caller sizes its IPR arrays by it.
  impl->ipr_point_count.store (points);
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.set_number_of_ipr_points (points, handle);
  });
}

Orvapi_error_t Orvapi_well_data_requester_t::get_number_of_ipr_points (int *points, Orvapi_request_t *request)
{
  // The requester's own number is not changed: it is the one last set.
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_number_of_ipr_points (
      nullptr,
      requester_call::checked_count ("number of IPR points", &rmt_event_get_number_of_ipr_points::n_points, points),
      handle);
  });
}

Orvapi_error_t Orvapi_well_data_requester_t::get_rate_bhp_ipr (const int *wells, int n, const Orvapi_phase_t *phases,
                                                               double *rates, double *bhps, Orvapi_request_t *request)
{
  const int32_t points = impl->ipr_point_count.load ();
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_rate_bhp_ipr (wells_of (wells, n), rmt_in<orvn_api_phase_t> (phases, n),
                                   rmt_out<double> (rates, {n, points}), rmt_out<double> (bhps, {n, points}), handle);
  });
}

Orvapi_error_t Orvapi_well_data_requester_t::get_specific_rate_bhp_ipr (const int *wells, int n,
                                                                        const Orvapi_phase_t *phases,
                                                                        const double *rates, double *bhps,
                                                                        Orvapi_request_t *request)
{
  const int32_t points = impl->ipr_point_count.load ();
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_specific_rate_bhp_ipr (wells_of (wells, n), rmt_in<orvn_api_phase_t> (phases, n),
                                            rmt_in<double> (rates, {n, points}), rmt_out<double> (bhps, {n, points}),
                                            handle);
  });
}

Orvapi_error_t Orvapi_well_data_requester_t::get_max_rates (const int *wells, int n, const Orvapi_phase_t *phases,
                                                            double *rates, Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.get_max_rates (wells_of (wells, n), rmt_in<orvn_api_phase_t> (phases, n),
                                rmt_out<double> (rates, n), handle);
  });
}

Orvapi_error_t Orvapi_well_data_requester_t::get_sc_densities_of_max_rates (const int *wells, int n,
                                                                            const Orvapi_phase_t *phases,
                                                                            double *densities,
                                                                            Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    rmt_error_t result = check_gated_call (*impl, wells, n, phases);
    if (!result.ok ())
      return result;
    return iface.get_sc_densities_of_max_rates (wells_of (wells, n), rmt_in<orvn_api_phase_t> (phases, n),
                                                rmt_out<double> (densities, n), handle);
  });
}

Orvapi_error_t Orvapi_well_data_requester_t::get_composition_of_max_rates (const int *wells, int n,
                                                                           const Orvapi_phase_t *phases,
                                                                           double *composition,
                                                                           Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    rmt_error_t result = check_gated_call (*impl, wells, n, phases);
    int32_t components = 0;
    if (result.ok ())
      result = requester_call::ask_hydrocarbon_component_count (*impl->job, iface, components);
    if (!result.ok ())
      return result;
    return iface.get_composition_of_max_rates (wells_of (wells, n), rmt_in<orvn_api_phase_t> (phases, n),
                                               rmt_out<double> (composition, {n, components}), handle);
  });
}

Orvapi_error_t Orvapi_well_data_requester_t::set_inj_phases_for_ipr_shut_wells (const int *wells, int n,
                                                                                const Orvapi_phase_t *phases,
                                                                                Orvapi_request_t *request)
{
  return ask_job (impl, request, [&] (iface_t &iface, handle_t handle) {
    return iface.set_inj_phases_for_ipr_shut_wells (wells_of (wells, n), rmt_in<orvn_api_phase_t> (phases, n),
                                                    handle);
  });
}
