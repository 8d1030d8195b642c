/*
 * Declares sixteen event classes that read model data, each with role bit 15. Each class lists its
 * wire variables in a constexpr fields () tuple. Scalar answers bind a member and the caller's
 * pointer, and array answers bind a std::vector and an rmt_output_array. Only the count classes
 * and the name classes take rmt_with_callback. Array lengths follow from the counts P, W, H and E,
 * so a caller needs those counts to know how many entries each array answer holds.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/orvn_string.h"
#include "orvapi/Orvapi_string.h"
#include "protocol/wire/api_enumerations.h"
#include "protocol/events/event_class.h"
#include "protocol/wire/event_ids.h"

// Static data of the model a simulation job has open. Plain classes, role
// bit 15. Counts: P PVT regions, W water and H hydrocarbon components, E EOS
// regions, m asked properties. Matrix-like answers: "values" entry
// (r x m + j) x H + i is property j of component i in EOS region r; "bics"
// entry (r x H + i) x H + k couples components i and k in region r.

class rmt_event_get_math_model_type final : public rmt_event_class<rmt_event_get_math_model_type>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_MATH_MODEL_TYPE;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  // The caller's output is a plain int32_t while the member holds the enumeration; black oil is
  // the value before an answer.
  int32_t *math_model_type_out = nullptr;
  orvn_api_math_model_type_t math_model_type = ORVN_API_MATH_MODEL_TYPE__BLACK_OIL;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("math_model_type", &self::math_model_type, &self::math_model_type_out));
  }
};

class rmt_event_get_phase_presence final : public rmt_event_class<rmt_event_get_phase_presence>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_PHASE_PRESENCE;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  // Defaults to water, so an unset request asks about the water phase.
  orvn_api_phase_t phase = ORVN_API_PHASE__WATER;
  // Non-zero when the phase is present.
  int32_t *presence_out = nullptr;
  int32_t presence = 0;

  static constexpr auto fields ()
  {
    return std::tuple (request ("phase", &self::phase), answer ("presence", &self::presence, &self::presence_out));
  }
};

class rmt_event_get_unit_system final : public rmt_event_class<rmt_event_get_unit_system>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_UNIT_SYSTEM;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  // As with the model type, an int32_t output is paired with an enumeration member; SI is the
  // value before an answer.
  int32_t *unit_system_out = nullptr;
  orvn_api_unit_system_t unit_system = ORVN_API_UNIT_SYSTEM__SI;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("unit_system", &self::unit_system, &self::unit_system_out));
  }
};

class rmt_event_get_number_of_pvt_regions final
  : public rmt_event_class<rmt_event_get_number_of_pvt_regions, rmt_event_t, rmt_with_callback>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_NUMBER_OF_PVT_REGIONS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  // P sizes the PVT-indexed arrays: the black-oil densities have 3 x P entries and the water
  // densities have P.
  int32_t *n_pvt_reg_out = nullptr;
  int32_t n_pvt_reg = 0;

  static constexpr auto fields () { return std::tuple (answer ("n_pvt_reg", &self::n_pvt_reg, &self::n_pvt_reg_out)); }
};

// Three values for each PVT region.
class rmt_event_black_oil__get_sc_densities final : public rmt_event_class<rmt_event_black_oil__get_sc_densities>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_BLACK_OIL__GET_SC_DENSITIES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  // Example: P = 2 gives 6 doubles.
  rmt_output_array<double> sc_densities_out;
  std::vector<double> sc_densities;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("sc_densities", &self::sc_densities, &self::sc_densities_out));
  }
};

class rmt_event_compos__get_number_of_water_components final
  : public rmt_event_class<rmt_event_compos__get_number_of_water_components, rmt_event_t, rmt_with_callback>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_COMPOS__GET_NUMBER_OF_WATER_COMPONENTS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  // W, the length of the water component name list.
  int32_t *n_wat_comps_out = nullptr;
  int32_t n_wat_comps = 0;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("n_wat_comps", &self::n_wat_comps, &self::n_wat_comps_out));
  }
};

class rmt_event_compos__get_water_component_names final
  : public rmt_event_class<rmt_event_compos__get_water_component_names, rmt_event_t, rmt_with_callback>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_COMPOS__GET_WATER_COMPONENT_NAMES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  // W names, held as orvn_string and handed out as Orvapi_string entries.
  rmt_output_array<Orvapi_string> wat_component_names_out;
  std::vector<orvn_string> wat_component_names;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("wat_component_names", &self::wat_component_names, &self::wat_component_names_out));
  }
};

class rmt_event_compos__get_number_of_hydrocarbon_components final
  : public rmt_event_class<rmt_event_compos__get_number_of_hydrocarbon_components, rmt_event_t, rmt_with_callback>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_COMPOS__GET_NUMBER_OF_HYDROCARBON_COMPONENTS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  // H sizes the hydrocarbon name list and enters both matrix layouts, the component properties and
  // the interaction coefficients.
  int32_t *n_hc_comps_out = nullptr;
  int32_t n_hc_comps = 0;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("n_hc_comps", &self::n_hc_comps, &self::n_hc_comps_out));
  }
};

class rmt_event_compos__get_hc_component_names final
  : public rmt_event_class<rmt_event_compos__get_hc_component_names, rmt_event_t, rmt_with_callback>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_COMPOS__GET_HC_COMPONENT_NAMES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  // H names, held as orvn_string and handed out as Orvapi_string entries.
  rmt_output_array<Orvapi_string> hc_component_names_out;
  std::vector<orvn_string> hc_component_names;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("hc_component_names", &self::hc_component_names, &self::hc_component_names_out));
  }
};

class rmt_event_compos__get_number_of_eos_regions final
  : public rmt_event_class<rmt_event_compos__get_number_of_eos_regions, rmt_event_t, rmt_with_callback>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_COMPOS__GET_NUMBER_OF_EOS_REGIONS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  // E is the outer dimension of both the component-property values and the coefficient block.
  int32_t *n_eos_regs_out = nullptr;
  int32_t n_eos_regs = 0;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("n_eos_regs", &self::n_eos_regs, &self::n_eos_regs_out));
  }
};

class rmt_event_isotherm_compos__get_eos_types final
  : public rmt_event_class<rmt_event_isotherm_compos__get_eos_types>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_ISOTHERM_COMPOS__GET_EOS_TYPES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  // Enumerations are held here, while the caller's array takes int32_t entries.
  rmt_output_array<int32_t> eos_types_out;
  std::vector<orvn_api_eos_type_t> eos_types;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("eos_types", &self::eos_types, &self::eos_types_out));
  }
};

class rmt_event_compos__get_component_properties final
  : public rmt_event_class<rmt_event_compos__get_component_properties>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_COMPOS__GET_COMPONENT_PROPERTIES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  // properties fixes m, and its order sets j in the values layout.
  std::vector<orvn_api_component_property_t> properties;
  rmt_output_array<double> values_out;
  // Example: E = 2, m = 3 and H = 4 give 24 values; property 2 of component 3 in region 1 sits at
  // (1 x 3 + 2) x 4 + 3 = 23.
  std::vector<double> values;

  static constexpr auto fields ()
  {
    return std::tuple (request ("properties", &self::properties), answer ("values", &self::values, &self::values_out));
  }
};

class rmt_event_isotherm_compos__get_component_binary_interaction_coefficients final
  : public rmt_event_class<rmt_event_isotherm_compos__get_component_binary_interaction_coefficients>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_ISOTHERM_COMPOS__GET_COMPONENT_BINARY_INTERACTION_COEFFICIENTS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  rmt_output_array<double> bics_out;
  // Example: E = 2 and H = 4 give 32 values; components 2 and 0 of region 1 couple at (1 x 4 + 2)
  // x 4 + 0 = 24.
  std::vector<double> bics;

  static constexpr auto fields () { return std::tuple (answer ("bics", &self::bics, &self::bics_out)); }
};

class rmt_event_compos__is_miscible_option_enabled final
  : public rmt_event_class<rmt_event_compos__is_miscible_option_enabled>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_COMPOS__IS_MISCIBLE_OPTION_ENABLED;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  int32_t *is_miscible_option_enabled_out = nullptr;
  // An int32_t flag with no request; it is zero before an answer.
  int32_t is_miscible_option_enabled = 0;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("is_miscible_option_enabled", &self::is_miscible_option_enabled,
                               &self::is_miscible_option_enabled_out));
  }
};

// One value for each PVT region.
class rmt_event_compos__get_water_sc_densities final
  : public rmt_event_class<rmt_event_compos__get_water_sc_densities>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_COMPOS__GET_WATER_SC_DENSITIES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  rmt_output_array<double> water_sc_densities_out;
  // Its length matches P from the PVT region count, against 3 x P for the black-oil densities.
  std::vector<double> water_sc_densities;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("water_sc_densities", &self::water_sc_densities, &self::water_sc_densities_out));
  }
};

class rmt_event_get_default_bhp_limits final : public rmt_event_class<rmt_event_get_default_bhp_limits>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_DEFAULT_BHP_LIMITS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({15});

  // Both limits come back in one answer, each through its own caller pointer and its own wire
  // variable.
  double *default_prod_bhp_limit_out = nullptr;
  double default_prod_bhp_limit = 0;
  double *default_inj_bhp_limit_out = nullptr;
  double default_inj_bhp_limit = 0;

  static constexpr auto fields ()
  {
    return std::tuple (
      answer ("default_prod_bhp_limit", &self::default_prod_bhp_limit, &self::default_prod_bhp_limit_out),
      answer ("default_inj_bhp_limit", &self::default_inj_bhp_limit, &self::default_inj_bhp_limit_out));
  }
};
