#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/time_moment.h"
#include "protocol/wire/api_enumerations.h"

// The description of a stand-in model as its model file gives it: a single
// tank of fluid, its regions and components, and its wells with their
// initial controls. Plain value types; not thread-safe.
//
// Per-phase arrays are indexed by orvn_api_phase_t: water 0, oil 1, gas 2.
// Volumes and rates are in the units of the model's unit system; the
// stand-in converts nothing. Time is in days.

constexpr int phase_count = ORVN_API_PHASE__INVALID;
constexpr int producer_limit_count = ORVN_API_PRODUCER_LIMIT__INVALID;
constexpr int injector_limit_count = ORVN_API_INJECTOR_LIMIT__INVALID;
constexpr int thermal_parameter_count = ORVN_API_THERMAL_INJECTION_PARAMETER__INVALID;
constexpr int component_property_count = ORVN_API_COMPONENT_PROPERTY__INVALID;

using phase_values_t = std::array<double, phase_count>;

// Every number of a model (file values and the values clients set) is 0
// or lies between these two in size. Within them no sum, product or
// quotient the tank computes leaves the finite doubles: the smallest
// storage (compressibility x pore volume) is 1e-60, the largest rate about
// 1e120.
constexpr double smallest_model_value = 1e-30;
constexpr double largest_model_value = 1e30;

// Whether `value` is 0 (of either sign) or lies within those bounds in
// size. Told from the value's bits before any comparison: a thread that
// treats subnormal numbers as 0 (denormals-are-zero, as the library's own
// threads run) would take 1e-310 for 0 in a comparison, and a NaN or an
// infinity is never in range and raises nothing here.
inline bool model_value_in_range (double value)
{
  constexpr std::uint64_t sign = std::uint64_t (1) << 63;
  constexpr std::uint64_t exponent = std::uint64_t (0x7FF) << 52;
  const std::uint64_t size_bits = std::bit_cast<std::uint64_t> (value) & ~sign;
  if (size_bits == 0)
    return true;
  if ((size_bits & exponent) == 0 || (size_bits & exponent) == exponent)
    return false;
  const double size = std::bit_cast<double> (size_bits);
  return size >= smallest_model_value && size <= largest_model_value;
}

// Which entries of a list of well limits (or thermal parameters) are
// enabled, and their values.
template <int count>
struct limit_set_t
{
  std::array<bool, count> enabled{};
  std::array<double, count> values{};

  void enable (int kind, double value)
  {
    enabled[kind] = true;
    values[kind] = value;
  }
  void disable (int kind) { enabled[kind] = false; }
};

struct tank_description_t
{
  double pore_volume = 0;
  double initial_pressure = 0;
  // Total compressibility, per pressure unit.
  double compressibility = 0;
  // Initial share of the pore volume of each phase; they add up to 1.
  phase_values_t saturations{};
  // Reservoir volume per surface volume of each phase, constant.
  phase_values_t volume_factors{1, 1, 1};
  double temperature = 0;
};

struct eos_region_t
{
  orvn_api_eos_type_t eos_type = ORVN_API_EOS_TYPE__PR;
  // Binary interaction coefficients of the hydrocarbon components, H x H,
  // row by row; symmetric.
  std::vector<double> interaction_coefficients;
};

struct hydrocarbon_component_t
{
  std::string name;
  // Indexed by orvn_api_component_property_t; the same in every EOS region.
  std::array<double, component_property_count> properties{};
  // Mole fraction of the component in the produced oil and gas streams.
  double oil_fraction = 0;
  double gas_fraction = 0;
};

struct well_description_t
{
  std::string name;
  // PRODUCER or INJECTOR: what the well is when it is open.
  orvn_api_well_status_t kind = ORVN_WELL_STATUS__PRODUCER;
  // PRODUCER, INJECTOR, SHUT or STOP.
  orvn_api_well_status_t status = ORVN_WELL_STATUS__SHUT;
  orvn_api_producer_limit_t producer_target = ORVN_API_PRODUCER_LIMIT__BHP;
  orvn_api_injector_limit_t injector_target = ORVN_API_INJECTOR_LIMIT__BHP;
  limit_set_t<producer_limit_count> producer_limits;
  limit_set_t<injector_limit_count> injector_limits;
  // The injected phase; INVALID for a well that injects nothing.
  orvn_api_phase_t injection_phase = ORVN_API_PHASE__INVALID;
  // Reservoir volume rate per pressure difference.
  double productivity_index = 0;
  // Share of the time the well flows: totals and the tank see rate x factor.
  double efficiency_factor = 1;
  // Region numbers from 1.
  int pvt_region = 1;
  int eos_region = 1;
  limit_set_t<thermal_parameter_count> thermal_parameters;
  // Mole fractions of the injected gas, one per hydrocarbon component, or
  // empty when none was set.
  std::vector<double> injected_gas;
};

struct stand_in_model_t
{
  orvn_api_math_model_type_t model_type = ORVN_API_MATH_MODEL_TYPE__BLACK_OIL;
  orvn_api_unit_system_t unit_system = ORVN_API_UNIT_SYSTEM__METRIC;
  std::array<bool, phase_count> phases{};
  time_moment_record start;
  // Length of each time step in days.
  std::vector<double> step_days;
  tank_description_t tank;
  double default_producer_bhp = 0;
  double default_injector_bhp = 0;
  // Surface densities of water, oil and gas, one entry per PVT region.
  std::vector<phase_values_t> pvt_regions;
  // One entry per EOS region (compositional models).
  std::vector<eos_region_t> eos_regions;
  std::vector<hydrocarbon_component_t> components;
  std::vector<std::string> water_components;
  bool miscible = false;
  std::vector<well_description_t> wells;

  bool compositional () const
  {
    return model_type == ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL
           || model_type == ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL;
  }
  bool thermal () const
  {
    return model_type == ORVN_API_MATH_MODEL_TYPE__TEMPERATURE_BLACK_OIL
           || model_type == ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL;
  }
};
