#pragma once

#include "Orvapi.h"

// The well-data requester calls that read and change one well's controls,
// behind one interface: an adapter forwards each to the job's
// Orvapi_well_data_requester_t (blocking, no request object); tests put
// hand-made wells behind it. Arguments and outputs are those of the
// requester (wells: n indices; kinds: m enumeration values; outputs per
// well or well by well, sized by the caller). Every call returns the
// exchange's error record and leaves outputs unwritten on failure. Used from
// the GUI thread only.
class well_control_access_t
{
public:
  virtual ~well_control_access_t () = default;

  // Reading.
  virtual Orvapi_error_t get_well_statuses (const int *wells, int n, Orvapi_well_status_t *statuses) = 0;
  // The status each well first had open (none for a well never opened);
  // the job sets it when a well first opens, and no call unsets it.
  virtual Orvapi_error_t get_well_first_active_statuses (const int *wells, int n, Orvapi_well_status_t *statuses) = 0;
  virtual Orvapi_error_t get_producer_targets (const int *wells, int n, Orvapi_producer_limit_t *targets) = 0;
  virtual Orvapi_error_t get_producer_enabled_limits (const int *wells, int n, const Orvapi_producer_limit_t *kinds,
                                                      int m, bool *enabled) = 0;
  virtual Orvapi_error_t get_producer_limit_values (const int *wells, int n, const Orvapi_producer_limit_t *kinds,
                                                    int m, double *values) = 0;
  virtual Orvapi_error_t get_injector_phases (const int *wells, int n, Orvapi_phase_t *phases) = 0;
  virtual Orvapi_error_t get_injector_targets (const int *wells, int n, Orvapi_injector_limit_t *targets) = 0;
  virtual Orvapi_error_t get_injector_enabled_limits (const int *wells, int n, const Orvapi_injector_limit_t *kinds,
                                                      int m, bool *enabled) = 0;
  virtual Orvapi_error_t get_injector_limit_values (const int *wells, int n, const Orvapi_injector_limit_t *kinds,
                                                    int m, double *values) = 0;
  virtual Orvapi_error_t get_injector_set_thermal_parameters (const int *wells, int n,
                                                              const Orvapi_thermal_injection_parameter_t *kinds, int m,
                                                              bool *set) = 0;
  virtual Orvapi_error_t get_injector_thermal_parameter_values (const int *wells, int n,
                                                                const Orvapi_thermal_injection_parameter_t *kinds,
                                                                int m, double *values) = 0;
  virtual Orvapi_error_t get_well_efficiency_factors (const int *wells, int n, double *factors) = 0;

  // Changing.
  virtual Orvapi_error_t set_new_well_statuses (const int *wells, int n, const Orvapi_well_status_t *statuses) = 0;
  virtual Orvapi_error_t set_producer_targets (const int *wells, int n, const Orvapi_producer_limit_t *targets) = 0;
  virtual Orvapi_error_t enable_producer_limits (const int *wells, int n, const Orvapi_producer_limit_t *kinds, int m,
                                                 const double *values) = 0;
  virtual Orvapi_error_t disable_producer_limits (const int *wells, int n, const Orvapi_producer_limit_t *kinds,
                                                  int m) = 0;
  virtual Orvapi_error_t set_injector_phases (const int *wells, int n, const Orvapi_phase_t *phases) = 0;
  virtual Orvapi_error_t set_injector_targets (const int *wells, int n, const Orvapi_injector_limit_t *targets) = 0;
  virtual Orvapi_error_t enable_injector_limits (const int *wells, int n, const Orvapi_injector_limit_t *kinds, int m,
                                                 const double *values) = 0;
  virtual Orvapi_error_t disable_injector_limits (const int *wells, int n, const Orvapi_injector_limit_t *kinds,
                                                  int m) = 0;
  virtual Orvapi_error_t set_injector_thermal_parameters (const int *wells, int n,
                                                          const Orvapi_thermal_injection_parameter_t *kinds, int m,
                                                          const double *values) = 0;
  // fractions: well by well, one per hydrocarbon component.
  virtual Orvapi_error_t set_injected_gas_composition (const int *wells, int n, const double *fractions) = 0;
  virtual Orvapi_error_t set_well_efficiency_factors (const int *wells, int n, const double *factors) = 0;
  virtual Orvapi_error_t check_new_controls () = 0;
};
