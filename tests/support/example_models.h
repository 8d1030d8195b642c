/*
 * Holds the example models as plain aggregates: model_t gathers a model's file, type, units,
 * schedule, tank figures and fluid data, plus its wells (well_t) and components (component_t).
 * Each model below is an inline const built by aggregate initialization, so its braced values bind
 * to fields by position. Reordering or inserting a field therefore shifts every initializer.
 * repeat and join build the step lists, producer_bhp and injector_bhp resolve a well's BHP limit,
 * and all gathers the four models for checks that loop over them.
 */
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "Orvapi.h"

// The example models of examples/ as their files write them, copied by hand
// from the files: what the stand-in answers (directly or through the client
// library) is checked against these, never against its own reading of the
// files. Only Orvapi.h and the standard library.
namespace example_models
{

using phase_triple = std::array<double, 3>;
// Component properties in the order of Orvapi_component_property_t.
using property_row = std::array<double, 10>;

struct well_t
{
  std::string name;
  Orvapi_well_status_t status;
  Orvapi_well_status_t first_active;
  // Every well row fills both targets; the side a well does not use is BHP in each model below.
  Orvapi_producer_limit_t producer_target;
  Orvapi_injector_limit_t injector_target;
  Orvapi_phase_t injection_phase;
  double productivity_index;
  double efficiency_factor;
  int pvt_region;
  int eos_region;
  // Enabled limits and their values.
  std::map<int, double> producer_limits;
  // Keyed by Orvapi_injector_limit_t as an int, as producer_limits is by Orvapi_producer_limit_t.
  std::map<int, double> injector_limits;
  // Thermal injection parameters and their values; only the injectors of the two thermal models
  // fill it.
  std::map<int, double> thermal;
  // Where filled, it has as many values as the model has components, and they sum to 1 (GINJ in
  // compositional: 0.95, 0.05, 0, 0).
  std::vector<double> injected_gas;
};

struct component_t
{
  std::string name;
  double oil_fraction;
  double gas_fraction;
  property_row properties;
};

struct model_t
{
  std::string file;
  Orvapi_math_model_type_t type;
  Orvapi_unit_system_t units;
  std::array<bool, 3> phases;
  // START and the date after the last step, "YYYY-MM-DD HH:MM:SS".
  std::string start;
  std::string end;
  // Step lengths in days; their sum runs from start to end. For black_oil, 12 x 30.5 + 4 x 91.25 =
  // 366 + 365 = 731 days takes 2024-01-01 to 2026-01-01.
  std::vector<double> step_days;
  double pore_volume;
  double initial_pressure;
  // With pore_volume it forms the storage c x PV of check_material_balance; for black_oil, 1.2e-4
  // x 2.0e7 = 2400.
  double compressibility;
  phase_triple saturations;
  // check_material_balance multiplies these with the water, oil and gas totals, in that order.
  phase_triple volume_factors;
  double temperature;
  double default_producer_bhp;
  double default_injector_bhp;
  // One triple per PVT region; black_oil has two, and its wells' pvt_region takes 1 or 2.
  std::vector<phase_triple> pvt_densities;
  std::vector<Orvapi_eos_type_t> eos_types;
  bool miscible;
  std::vector<std::string> water_components;
  std::vector<component_t> components;
  // (EOS region from 1, first component, second component) -> coefficient.
  std::map<std::array<int, 3>, double> interactions;
  std::vector<well_t> wells;

  // True for the two model types with temperature; both thermal_compositional and well_controls_si
  // are of the thermal compositional type.
  bool thermal () const
  {
    return type == ORVN_API_MATH_MODEL_TYPE__TEMPERATURE_BLACK_OIL || type == ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL;
  }
  // BHP limit of a well as producer or injector: its own, else the default.
  double producer_bhp (const well_t &well) const
  {
    // For black_oil, P1 gets its own 60, while P2 has no BHP entry and gets the default 40.
    auto found = well.producer_limits.find (ORVN_API_PRODUCER_LIMIT__BHP);
    return found == well.producer_limits.end () ? default_producer_bhp : found->second;
  }
  double injector_bhp (const well_t &well) const
  {
    // For compositional, GINJ lists only a rate, so the default 450 comes back.
    auto found = well.injector_limits.find (ORVN_API_INJECTOR_LIMIT__BHP);
    return found == well.injector_limits.end () ? default_injector_bhp : found->second;
  }
};

// repeat (12, 30.5) gives twelve steps of 30.5 days.
inline std::vector<double> repeat (int count, double days) { return std::vector<double> (std::size_t (count), days); }

// a is taken by value, so the result is a fresh vector with b's values after a's.
inline std::vector<double> join (std::vector<double> a, const std::vector<double> &b)
{
  a.insert (a.end (), b.begin (), b.end ());
  return a;
}

// Short names for the status and phase values the well rows use.
constexpr auto producer = ORVN_WELL_STATUS__PRODUCER;
constexpr auto injector = ORVN_WELL_STATUS__INJECTOR;
constexpr auto shut = ORVN_WELL_STATUS__SHUT;
constexpr auto none = ORVN_WELL_STATUS__NONE;
constexpr auto no_phase = ORVN_API_PHASE__INVALID;

// Being black-oil, it leaves eos_types, water_components, components and interactions empty. Its
// well P3 is shut, with first_active none.
inline const model_t black_oil {
  "black_oil.data",
  ORVN_API_MATH_MODEL_TYPE__BLACK_OIL,
  ORVN_API_UNIT_SYSTEM__METRIC,
  {true, true, true},
  "2024-01-01 00:00:00",
  "2026-01-01 00:00:00",
  join (repeat (12, 30.5), repeat (4, 91.25)),
  2.0e7,
  250,
  1.2e-4,
  {0.25, 0.65, 0.10},
  {1.02, 1.30, 0.0045},
  85,
  40,
  400,
  {{1015, 840, 0.80}, {1030, 865, 0.85}},
  {},
  false,
  {},
  {},
  {},
  {
    {"P1", producer, producer, ORVN_API_PRODUCER_LIMIT__ORAT, ORVN_API_INJECTOR_LIMIT__BHP, no_phase, 40, 1, 1, 1,
     {{ORVN_API_PRODUCER_LIMIT__ORAT, 900}, {ORVN_API_PRODUCER_LIMIT__BHP, 60}}, {}, {}, {}},
    {"P2", producer, producer, ORVN_API_PRODUCER_LIMIT__LRAT, ORVN_API_INJECTOR_LIMIT__BHP, no_phase, 25, 0.9, 2, 1,
     {{ORVN_API_PRODUCER_LIMIT__LRAT, 700}, {ORVN_API_PRODUCER_LIMIT__WRAT, 300}}, {}, {}, {}},
    {"I1", injector, injector, ORVN_API_PRODUCER_LIMIT__BHP, ORVN_API_INJECTOR_LIMIT__RATE, ORVN_API_PHASE__WATER, 30,
     1, 1, 1, {}, {{ORVN_API_INJECTOR_LIMIT__RATE, 1200}, {ORVN_API_INJECTOR_LIMIT__BHP, 330}}, {}, {}},
    {"P3", shut, none, ORVN_API_PRODUCER_LIMIT__BHP, ORVN_API_INJECTOR_LIMIT__BHP, no_phase, 15, 1, 2, 1, {}, {}, {}, {}},
  },
};

// Two EOS regions, PR then SRK; the interactions use both, and GINJ sits in region 2.
inline const model_t compositional {
  "compositional.data",
  ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL,
  ORVN_API_UNIT_SYSTEM__METRIC,
  {true, true, true},
  "2025-03-01 06:00:00",
  "2026-10-22 06:00:00",
  join (repeat (10, 30), repeat (5, 60)),
  8.0e6,
  310,
  1.5e-4,
  {0.20, 0.15, 0.65},
  {1.01, 1.55, 0.0038},
  105,
  70,
  450,
  {{1020, 780, 0.92}},
  {ORVN_API_EOS_TYPE__PR, ORVN_API_EOS_TYPE__SRK},
  true,
  {"H2O"},
  {
    {"C1", 0.25, 0.82, {190.6, 46.0, 16.04, 0.011, 0.457, 0.078, 0.099, 0.099, -0.154, 77}},
    {"C3", 0.15, 0.12, {369.8, 42.5, 44.10, 0.152, 0.457, 0.078, 0.203, 0.203, -0.085, 150}},
    {"C6", 0.25, 0.05, {507.6, 30.1, 86.18, 0.301, 0.457, 0.078, 0.370, 0.370, -0.011, 271}},
    {"C10+", 0.35, 0.01, {660.0, 19.5, 180.0, 0.55, 0.457, 0.078, 0.75, 0.75, 0.05, 520}},
  },
  {{{1, 0, 2}, 0.03}, {{1, 0, 3}, 0.05}, {{2, 0, 1}, 0.01}, {{2, 0, 3}, 0.045}},
  {
    {"PROD", producer, producer, ORVN_API_PRODUCER_LIMIT__GRAT, ORVN_API_INJECTOR_LIMIT__BHP, no_phase, 18, 1, 1, 1,
     {{ORVN_API_PRODUCER_LIMIT__GRAT, 150000}, {ORVN_API_PRODUCER_LIMIT__BHP, 90}}, {}, {}, {}},
    {"GINJ", injector, injector, ORVN_API_PRODUCER_LIMIT__BHP, ORVN_API_INJECTOR_LIMIT__RATE, ORVN_API_PHASE__GAS, 600,
     1, 1, 2, {}, {{ORVN_API_INJECTOR_LIMIT__RATE, 120000}}, {}, {0.95, 0.05, 0, 0}},
  },
};

// Field units, and the third phase flag is off, matching a zero third saturation. STM1 carries
// steam quality and temperature.
inline const model_t thermal_compositional {
  "thermal_compositional.data",
  ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL,
  ORVN_API_UNIT_SYSTEM__FIELD,
  {true, true, false},
  "2023-06-15 00:00:00",
  "2024-06-09 00:00:00",
  repeat (24, 15),
  3.0e7,
  800,
  5.0e-6,
  {0.3, 0.7, 0},
  {1.01, 1.05, 1},
  120,
  100,
  1500,
  {{62.4, 60.5, 0.07}},
  {ORVN_API_EOS_TYPE__PR},
  false,
  {"H2O"},
  {
    {"LIGHT", 0.2, 1, {1100, 350, 120, 0, 0, 0, 0, 0, 0, 0}},
    {"HEAVY", 0.8, 0, {1500, 150, 550, 0, 0, 0, 0, 0, 0, 0}},
  },
  {{{1, 0, 1}, 0.02}},
  {
    {"HP1", producer, producer, ORVN_API_PRODUCER_LIMIT__LRAT, ORVN_API_INJECTOR_LIMIT__BHP, no_phase, 2.5, 1, 1, 1,
     {{ORVN_API_PRODUCER_LIMIT__LRAT, 800}}, {}, {}, {}},
    {"STM1", injector, injector, ORVN_API_PRODUCER_LIMIT__BHP, ORVN_API_INJECTOR_LIMIT__RATE, ORVN_API_PHASE__WATER, 4,
     1, 1, 1, {}, {{ORVN_API_INJECTOR_LIMIT__RATE, 1000}},
     {{ORVN_API_THERMAL_INJECTION_PARAMETER__STEAM_QUALITY, 0.7}, {ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE, 450}},
     {}},
  },
};

// Pressures here are in the SI unit (2.8e7 initial). PROD1 carries four producer limits, so
// producer_bhp returns its own 12345678.9. PROD2 is shut but keeps a BHP of 1.5e7.
inline const model_t well_controls_si {
  "well_controls_si.data",
  ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL,
  ORVN_API_UNIT_SYSTEM__SI,
  {true, true, true},
  "2026-01-01 00:00:00",
  "2027-06-25 00:00:00",
  join (repeat (6, 30), repeat (4, 90)),
  5.0e6,
  2.8e7,
  1.0e-9,
  {0.25, 0.55, 0.20},
  {1.02, 1.25, 0.004},
  360,
  1.0e7,
  4.5e7,
  {{1025, 830, 0.85}},
  {ORVN_API_EOS_TYPE__PR},
  false,
  {"H2O"},
  {
    {"C1", 0.30, 0.85, {190.6, 4.599e6, 16.04, 0.011, 0, 0, 0, 0, 0, 0}},
    {"C4", 0.30, 0.12, {425.1, 3.796e6, 58.12, 0.2, 0, 0, 0, 0, 0, 0}},
    {"C12", 0.40, 0.03, {658.0, 1.824e6, 170.3, 0.575, 0, 0, 0, 0, 0, 0}},
  },
  {{{1, 0, 2}, 0.035}},
  {
    {"PROD1", producer, producer, ORVN_API_PRODUCER_LIMIT__RESV, ORVN_API_INJECTOR_LIMIT__BHP, no_phase, 1.0e-3, 0.9375,
     1, 1,
     {{ORVN_API_PRODUCER_LIMIT__RESV, 1500},
      {ORVN_API_PRODUCER_LIMIT__DRAW, 4.0e6},
      {ORVN_API_PRODUCER_LIMIT__BHP, 12345678.9},
      {ORVN_API_PRODUCER_LIMIT__ORAT, 900.125}},
     {}, {}, {}},
    {"WINJ", injector, injector, ORVN_API_PRODUCER_LIMIT__BHP, ORVN_API_INJECTOR_LIMIT__RESV, ORVN_API_PHASE__WATER,
     1.0e-3, 0.85, 1, 1, {}, {{ORVN_API_INJECTOR_LIMIT__RESV, 900}, {ORVN_API_INJECTOR_LIMIT__BHP, 33333333.3}},
     {{ORVN_API_THERMAL_INJECTION_PARAMETER__STEAM_QUALITY, 0.75},
      {ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE, 473.15},
      {ORVN_API_THERMAL_INJECTION_PARAMETER__PRESSURE, 3.1e7}},
     {}},
    {"GINJ", injector, injector, ORVN_API_PRODUCER_LIMIT__BHP, ORVN_API_INJECTOR_LIMIT__RATE, ORVN_API_PHASE__GAS, 2.0e-4,
     1, 1, 1, {}, {{ORVN_API_INJECTOR_LIMIT__RATE, 150000}, {ORVN_API_INJECTOR_LIMIT__BHP, 4.2e7}}, {}, {0.2, 0.3, 0.5}},
    {"PROD2", shut, none, ORVN_API_PRODUCER_LIMIT__BHP, ORVN_API_INJECTOR_LIMIT__BHP, no_phase, 5.0e-4, 1, 1, 1,
     {{ORVN_API_PRODUCER_LIMIT__BHP, 1.5e7}}, {}, {}, {}},
  },
};

// The four models in the order they are defined; as inline variables they are one object each
// across the whole program.
inline const model_t *const all[] = {&black_oil, &compositional, &thermal_compositional, &well_controls_si};

}
