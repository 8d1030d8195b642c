#pragma once

#include "orvapi/Orvapi_enums.h"
#include "orvapi/Orvapi_error.h"
#include "orvapi/Orvapi_export.h"
#include "orvapi/Orvapi_request.h"
#include "orvapi/Orvapi_string.h"

class well_data_requester_impl_t;

// Reads and changes the wells of one job. Owned by its job
// (Orvapi_job_t::get_well_data_requester); valid until the job is freed, and
// requests made through it must be waited for or destroyed before that.
//
// Arguments: wells is an array of n well indices (0 to the well count - 1, in
// the order of get_well_names); kinds are arrays of m enumeration values.
// "Per well" outputs hold n values; "well by well" ones n x m, the m values
// of the first well, then of the second, and so on. The caller allocates
// every output; inputs are copied when the call is made. A negative count, a
// null array with a count above 0, or a size that overflows int fails with
// 46 before anything is sent; an answer longer than the request implies
// fails with 97 without writing past the caller's array; a negative count
// in an answer fails with 113. Operations take an optional request last (see
// Orvapi_manager_t); requests of one requester may be waited for on several
// threads. Before anything is sent, each asks what its job's operations ask
// (Orvapi_job_t: 83 for a dispatcher left behind or while not connected, 33
// for a job the client has lost sight of or that has taken a stop).
class ORVAPI_EXPORT Orvapi_well_data_requester_t
{
public:
  // Reading.
  Orvapi_error_t get_well_count (int *count, Orvapi_request_t *request = nullptr);
  // One name per well of the last count answered (0 before any); a
  // different number of names fails with 118 and writes nothing.
  Orvapi_error_t get_well_names (Orvapi_string *names, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_well_statuses (const int *wells, int n, Orvapi_well_status_t *statuses,
                                    Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_well_first_active_statuses (const int *wells, int n, Orvapi_well_status_t *statuses,
                                                 Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_producer_targets (const int *wells, int n, Orvapi_producer_limit_t *targets,
                                       Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_producer_enabled_limits (const int *wells, int n,
                                              const Orvapi_producer_limit_t *limits, int m,
                                              bool *enabled, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_producer_limit_values (const int *wells, int n,
                                            const Orvapi_producer_limit_t *limits, int m,
                                            double *values, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_injector_targets (const int *wells, int n, Orvapi_injector_limit_t *targets,
                                       Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_injector_phases (const int *wells, int n, Orvapi_phase_t *phases,
                                      Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_injector_enabled_limits (const int *wells, int n,
                                              const Orvapi_injector_limit_t *limits, int m,
                                              bool *enabled, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_injector_limit_values (const int *wells, int n,
                                            const Orvapi_injector_limit_t *limits, int m,
                                            double *values, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_well_efficiency_factors (const int *wells, int n, double *factors,
                                              Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_well_params (const int *wells, int n,
                                  const Orvapi_well_parameter_t *params, int m,
                                  double *values, Orvapi_request_t *request = nullptr);
  // mnemonics: m summary names of well quantities, sent to the job as they
  // are (the library checks no name); the job answers those it knows and fails
  // the call for one it does not. The stand-in simulator knows these, in
  // capitals, each the get_well_params value of that meaning, and answers
  // another with 43 (Unknown parameter):
  //   WWPR, WOPR, WGPR: production rate of water, oil, gas (WATER_RATE,
  //     OIL_RATE, GAS_RATE); WLPR: liquid (water + oil);
  //   WWIR, WOIR, WGIR: injection rate of water, oil, gas (WATER_INJ, ...);
  //   WWPT, WOPT, WGPT, WLPT, WWIT, WOIT, WGIT: the totals of the same
  //     (ACCUM_WATER_RATE, ..., ACCUM_GAS_INJ; WLPT water + oil);
  //   WBHP, WTHP: bottom-hole and tubing-head pressure (BHP, THP);
  //   WBP9: the nine-block average pressure (WBP9); WPI: productivity index
  //     (PI); WEFF: efficiency factor (EFAC).
  Orvapi_error_t get_well_params_by_mnemonics (const int *wells, int n,
                                               const Orvapi_string *mnemonics, int m,
                                               double *values, Orvapi_request_t *request = nullptr);
  // Value j of a well is params[j] for component components[j].
  Orvapi_error_t get_component_well_params (const int *wells, int n,
                                            const Orvapi_component_well_parameter_t *params,
                                            const int *components, int m,
                                            double *values, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_injector_set_thermal_parameters (const int *wells, int n,
                                                      const Orvapi_thermal_injection_parameter_t *params, int m,
                                                      bool *set, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_injector_thermal_parameter_values (const int *wells, int n,
                                                        const Orvapi_thermal_injection_parameter_t *params, int m,
                                                        double *values, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_well_pvt_regions (const int *wells, int n, int *regions, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_well_eos_regions (const int *wells, int n, int *regions, Orvapi_request_t *request = nullptr);

  // Changing.
  Orvapi_error_t set_new_well_statuses (const int *wells, int n, const Orvapi_well_status_t *statuses,
                                        Orvapi_request_t *request = nullptr);
  Orvapi_error_t set_producer_targets (const int *wells, int n, const Orvapi_producer_limit_t *targets,
                                       Orvapi_request_t *request = nullptr);
  // values: well by well, n x m.
  Orvapi_error_t enable_producer_limits (const int *wells, int n,
                                         const Orvapi_producer_limit_t *limits, int m,
                                         const double *values, Orvapi_request_t *request = nullptr);
  Orvapi_error_t disable_producer_limits (const int *wells, int n,
                                          const Orvapi_producer_limit_t *limits, int m,
                                          Orvapi_request_t *request = nullptr);
  Orvapi_error_t disable_all_limits (const int *wells, int n, Orvapi_request_t *request = nullptr);
  Orvapi_error_t set_injector_phases (const int *wells, int n, const Orvapi_phase_t *phases,
                                      Orvapi_request_t *request = nullptr);
  Orvapi_error_t set_injector_targets (const int *wells, int n, const Orvapi_injector_limit_t *targets,
                                       Orvapi_request_t *request = nullptr);
  Orvapi_error_t enable_injector_limits (const int *wells, int n,
                                         const Orvapi_injector_limit_t *limits, int m,
                                         const double *values, Orvapi_request_t *request = nullptr);
  Orvapi_error_t disable_injector_limits (const int *wells, int n,
                                          const Orvapi_injector_limit_t *limits, int m,
                                          Orvapi_request_t *request = nullptr);
  // fractions: well by well, one mole fraction per hydrocarbon component.
  // Asks the job's component count first, blocking, also with a request.
  Orvapi_error_t set_injected_gas_composition (const int *wells, int n, const double *fractions,
                                               Orvapi_request_t *request = nullptr);
  Orvapi_error_t set_well_efficiency_factors (const int *wells, int n, const double *factors,
                                              Orvapi_request_t *request = nullptr);
  // Asks the job to check the controls set so far.
  Orvapi_error_t check_new_controls (Orvapi_request_t *request = nullptr);
  Orvapi_error_t set_injector_thermal_parameters (const int *wells, int n,
                                                  const Orvapi_thermal_injection_parameter_t *params, int m,
                                                  const double *values, Orvapi_request_t *request = nullptr);

  // Inflow performance and maximal rates. The number of IPR points (10
  // until set) sizes the IPR arrays: n x points, well by well. A number of
  // 0 or more is kept even when the job refuses it; a negative one is 46,
  // not kept, nothing sent.
  Orvapi_error_t set_number_of_ipr_points (int points, Orvapi_request_t *request = nullptr);
  // The job's number; the requester's own is not changed.
  Orvapi_error_t get_number_of_ipr_points (int *points, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_rate_bhp_ipr (const int *wells, int n, const Orvapi_phase_t *phases,
                                   double *rates, double *bhps, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_specific_rate_bhp_ipr (const int *wells, int n, const Orvapi_phase_t *phases,
                                            const double *rates, double *bhps,
                                            Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_max_rates (const int *wells, int n, const Orvapi_phase_t *phases, double *rates,
                                Orvapi_request_t *request = nullptr);
  // Needs a job of API version 0.9 or later (29 otherwise, nothing sent).
  Orvapi_error_t get_sc_densities_of_max_rates (const int *wells, int n, const Orvapi_phase_t *phases,
                                                double *densities, Orvapi_request_t *request = nullptr);
  // Well by well, one value per hydrocarbon component, a count asked of the
  // job first, blocking (also with a request). Needs job API 0.9.
  Orvapi_error_t get_composition_of_max_rates (const int *wells, int n, const Orvapi_phase_t *phases,
                                               double *composition, Orvapi_request_t *request = nullptr);
  Orvapi_error_t set_inj_phases_for_ipr_shut_wells (const int *wells, int n, const Orvapi_phase_t *phases,
                                                    Orvapi_request_t *request = nullptr);

private:
  friend class well_data_requester_impl_t;

  Orvapi_well_data_requester_t ();
  ~Orvapi_well_data_requester_t ();
  Orvapi_well_data_requester_t (const Orvapi_well_data_requester_t &) = delete;
  Orvapi_well_data_requester_t &operator= (const Orvapi_well_data_requester_t &) = delete;

  well_data_requester_impl_t *impl;
};
