/*
 * Answers a client's questions about one well from the tank simulation's state without changing
 * it. Parameter reads go through well_parameter's switch over rates, totals and other well state.
 * The mnemonic table maps names to sums of those parameters, and component reads take the
 * compositional stream figures. The IPR functions build one straight line per well and phase with
 * make_ipr_line, holding tank pressure, BHP limit and slope. They read from it the curve, a BHP
 * for a rate or the maximal rate.
 */
#include "stand_in/well_performance.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <fmt/format.h>

#include "foundation/vocabulary/rmt_error_codes.h"
#include "stand_in/component_streams.h"
#include "stand_in/user_words.h"
#include "stand_in/well_controls.h"

namespace
{

// One entry of the mnemonic table: a name and the well parameters added to give its value.
struct mnemonic_t
{
  std::string_view name;
  // The value is the sum of these parameters.
  std::initializer_list<orvn_api_well_parameter_t> parameters;
};

// Searched in order by exact, case-sensitive name; WLPR and WLPT add water and oil, and every
// other mnemonic reads a single parameter.
const mnemonic_t mnemonics[] = {
  {"WWPR", {ORVN_API_WELL_PARAMETER__WATER_RATE}},
  {"WOPR", {ORVN_API_WELL_PARAMETER__OIL_RATE}},
  {"WGPR", {ORVN_API_WELL_PARAMETER__GAS_RATE}},
  {"WLPR", {ORVN_API_WELL_PARAMETER__WATER_RATE, ORVN_API_WELL_PARAMETER__OIL_RATE}},
  {"WWIR", {ORVN_API_WELL_PARAMETER__WATER_INJ}},
  {"WOIR", {ORVN_API_WELL_PARAMETER__OIL_INJ}},
  {"WGIR", {ORVN_API_WELL_PARAMETER__GAS_INJ}},
  {"WWPT", {ORVN_API_WELL_PARAMETER__ACCUM_WATER_RATE}},
  {"WOPT", {ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE}},
  {"WGPT", {ORVN_API_WELL_PARAMETER__ACCUM_GAS_RATE}},
  {"WLPT", {ORVN_API_WELL_PARAMETER__ACCUM_WATER_RATE, ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE}},
  {"WWIT", {ORVN_API_WELL_PARAMETER__ACCUM_WATER_INJ}},
  {"WOIT", {ORVN_API_WELL_PARAMETER__ACCUM_OIL_INJ}},
  {"WGIT", {ORVN_API_WELL_PARAMETER__ACCUM_GAS_INJ}},
  {"WBHP", {ORVN_API_WELL_PARAMETER__BHP}},
  {"WTHP", {ORVN_API_WELL_PARAMETER__THP}},
  {"WBP9", {ORVN_API_WELL_PARAMETER__WBP9}},
  {"WPI", {ORVN_API_WELL_PARAMETER__PI}},
  {"WEFF", {ORVN_API_WELL_PARAMETER__EFAC}},
};

// Reservoir volume of water plus oil for surface volumes of each phase.
double reservoir_liquid (const phase_values_t &surface, const phase_values_t &factors)
{
  // Surface volumes times volume factors give reservoir volumes: 10 water at factor 1.0 plus 20
  // oil at 1.2 make 34.
  return surface[ORVN_API_PHASE__WATER] * factors[ORVN_API_PHASE__WATER]
         + surface[ORVN_API_PHASE__OIL] * factors[ORVN_API_PHASE__OIL];
}

// How a well's IPR of one phase runs. make_ipr_line fills every field
// whenever it succeeds; the zeros only spare the optimiser from guessing
// that it might not (it cannot see that an error it returns is never ok, and
// warns of maybe-uninitialized fields in its callers).
struct ipr_line_t
{
  double pressure = 0;   // tank pressure: rate 0
  double limit = 0;      // BHP at the maximal rate
  // Surface rate of the phase per unit of (p - BHP) for production, of
  // (BHP - p) for injection.
  double slope = 0;
  bool injection = false;

  // Rates are clamped at 0, so a BHP on the wrong side of the tank pressure gives 0 rather than a
  // flow the other way. Example: slope 4, producer, p 200, bhp 190 gives 40.
  double rate_at (double bhp) const { return std::max (0.0, slope * (injection ? bhp - pressure : pressure - bhp)); }
};

rmt_error_t phase_error (int32_t phase)
{
  return rmt_error_t (RMT_ERROR_WRONG_REQUEST_DATA, fmt::format ("the model has no phase {}", phase_word (phase)));
}

// A shut well with an IPR shut phase set gets an injection curve; any other well that is not an
// injector, a shut one without that phase included, gets a production curve.
bool injection_mode (const well_state_t &state)
{
  if (state.controls.status == ORVN_WELL_STATUS__INJECTOR)
    return true;
  return !well_is_open (state.controls) && state.ipr_shut_phase != ORVN_API_PHASE__INVALID;
}

bool valid_phase (int32_t phase)
{
  return phase >= 0 && phase < phase_count;
}

// A well produces no phase that the model lacks (its curve stays at rate
// 0), and cannot inject one.
rmt_error_t make_ipr_line (const tank_simulation_t &simulation, int well, int32_t phase, ipr_line_t &line)
{
  const stand_in_model_t &model = simulation.model ();
  const well_state_t &state = simulation.well (well);
  line.injection = injection_mode (state);
  // The phase index is checked before it indexes model.phases, the volume factors and the fluid
  // fractions.
  if (!valid_phase (phase) || (line.injection && !model.phases[phase]))
    return phase_error (phase);
  const well_description_t &controls = state.controls;
  double factor = model.tank.volume_factors[phase];
  line.pressure = simulation.pressure ();
  if (line.injection)
    {
      line.limit = injector_bhp_limit (controls, model);
      // All injected fluid is the phase, so the slope is PI over its volume factor; a producer
      // scales that by the phase's share of the tank fluid: PI 10, share 0.5, factor 1.25 give 4.
      line.slope = controls.productivity_index / factor;
    }
  else
    {
      line.limit = producer_bhp_limit (controls, model);
      line.slope = controls.productivity_index * simulation.fluid_fractions ()[phase] / factor;
    }
  return rmt_error_t ();
}

rmt_error_t need_compositional (const stand_in_model_t &model)
{
  if (model.compositional ())
    return rmt_error_t ();
  return rmt_error_t (RMT_ERROR_WRONG_MODEL_TYPE, "the request needs a compositional model");
}

}

rmt_error_t well_parameter (const tank_simulation_t &simulation, int well, int32_t parameter, double &value)
{
  const stand_in_model_t &model = simulation.model ();
  const well_state_t &state = simulation.well (well);
  const phase_values_t &factors = model.tank.volume_factors;
  // PVT regions count from 1 in the controls and from 0 in the model's list.
  const phase_values_t &densities = model.pvt_regions[state.controls.pvt_region - 1];
  switch (parameter)
    {
    case ORVN_API_WELL_PARAMETER__WATER_RATE:
    case ORVN_API_WELL_PARAMETER__OIL_RATE:
      // The offset from WATER_RATE is the index into production_rates: 0 for WATER_RATE, 1 for
      // OIL_RATE; the same pattern serves the injection rates and both kinds of totals below.
      value = state.production_rates[parameter - ORVN_API_WELL_PARAMETER__WATER_RATE];
      break;
    case ORVN_API_WELL_PARAMETER__GAS_RATE:
      value = state.production_rates[ORVN_API_PHASE__GAS];
      break;
    case ORVN_API_WELL_PARAMETER__RC_LIQUID_RATE:
      // Liquid in reservoir volume is built from the surface figures on each call rather than
      // stored.
      value = reservoir_liquid (state.production_rates, factors);
      break;
    case ORVN_API_WELL_PARAMETER__WATER_INJ:
    case ORVN_API_WELL_PARAMETER__OIL_INJ:
      value = state.injection_rates[parameter - ORVN_API_WELL_PARAMETER__WATER_INJ];
      break;
    case ORVN_API_WELL_PARAMETER__GAS_INJ:
      value = state.injection_rates[ORVN_API_PHASE__GAS];
      break;
    case ORVN_API_WELL_PARAMETER__RC_LIQUID_INJ:
      value = reservoir_liquid (state.injection_rates, factors);
      break;
    case ORVN_API_WELL_PARAMETER__ACCUM_WATER_RATE:
    case ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE:
      value = state.production_totals[parameter - ORVN_API_WELL_PARAMETER__ACCUM_WATER_RATE];
      break;
    case ORVN_API_WELL_PARAMETER__ACCUM_GAS_RATE:
      value = state.production_totals[ORVN_API_PHASE__GAS];
      break;
    case ORVN_API_WELL_PARAMETER__ACCUM_RC_LIQUID_RATE:
      value = reservoir_liquid (state.production_totals, factors);
      break;
    case ORVN_API_WELL_PARAMETER__ACCUM_WATER_INJ:
    case ORVN_API_WELL_PARAMETER__ACCUM_OIL_INJ:
      value = state.injection_totals[parameter - ORVN_API_WELL_PARAMETER__ACCUM_WATER_INJ];
      break;
    case ORVN_API_WELL_PARAMETER__ACCUM_GAS_INJ:
      value = state.injection_totals[ORVN_API_PHASE__GAS];
      break;
    case ORVN_API_WELL_PARAMETER__ACCUM_RC_LIQUID_INJ:
      value = reservoir_liquid (state.injection_totals, factors);
      break;
    case ORVN_API_WELL_PARAMETER__BHP:
      value = state.bottom_hole_pressure;
      break;
    case ORVN_API_WELL_PARAMETER__THP:
      // With no tubing model, the tubing head pressure is always reported as 0.
      value = 0;
      break;
    case ORVN_API_WELL_PARAMETER__BH_TEMPERATURE:
      value = state.bottom_hole_temperature;
      break;
    case ORVN_API_WELL_PARAMETER__WATER_SC_DENSITY:
    case ORVN_API_WELL_PARAMETER__OIL_SC_DENSITY:
    case ORVN_API_WELL_PARAMETER__GAS_SC_DENSITY:
      value = densities[parameter - ORVN_API_WELL_PARAMETER__WATER_SC_DENSITY];
      break;
    case ORVN_API_WELL_PARAMETER__WBP9:
      value = simulation.pressure ();
      break;
    case ORVN_API_WELL_PARAMETER__PI:
      value = state.controls.productivity_index;
      break;
    case ORVN_API_WELL_PARAMETER__EFAC:
      value = state.controls.efficiency_factor;
      break;
    default:
      // Any parameter without a case here is refused, leaving value as it was.
      return rmt_error_t (RMT_ERROR_INVALID_PARAMETER_REQUESTED,
                          fmt::format ("well parameter {} does not exist", parameter));
    }
  return rmt_error_t ();
}

rmt_error_t well_parameter_by_mnemonic (const tank_simulation_t &simulation, int well,
                                        std::string_view mnemonic, double &value)
{
  for (const mnemonic_t &entry : mnemonics)
    if (entry.name == mnemonic)
      {
        // The value is reset and the parts added, so WLPR with water 30 and oil 70 gives 100; the
        // first part that fails ends the loop with its error, leaving a partial sum in value.
        value = 0;
        for (orvn_api_well_parameter_t parameter : entry.parameters)
          {
            double part = 0;
            rmt_error_t got = well_parameter (simulation, well, parameter, part);
            if (!got.ok ())
              return got;
            value += part;
          }
        return rmt_error_t ();
      }
  // A long name is shortened: a client may send one as long as a frame.
  constexpr size_t shown = 64;
  // Example: a 100-byte name is shown as its first 64 bytes, then "..." and the count 100.
  if (mnemonic.size () > shown)
    return rmt_error_t (RMT_ERROR_UNKNOWN_PARAM, fmt::format ("unknown well mnemonic '{}...' ({} bytes)",
                                                              mnemonic.substr (0, shown), mnemonic.size ()));
  return rmt_error_t (RMT_ERROR_UNKNOWN_PARAM, fmt::format ("unknown well mnemonic '{}'", mnemonic));
}

rmt_error_t component_well_parameter (const tank_simulation_t &simulation, int well, int32_t parameter,
                                      int component, double &value)
{
  const stand_in_model_t &model = simulation.model ();
  if (rmt_error_t error = need_compositional (model); !error.ok ())
    return error;
  // Components count water first: with 1 water and 5 hydrocarbon components, index 0 is water and
  // index 3 is hydrocarbon 2.
  const int water = static_cast<int> (model.water_components.size ());
  const int all = water + static_cast<int> (model.components.size ());
  if (component < 0 || component >= all)
    return rmt_error_t (RMT_ERROR_WRONG_REQUEST_DATA,
                        fmt::format ("component index {} is out of range: the model has {} components", component,
                                     all));
  // The parameter is range-checked before the water shortcut, so an unknown parameter is refused
  // for a water component too.
  if (parameter < 0 || parameter >= ORVN_API_COMPONENT_WELL_PARAMETER__INVALID)
    return rmt_error_t (RMT_ERROR_INVALID_PARAMETER_REQUESTED,
                        fmt::format ("component well parameter {} does not exist", parameter));
  if (component < water)
    {
      value = 0; // the oil and gas streams carry no water component
      return rmt_error_t ();
    }
  const std::size_t hydrocarbon = static_cast<std::size_t> (component - water);
  const well_state_t &state = simulation.well (well);
  switch (parameter)
    {
    case ORVN_API_COMPONENT_WELL_PARAMETER__OIL_MOLAR_RATE:
      value = state.component_rates.oil[hydrocarbon];
      break;
    case ORVN_API_COMPONENT_WELL_PARAMETER__GAS_MOLAR_RATE:
      value = state.component_rates.gas[hydrocarbon];
      break;
    case ORVN_API_COMPONENT_WELL_PARAMETER__OIL_MOLAR_ACCUM_RATE:
      value = state.component_totals.oil[hydrocarbon];
      break;
    default:
      // Reached by any remaining parameter in range, which reads the gas totals.
      value = state.component_totals.gas[hydrocarbon];
      break;
    }
  return rmt_error_t ();
}

rmt_error_t ipr_curve (const tank_simulation_t &simulation, int well, int32_t phase, std::vector<double> &rates,
                       std::vector<double> &bhps)
{
  ipr_line_t line;
  if (rmt_error_t error = make_ipr_line (simulation, well, phase, line); !error.ok ())
    return error;
  int points = simulation.ipr_points ();
  for (int k = 0; k < points; k++)
    {
      // Points run evenly from the tank pressure to the BHP limit: five points give shares 0,
      // 0.25, 0.5, 0.75 and 1. One point lies at the limit alone; zero points append nothing.
      double share = points == 1 ? 1.0 : double (k) / (points - 1);
      double bhp = line.pressure + (line.limit - line.pressure) * share;
      bhps.push_back (bhp);
      rates.push_back (line.rate_at (bhp));
    }
  return rmt_error_t ();
}

rmt_error_t bhp_at_rate (const tank_simulation_t &simulation, int well, int32_t phase, double rate, double &bhp)
{
  ipr_line_t line;
  if (rmt_error_t error = make_ipr_line (simulation, well, phase, line); !error.ok ())
    return error;
  // A rate whose BHP would lie more than the largest model number away from
  // the tank's pressure (any rate but 0 on a flat line) is refused before
  // it is divided: the quotient could overflow, which traps on a thread
  // with floating-point traps on.
  if (rate != 0 && !(line.slope > 0 && std::fabs (rate) <= line.slope * largest_model_value))
    return rmt_error_t (RMT_ERROR_REQUESTED_DATA_CANNOT_BE_COMPUTED,
                        fmt::format ("well '{}' cannot flow {} at rate {}", simulation.well (well).controls.name,
                                     phase_word (phase), rate));
  // Example: slope 2 and rate 10 give a drawdown of 5, so a producer's BHP is p - 5 and an
  // injector's p + 5; rate 0 gives p even on a flat line.
  const double drawdown = rate == 0 ? 0 : rate / line.slope;
  bhp = line.injection ? line.pressure + drawdown : line.pressure - drawdown;
  return rmt_error_t ();
}

rmt_error_t max_rate (const tank_simulation_t &simulation, int well, int32_t phase, double &rate)
{
  ipr_line_t line;
  if (rmt_error_t error = make_ipr_line (simulation, well, phase, line); !error.ok ())
    return error;
  // The maximal rate is the line's rate at the BHP limit, ignoring every rate limit; a limit on
  // the wrong side of the tank pressure gives 0.
  rate = line.rate_at (line.limit);
  return rmt_error_t ();
}

rmt_error_t max_rate_density (const tank_simulation_t &simulation, int well, int32_t phase, double &density)
{
  const stand_in_model_t &model = simulation.model ();
  // Only the index is checked here, not whether the model has the phase, and no IPR line is built.
  if (!valid_phase (phase))
    return phase_error (phase);
  density = model.pvt_regions[simulation.well (well).controls.pvt_region - 1][phase];
  return rmt_error_t ();
}

rmt_error_t max_rate_composition (const tank_simulation_t &simulation, int well, int32_t phase,
                                  std::vector<double> &fractions)
{
  const stand_in_model_t &model = simulation.model ();
  // The compositional check comes before the IPR line, so a wrong model is reported first; the
  // line supplies the injection mode that selects the stream.
  if (rmt_error_t error = need_compositional (model); !error.ok ())
    return error;
  ipr_line_t line;
  if (rmt_error_t error = make_ipr_line (simulation, well, phase, line); !error.ok ())
    return error;
  std::vector<double> stream = stream_fractions (model, simulation.well (well).controls, phase, line.injection);
  // Fractions are appended, so a caller reusing the vector keeps what it held.
  fractions.insert (fractions.end (), stream.begin (), stream.end ());
  return rmt_error_t ();
}
