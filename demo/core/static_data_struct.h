#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "Orvapi.h"
#include "core/static_data_access.h"

// A job's static model data as the demo keeps it, loaded once through the
// static-data requester (8 calls for black oil, 15 thermal compositional, 17
// isothermal compositional; the presence of oil, gas and water is asked in
// that order). Every count the job answers is checked before anything is
// sized (checked_count.h); a failed load keeps what was stored before the
// failure. Not thread-safe; GUI thread.
//
// Layouts (n = hydrocarbon component count, regions from 0):
//   component_properties[i + (kind_count x r + k) x n]: component i, kind at
//     position k of property_kinds, EOS region r;
//   binary_interaction_coefficients[j + (i + r x n) x n]: row i, column j;
//   black_oil_sc_densities[3 p + 0/1/2]: water, oil, gas of PVT region p.
class static_data_struct_t
{
public:
  static_data_struct_t ();
  ~static_data_struct_t ();

  static_data_struct_t (const static_data_struct_t &) = delete;
  static_data_struct_t &operator= (const static_data_struct_t &) = delete;

  Orvapi_error_t load (static_data_access_t *requester);
  // The same through an adapter over the job's requester.
  Orvapi_error_t load (Orvapi_static_data_requester_t *requester);

  bool is_compositional () const;
  // Value of component i, kind position k, EOS region r; 0 outside the data.
  double property_value (int component, int kind_position, int region) const;
  double binary_interaction_coefficient (int row, int column, int region) const;
  // Density of phase 0/1/2 (water, oil, gas) in PVT region p (from 0).
  double black_oil_sc_density (int region, int phase) const;
  // Position of a kind in property_kinds, -1 when it was not asked.
  int property_kind_position (Orvapi_component_property_t kind) const;

  Orvapi_math_model_type_t math_model_type = ORVN_API_MATH_MODEL_TYPE__INVALID;
  Orvapi_unit_system_t unit_system = ORVN_API_UNIT_SYSTEM__INVALID;
  int pvt_region_count = -1;
  std::vector<double> black_oil_sc_densities;
  // Non-zero when the model has the phase.
  int oil_present = 0;
  int gas_present = 0;
  int water_present = 0;
  int water_component_count = -1;
  int hydrocarbon_component_count = -1;
  std::vector<Orvapi_string> all_component_names;
  std::vector<Orvapi_string> water_component_names;
  std::vector<Orvapi_string> hydrocarbon_component_names;
  int eos_region_count = -1;
  std::vector<Orvapi_eos_type_t> eos_types;
  std::vector<double> component_properties;
  std::vector<double> water_sc_densities;
  bool miscible_option = false;
  std::vector<double> binary_interaction_coefficients;
  double default_producer_bhp_limit = -1.0;
  double default_injector_bhp_limit = -1.0;
  std::vector<Orvapi_component_property_t> property_kinds;
  int property_kind_count = 0;

private:
  Orvapi_error_t load_compositional (static_data_access_t *requester);
  Orvapi_error_t load_component_names (static_data_access_t *requester);
  void build_property_kinds ();
};

// "Critical Temperature", ... "Parachor"; the empty text for other values.
QString component_property_name (int kind);
