/*
 * Computes one well's reservoir volume rate in the tank and checks that its controls can run.
 * well_reservoir_rate takes the pressure-driven rate from the productivity index and the BHP
 * limit, then caps it with producer_rate_cap or injector_rate_cap. Those caps turn each enabled
 * limit into a reservoir rate and keep the smallest. check_well_controls validates target, limit
 * and injection phase beforehand, so the rate code can index by them. Error and problem texts name
 * values through the user words.
 */
#include "stand_in/well_controls.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "foundation/vocabulary/rmt_error_codes.h"
#include "stand_in/user_words.h"

namespace
{

// Infinity is the identity of std::min, so a cap that no enabled limit lowers stays infinite and
// the PI term alone sets the rate.
constexpr double unlimited = std::numeric_limits<double>::infinity ();

// The largest reservoir rate that keeps a surface rate limit: the stream
// carries share / factor surface volume per reservoir volume.
double reservoir_cap (double limit, double surface_per_reservoir)
{
  // For example, a limit of 100 on a phase with 0.4 surface volume per reservoir volume allows
  // 250. A stream without the phase (share 0) leaves the cap unlimited rather than dividing by
  // zero.
  return surface_per_reservoir > 0 ? limit / surface_per_reservoir : unlimited;
}

double producer_rate_cap (const well_description_t &well, const stand_in_model_t &model,
                          const phase_values_t &fractions)
{
  const phase_values_t &factors = model.tank.volume_factors;
  // Example: an oil share of 0.6 and volume factor 1.2 give 0.5 surface volume of oil per
  // reservoir volume drawn.
  phase_values_t surface; // surface volume of each phase per reservoir volume drawn
  for (int phase = 0; phase < phase_count; phase++)
    surface[phase] = fractions[phase] / factors[phase];
  double cap = unlimited;
  const auto &limits = well.producer_limits;
  auto apply = [&] (int kind, double surface_per_reservoir) {
    if (limits.enabled[kind])
      cap = std::min (cap, reservoir_cap (limits.values[kind], surface_per_reservoir));
  };
  apply (ORVN_API_PRODUCER_LIMIT__ORAT, surface[ORVN_API_PHASE__OIL]);
  apply (ORVN_API_PRODUCER_LIMIT__WRAT, surface[ORVN_API_PHASE__WATER]);
  apply (ORVN_API_PRODUCER_LIMIT__GRAT, surface[ORVN_API_PHASE__GAS]);
  // Liquid adds the oil and water surface volumes per reservoir volume, so LRAT caps both
  // together.
  apply (ORVN_API_PRODUCER_LIMIT__LRAT, surface[ORVN_API_PHASE__OIL] + surface[ORVN_API_PHASE__WATER]);
  // RESV already limits reservoir volume, so its factor is 1 and the limit passes unchanged.
  apply (ORVN_API_PRODUCER_LIMIT__RESV, 1);
  // DRAW caps the drawdown rather than a rate, so it becomes the rate PI times the allowed
  // drawdown.
  if (limits.enabled[ORVN_API_PRODUCER_LIMIT__DRAW])
    cap = std::min (cap, well.productivity_index * limits.values[ORVN_API_PRODUCER_LIMIT__DRAW]);
  return cap;
}

double injector_rate_cap (const well_description_t &well, const stand_in_model_t &model)
{
  double cap = unlimited;
  const auto &limits = well.injector_limits;
  if (limits.enabled[ORVN_API_INJECTOR_LIMIT__RATE])
    cap = limits.values[ORVN_API_INJECTOR_LIMIT__RATE] * model.tank.volume_factors[well.injection_phase];
  if (limits.enabled[ORVN_API_INJECTOR_LIMIT__RESV])
    cap = std::min (cap, limits.values[ORVN_API_INJECTOR_LIMIT__RESV]);
  return cap;
}

rmt_error_t inconsistent (const well_description_t &well, const std::string &what)
{
  return rmt_error_t (RMT_ERROR_INCONSISTENT_NEW_CONTROLS, fmt::format ("well '{}': {}", well.name, what));
}

}

// BHP is accepted as a target even without an enabled limit; DRAW and the kinds that do not act
// are refused.
bool producer_target_supported (int32_t target)
{
  switch (target)
    {
    case ORVN_API_PRODUCER_LIMIT__ORAT:
    case ORVN_API_PRODUCER_LIMIT__WRAT:
    case ORVN_API_PRODUCER_LIMIT__GRAT:
    case ORVN_API_PRODUCER_LIMIT__LRAT:
    case ORVN_API_PRODUCER_LIMIT__RESV:
    case ORVN_API_PRODUCER_LIMIT__BHP:
      return true;
    default:
      return false;
    }
}

bool injector_target_supported (int32_t target)
{
  return target == ORVN_API_INJECTOR_LIMIT__RATE || target == ORVN_API_INJECTOR_LIMIT__RESV
         || target == ORVN_API_INJECTOR_LIMIT__BHP;
}

double producer_bhp_limit (const well_description_t &well, const stand_in_model_t &model)
{
  const auto &limits = well.producer_limits;
  return limits.enabled[ORVN_API_PRODUCER_LIMIT__BHP] ? limits.values[ORVN_API_PRODUCER_LIMIT__BHP]
                                                       : model.default_producer_bhp;
}

double injector_bhp_limit (const well_description_t &well, const stand_in_model_t &model)
{
  const auto &limits = well.injector_limits;
  return limits.enabled[ORVN_API_INJECTOR_LIMIT__BHP] ? limits.values[ORVN_API_INJECTOR_LIMIT__BHP]
                                                       : model.default_injector_bhp;
}

bool well_is_open (const well_description_t &well)
{
  return well.status == ORVN_WELL_STATUS__PRODUCER || well.status == ORVN_WELL_STATUS__INJECTOR;
}

rmt_error_t check_well_controls (const well_description_t &well, const stand_in_model_t &model)
{
  // Targets are checked for every status, shut wells included, and before anything indexes the
  // enabled flags with them.
  if (!producer_target_supported (well.producer_target))
    return inconsistent (
      well, fmt::format ("producer target {} is not supported", producer_limit_word (well.producer_target)));
  if (!injector_target_supported (well.injector_target))
    return inconsistent (
      well, fmt::format ("injector target {} is not supported", injector_limit_word (well.injector_target)));
  if (well.status == ORVN_WELL_STATUS__PRODUCER && well.producer_target != ORVN_API_PRODUCER_LIMIT__BHP
      && !well.producer_limits.enabled[well.producer_target])
    return inconsistent (well,
                         fmt::format ("target {} has no enabled limit", producer_limit_word (well.producer_target)));
  // Only an injector needs an injection phase, so every other status is done here.
  if (well.status != ORVN_WELL_STATUS__INJECTOR)
    return rmt_error_t ();
  // The range test comes first so model.phases is never indexed by a bad phase.
  if (well.injection_phase < 0 || well.injection_phase >= phase_count || !model.phases[well.injection_phase])
    return inconsistent (well, "an injector needs an injection phase that the model has");
  if (well.injector_target != ORVN_API_INJECTOR_LIMIT__BHP && !well.injector_limits.enabled[well.injector_target])
    return inconsistent (well,
                         fmt::format ("target {} has no enabled limit", injector_limit_word (well.injector_target)));
  return rmt_error_t ();
}

std::string thermal_value_problem (int32_t parameter, double value)
{
  if (parameter < 0 || parameter >= thermal_parameter_count)
    return fmt::format ("thermal parameter {} does not exist", parameter);
  std::string name = thermal_parameter_word (parameter);
  if (!model_value_in_range (value))
    return fmt::format ("{} {} is not 0 or a number from {:g} to {:g} in size", name, value, smallest_model_value,
                        largest_model_value);
  // The negated test also refuses a NaN.
  if (parameter == ORVN_API_THERMAL_INJECTION_PARAMETER__STEAM_QUALITY && !(value >= 0 && value <= 1))
    return fmt::format ("{} {} is not in [0, 1]", name, value);
  if ((parameter == ORVN_API_THERMAL_INJECTION_PARAMETER__PRESSURE
       || parameter == ORVN_API_THERMAL_INJECTION_PARAMETER__ENTHALPY)
      && value < 0)
    return fmt::format ("{} {} is below 0", name, value);
  return std::string ();
}

double well_reservoir_rate (const well_description_t &well, const stand_in_model_t &model,
                            const phase_values_t &fractions, double pressure)
{
  double rate = 0;
  // A tank whose phase shares are all 0 has no fluid to draw; a producer there gets rate 0, while
  // an injector can still put fluid in.
  bool empty_tank = fractions == phase_values_t{};
  // Example: PI 2, p 200 and BHP limit 150 give 100; an enabled cap of 80 lowers it to 80.
  if (well.status == ORVN_WELL_STATUS__PRODUCER && !empty_tank)
    rate = std::min (well.productivity_index * (pressure - producer_bhp_limit (well, model)),
                     producer_rate_cap (well, model, fractions));
  else if (well.status == ORVN_WELL_STATUS__INJECTOR && well.injection_phase >= 0
           && well.injection_phase < phase_count)
    rate = std::min (well.productivity_index * (injector_bhp_limit (well, model) - pressure),
                     injector_rate_cap (well, model));
  // A pressure past the BHP limit (below it for a producer, above it for an injector) gives a
  // negative PI term, clamped here to 0: p 140 against a producer BHP of 150 yields 0.
  return std::max (rate, 0.0);
}
