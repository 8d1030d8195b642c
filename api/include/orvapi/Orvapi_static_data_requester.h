#pragma once

#include "orvapi/Orvapi_enums.h"
#include "orvapi/Orvapi_error.h"
#include "orvapi/Orvapi_export.h"
#include "orvapi/Orvapi_request.h"
#include "orvapi/Orvapi_string.h"

class static_data_requester_impl_t;

// Reads the model-wide data of one job that does not change during a run.
// Owned by its job (Orvapi_job_t::get_static_data_requester); valid until the
// job is freed, and requests made through it must be waited for or destroyed
// before that.
//
// The caller allocates every output array with the size the job answers,
// learnt from the count operations: PVT regions, EOS regions, water and
// hydrocarbon components. The requester keeps the counts of the last
// applied count answers (1 water component, no other regions or components
// before any) and binds each array with the size they give: an answer
// longer than that fails with 97 and writes nothing past it. Ask a count
// (and let its answer be applied) before the data it sizes. A negative
// count in an answer fails with 113; output and kept count stay as they
// were. Operations take an optional request last (see Orvapi_manager_t);
// requests of one requester may be waited for on several threads. Before
// anything is sent, each asks what its job's operations ask (Orvapi_job_t:
// 83 for a dispatcher left behind or while not connected, 33 for a job the
// client has lost sight of or that has taken a stop).
class ORVAPI_EXPORT Orvapi_static_data_requester_t
{
public:
  Orvapi_error_t get_math_model_type (Orvapi_math_model_type_t *type, Orvapi_request_t *request = nullptr);
  // *present is non-zero when the phase is present.
  Orvapi_error_t get_phase_presence (Orvapi_phase_t phase, int *present, Orvapi_request_t *request = nullptr);
  Orvapi_error_t unit_system (Orvapi_unit_system_t *system, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_number_of_pvt_regions (int *count, Orvapi_request_t *request = nullptr);
  // Three surface densities per PVT region, region by region.
  Orvapi_error_t black_oil__get_sc_densities (double *densities, Orvapi_request_t *request = nullptr);

  Orvapi_error_t compos__get_number_of_water_components (int *count, Orvapi_request_t *request = nullptr);
  // One name per water component (the last count answered; 1 before any).
  // A different number of names fails with 118 and writes nothing.
  Orvapi_error_t compos__get_water_component_names (Orvapi_string *names, Orvapi_request_t *request = nullptr);
  Orvapi_error_t compos__get_number_of_hydrocarbon_components (int *count, Orvapi_request_t *request = nullptr);
  // One name per hydrocarbon component (the last count answered; 0 before any).
  Orvapi_error_t compos__get_hc_component_names (Orvapi_string *names, Orvapi_request_t *request = nullptr);
  Orvapi_error_t compos__get_number_of_eos_regions (int *count, Orvapi_request_t *request = nullptr);
  // One per EOS region.
  Orvapi_error_t isotherm_compos__get_eos_types (Orvapi_eos_type_t *types, Orvapi_request_t *request = nullptr);
  // EOS regions x count x hydrocarbon components values: for each region,
  // for each asked property, the value of every component. 46 for a
  // negative count or null properties with a count above 0.
  Orvapi_error_t compos__get_component_properties (const Orvapi_component_property_t *properties,
                                                   int count,
                                                   double *values,
                                                   Orvapi_request_t *request = nullptr);
  // EOS regions x components x components values: one square matrix per
  // region, row by row.
  Orvapi_error_t isotherm_compos__get_component_binary_interaction_coefficients (double *values,
                                                                                 Orvapi_request_t *request = nullptr);
  // *enabled is non-zero when the miscible option is on.
  Orvapi_error_t compos__is_miscible_option_enabled (int *enabled, Orvapi_request_t *request = nullptr);
  // One per PVT region.
  Orvapi_error_t compos__get_water_sc_densities (double *densities, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_default_bhp_limits (double *producer_limit,
                                         double *injector_limit,
                                         Orvapi_request_t *request = nullptr);

private:
  friend class static_data_requester_impl_t;

  Orvapi_static_data_requester_t ();
  ~Orvapi_static_data_requester_t ();
  Orvapi_static_data_requester_t (const Orvapi_static_data_requester_t &) = delete;
  Orvapi_static_data_requester_t &operator= (const Orvapi_static_data_requester_t &) = delete;

  static_data_requester_impl_t *impl;
};
