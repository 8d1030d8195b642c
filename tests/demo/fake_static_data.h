/*
 * Answers each static-data query from its public fields, so a test sets a model shape and checks
 * what the record and dialog make of it. Scalar queries go through answer and table queries go
 * through call; both log the name first and, on failure, leave the output untouched. Table entries
 * come from the property, bic and density formulas, so a test can recompute any expected cell from
 * its indices. The fill loops size the tables by the name vectors and the region fields, never by
 * the answered counts, which the optional overrides can make differ. No query depends on an
 * earlier one, so any call order works.
 */
#pragma once

// A static-data requester made of hand-made tables, for tests of the static
// data record and dialog without a job. Calls are logged by name; a call
// named in `failing` fails with code 5 and writes nothing. Counts can be set
// apart from the tables (hostile counts).
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/static_data_access.h"

struct fake_static_data_t : static_data_access_t
{
  Orvapi_math_model_type_t type = ORVN_API_MATH_MODEL_TYPE__BLACK_OIL;
  Orvapi_unit_system_t units = ORVN_API_UNIT_SYSTEM__METRIC;
  // Phase presence flags; get_phase_presence answers -1 for any phase other than oil, gas and
  // water.
  int oil = 1, gas = 1, water = 1, miscible = 0;
  int pvt_regions = 2;
  int eos_regions = 2;
  std::vector<std::string> water_names = {"H2O"};
  std::vector<std::string> hc_names = {"C1", "C3", "C6"};
  // One EOS type per EOS region; the EOS query reads it with at(), so an eos_regions larger than
  // this vector throws std::out_of_range.
  std::vector<Orvapi_eos_type_t> eos = {ORVN_API_EOS_TYPE__PR, ORVN_API_EOS_TYPE__SRK};
  // Counts answered, when set; default the number of names.
  std::optional<int> water_count_answer, hc_count_answer;
  std::set<std::string> failing;
  std::vector<std::string> calls;
  // Kinds passed to the last component property query, recorded before the failure check, so they
  // are kept even when that call fails.
  std::vector<Orvapi_component_property_t> kinds_asked;

  // Property value of component i, kind, region r: 100 r + 10 kind + i + 0.5.
  static double property (int component, int kind, int region)
  {
    // Example: component 2, kind 3, region 1 gives 100 + 30 + 2 + 0.5 = 132.5.
    return 100.0 * region + 10.0 * kind + component + 0.5;
  }
  // Example: row 1, column 2, region 0 gives 0.012.
  static double bic (int row, int column, int region) { return region + 0.01 * row + 0.001 * column; }
  static double density (int region, int phase) { return 1000.0 + 10.0 * region + phase + 0.123456789; }

  // The name is logged before the failure check, so failing calls show in calls too; false tells
  // the caller to leave its output untouched.
  bool call (const char *name, Orvapi_error_t *error)
  {
    calls.push_back (name);
    if (failing.count (name) == 0)
      return true;
    *error = Orvapi_error_t (5, (std::string (name) + " failed").c_str ());
    return false;
  }
  template <class T>
  Orvapi_error_t answer (const char *name, T *out, T value)
  {
    // A default-constructed error, which the query returns when the call succeeds.
    Orvapi_error_t error;
    if (call (name, &error))
      *out = value;
    return error;
  }
  // The number of names, used by every hydrocarbon fill loop whatever hc_count_answer says.
  int hc () const { return static_cast<int> (hc_names.size ()); }

  Orvapi_error_t get_math_model_type (Orvapi_math_model_type_t *out) override
  {
    return answer ("get_math_model_type", out, type);
  }
  Orvapi_error_t get_phase_presence (Orvapi_phase_t phase, int *out) override
  {
    return answer ("get_phase_presence", out,
                   phase == ORVN_API_PHASE__OIL     ? oil
                   : phase == ORVN_API_PHASE__GAS   ? gas
                   : phase == ORVN_API_PHASE__WATER ? water
                                                    : -1);
  }
  Orvapi_error_t unit_system (Orvapi_unit_system_t *out) override { return answer ("unit_system", out, units); }
  Orvapi_error_t get_number_of_pvt_regions (int *out) override
  {
    return answer ("get_number_of_pvt_regions", out, pvt_regions);
  }
  Orvapi_error_t black_oil__get_sc_densities (double *out) override
  {
    Orvapi_error_t error;
    // Three densities per PVT region, at out[3 r + p]: region 1, phase 2 lands at out[5] with
    // 1012.123456789.
    if (call ("black_oil__get_sc_densities", &error))
      for (int r = 0; r < pvt_regions; ++r)
        for (int p = 0; p < 3; ++p)
          out[3 * r + p] = density (r, p);
    return error;
  }
  Orvapi_error_t compos__get_number_of_water_components (int *out) override
  {
    return answer ("compos__get_number_of_water_components", out,
                   water_count_answer.value_or (static_cast<int> (water_names.size ())));
  }
  Orvapi_error_t compos__get_water_component_names (Orvapi_string *out) override
  {
    Orvapi_error_t error;
    // Writes one name per entry of water_names, whatever count was answered.
    if (call ("compos__get_water_component_names", &error))
      for (std::size_t i = 0; i < water_names.size (); ++i)
        out[i] = Orvapi_string (water_names[i].c_str ());
    return error;
  }
  Orvapi_error_t compos__get_number_of_hydrocarbon_components (int *out) override
  {
    return answer ("compos__get_number_of_hydrocarbon_components", out, hc_count_answer.value_or (hc ()));
  }
  Orvapi_error_t compos__get_hc_component_names (Orvapi_string *out) override
  {
    Orvapi_error_t error;
    if (call ("compos__get_hc_component_names", &error))
      for (std::size_t i = 0; i < hc_names.size (); ++i)
        out[i] = Orvapi_string (hc_names[i].c_str ());
    return error;
  }
  Orvapi_error_t compos__get_number_of_eos_regions (int *out) override
  {
    return answer ("compos__get_number_of_eos_regions", out, eos_regions);
  }
  Orvapi_error_t isotherm_compos__get_eos_types (Orvapi_eos_type_t *out) override
  {
    Orvapi_error_t error;
    if (call ("isotherm_compos__get_eos_types", &error))
      for (int r = 0; r < eos_regions; ++r)
        out[r] = eos.at (static_cast<std::size_t> (r));
    return error;
  }
  Orvapi_error_t compos__get_component_properties (const Orvapi_component_property_t *kinds, int m,
                                                   double *out) override
  {
    Orvapi_error_t error;
    kinds_asked.assign (kinds, kinds + m);
    // The layout is region, then kind, then component: with 3 components and m = 2, region 1, kind
    // index 0, component 2 lands at 2 + (2 * 1 + 0) * 3 = 8.
    if (call ("compos__get_component_properties", &error))
      for (int r = 0; r < eos_regions; ++r)
        for (int k = 0; k < m; ++k)
          for (int i = 0; i < hc (); ++i)
            out[i + (m * r + k) * hc ()] = property (i, kinds[k], r);
    return error;
  }
  Orvapi_error_t isotherm_compos__get_component_binary_interaction_coefficients (double *out) override
  {
    Orvapi_error_t error;
    // One square matrix per region: with 3 components, region 1, row 0, column 2 lands at 2 + (0 +
    // 1 * 3) * 3 = 11.
    if (call ("isotherm_compos__get_component_binary_interaction_coefficients", &error))
      for (int r = 0; r < eos_regions; ++r)
        for (int i = 0; i < hc (); ++i)
          for (int j = 0; j < hc (); ++j)
            out[j + (i + r * hc ()) * hc ()] = bic (i, j, r);
    return error;
  }
  Orvapi_error_t compos__is_miscible_option_enabled (int *out) override
  {
    return answer ("compos__is_miscible_option_enabled", out, miscible);
  }
  Orvapi_error_t compos__get_water_sc_densities (double *out) override
  {
    Orvapi_error_t error;
    // One water density per PVT region, the phase-0 density of that region.
    if (call ("compos__get_water_sc_densities", &error))
      for (int r = 0; r < pvt_regions; ++r)
        out[r] = density (r, 0);
    return error;
  }
  Orvapi_error_t get_default_bhp_limits (double *producer, double *injector) override
  {
    Orvapi_error_t error;
    if (call ("get_default_bhp_limits", &error))
      {
        *producer = 40;
        *injector = 400;
      }
    return error;
  }
};
