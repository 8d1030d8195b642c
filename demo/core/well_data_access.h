#pragma once

#include "Orvapi.h"

// The well-data requester calls that the demo makes, behind one interface:
// an adapter forwards each to the job's
// Orvapi_well_data_requester_t (blocking, no request object); tests put
// hand-made tables behind it. Arguments and outputs are those of the
// requester: wells are indices 0 .. well count - 1, outputs are caller arrays
// sized from the request (n, n x m, or n x IPR points). Every call returns
// the exchange's error record and leaves outputs unwritten on failure.
// Used from the GUI thread only.
class well_data_access_t
{
public:
  virtual ~well_data_access_t () = default;

  virtual Orvapi_error_t get_well_count (int *count) = 0;
  // names: an array of the count last answered by get_well_count.
  virtual Orvapi_error_t get_well_names (Orvapi_string *names) = 0;
  virtual Orvapi_error_t get_well_statuses (const int *wells, int n, Orvapi_well_status_t *statuses) = 0;
  virtual Orvapi_error_t get_well_first_active_statuses (const int *wells, int n, Orvapi_well_status_t *statuses) = 0;
  virtual Orvapi_error_t get_injector_phases (const int *wells, int n, Orvapi_phase_t *phases) = 0;
  virtual Orvapi_error_t get_well_pvt_regions (const int *wells, int n, int *regions) = 0;
  virtual Orvapi_error_t get_well_eos_regions (const int *wells, int n, int *regions) = 0;
  virtual Orvapi_error_t get_well_params (const int *wells, int n, const Orvapi_well_parameter_t *params, int m,
                                          double *values) = 0;
  virtual Orvapi_error_t get_well_params_by_mnemonics (const int *wells, int n, const Orvapi_string *mnemonics, int m,
                                                       double *values) = 0;
  virtual Orvapi_error_t get_component_well_params (const int *wells, int n,
                                                    const Orvapi_component_well_parameter_t *params,
                                                    const int *components, int m, double *values) = 0;

  // Inflow performance.
  virtual Orvapi_error_t set_inj_phases_for_ipr_shut_wells (const int *wells, int n, const Orvapi_phase_t *phases) = 0;
  virtual Orvapi_error_t get_max_rates (const int *wells, int n, const Orvapi_phase_t *phases, double *rates) = 0;
  virtual Orvapi_error_t get_sc_densities_of_max_rates (const int *wells, int n, const Orvapi_phase_t *phases,
                                                        double *densities) = 0;
  virtual Orvapi_error_t get_composition_of_max_rates (const int *wells, int n, const Orvapi_phase_t *phases,
                                                       double *composition) = 0;
  virtual Orvapi_error_t set_number_of_ipr_points (int points) = 0;
  virtual Orvapi_error_t get_rate_bhp_ipr (const int *wells, int n, const Orvapi_phase_t *phases, double *rates,
                                           double *bhps) = 0;
  virtual Orvapi_error_t get_specific_rate_bhp_ipr (const int *wells, int n, const Orvapi_phase_t *phases,
                                                    const double *rates, double *bhps) = 0;
};
