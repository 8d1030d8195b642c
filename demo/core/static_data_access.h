#pragma once

#include "Orvapi.h"

// The static-data requester calls that the demo makes, behind one
// interface: an adapter forwards each to the job's
// Orvapi_static_data_requester_t (blocking, no request object); tests put
// hand-made tables behind it. Outputs are caller arrays sized from the
// counts answered before (see static_data_struct_t::load). Every call returns
// the exchange's error record and leaves outputs unwritten on failure.
// Used from the GUI thread only.
class static_data_access_t
{
public:
  virtual ~static_data_access_t () = default;

  virtual Orvapi_error_t get_math_model_type (Orvapi_math_model_type_t *type) = 0;
  virtual Orvapi_error_t get_phase_presence (Orvapi_phase_t phase, int *present) = 0;
  virtual Orvapi_error_t unit_system (Orvapi_unit_system_t *system) = 0;
  virtual Orvapi_error_t get_number_of_pvt_regions (int *count) = 0;
  virtual Orvapi_error_t black_oil__get_sc_densities (double *densities) = 0;
  virtual Orvapi_error_t compos__get_number_of_water_components (int *count) = 0;
  virtual Orvapi_error_t compos__get_water_component_names (Orvapi_string *names) = 0;
  virtual Orvapi_error_t compos__get_number_of_hydrocarbon_components (int *count) = 0;
  virtual Orvapi_error_t compos__get_hc_component_names (Orvapi_string *names) = 0;
  virtual Orvapi_error_t compos__get_number_of_eos_regions (int *count) = 0;
  virtual Orvapi_error_t isotherm_compos__get_eos_types (Orvapi_eos_type_t *types) = 0;
  virtual Orvapi_error_t compos__get_component_properties (const Orvapi_component_property_t *kinds, int m,
                                                           double *values) = 0;
  virtual Orvapi_error_t isotherm_compos__get_component_binary_interaction_coefficients (double *values) = 0;
  virtual Orvapi_error_t compos__is_miscible_option_enabled (int *enabled) = 0;
  virtual Orvapi_error_t compos__get_water_sc_densities (double *densities) = 0;
  virtual Orvapi_error_t get_default_bhp_limits (double *producer_limit, double *injector_limit) = 0;
};
