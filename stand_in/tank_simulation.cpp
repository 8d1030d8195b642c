/*
 * Advances a single tank of fluid through the model's time steps by material balance and holds the
 * live controls of each well. The constructor derives the tank's surface volumes from saturations,
 * the cumulative step end times and one state and accepted entry per well. Each advance_one_step
 * solves the end-of-step pressure by bisection on net_rate, accepts the controls in force, moves
 * each well's phases at that pressure and caps production at what the tank holds. The set_ and
 * limit methods change one well's controls; check_new_controls either accepts them all or restores
 * every well from the accepted entries.
 */
#include "stand_in/tank_simulation.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numeric>

#include <fmt/format.h>

#include "foundation/vocabulary/rmt_error_codes.h"
#include "stand_in/calendar.h"
#include "stand_in/user_words.h"
#include "stand_in/well_controls.h"

namespace
{

// Halving the bracket 200 times is far more than a double's precision needs; the loop in
// solve_step_pressure also stops once the midpoint can no longer be told apart from an end.
constexpr int bisection_steps = 200;
// Mole fractions may add up to 1 within this amount, so 0.3333333 three times (0.9999999) passes.
constexpr double fraction_sum_tolerance = 1e-6;

rmt_error_t wrong_value (const well_description_t &well, const std::string &what)
{
  return rmt_error_t (RMT_ERROR_WRONG_REQUEST_DATA, fmt::format ("well '{}': {}", well.name, what));
}

bool valid_phase (int32_t phase)
{
  return phase >= 0 && phase < phase_count;
}

}

tank_simulation_t::tank_simulation_t (stand_in_model_t model) : description (std::move (model))
{
  const tank_description_t &tank = description.tank;
  for (int phase = 0; phase < phase_count; phase++)
    volumes[phase] = tank.saturations[phase] * tank.pore_volume / tank.volume_factors[phase];
  double elapsed_days = 0;
  // Days are summed before each conversion, so every end is measured from the start: step days 31
  // and 28 give ends at elapsed_seconds (31) and elapsed_seconds (59).
  for (double days : description.step_days)
    {
      elapsed_days += days;
      step_ends.push_back (elapsed_seconds (elapsed_days));
    }
  for (const well_description_t &controls : description.wells)
    {
      well_state_t state;
      state.controls = controls;
      state.bottom_hole_pressure = tank.initial_pressure;
      state.bottom_hole_temperature = tank.temperature;
      // Computed with no phase rates; the totals below start from the same flows.
      state.component_rates = component_rates (description, controls, {}, false);
      state.component_totals = state.component_rates;
      // A well the model file opens gets its first active status here, before any client change.
      mark_open (state);
      // Gives accepted one entry per well, in the same order as wells, as check_new_controls and
      // accept_current_controls index both by the same i.
      accepted.push_back ({state.controls, state.first_active_status});
      wells.push_back (std::move (state));
    }
}

time_moment_record tank_simulation_t::current_date () const
{
  // Step 0 has no ended step, so the date is the start; after step n it is the end of step n, at
  // step_ends[n - 1].
  return step == 0 ? description.start : add_seconds (description.start, step_ends[step - 1]);
}

time_moment_record tank_simulation_t::end_date () const
{
  return step_ends.empty () ? description.start : add_seconds (description.start, step_ends.back ());
}

time_moment_record tank_simulation_t::next_report_date () const
{
  // step is a valid index into step_ends only while unfinished, which the finished () test
  // guarantees.
  return finished () ? end_date () : add_seconds (description.start, step_ends[step]);
}

double tank_simulation_t::pressure () const
{
  const tank_description_t &tank = description.tank;
  double fluid = 0;
  for (int phase = 0; phase < phase_count; phase++)
    fluid += volumes[phase] * tank.volume_factors[phase];
  // Worked example: initial pressure 200, pore volume 1000, compressibility 1e-4 and a fluid of
  // 1001 give 200 + 1 / 0.1 = 210; less fluid than pores gives less than the initial pressure.
  return tank.initial_pressure + (fluid - tank.pore_volume) / (tank.compressibility * tank.pore_volume);
}

phase_values_t tank_simulation_t::fluid_fractions () const
{
  phase_values_t fractions{};
  double fluid = 0;
  for (int phase = 0; phase < phase_count; phase++)
    {
      fractions[phase] = volumes[phase] * description.tank.volume_factors[phase];
      fluid += fractions[phase];
    }
  for (double &fraction : fractions)
    fraction = fluid > 0 ? fraction / fluid : 0;
  return fractions;
}

double tank_simulation_t::net_rate (const phase_values_t &fractions, double pressure) const
{
  double rate = 0;
  for (const well_state_t &state : wells)
    {
      double well_rate = well_reservoir_rate (state.controls, description, fractions, pressure)
                         * state.controls.efficiency_factor;
      // Injectors add to the tank and every other status subtracts, each weighted by its
      // efficiency factor.
      rate += state.controls.status == ORVN_WELL_STATUS__INJECTOR ? well_rate : -well_rate;
    }
  return rate;
}

// The pressure p at which p - p_start = days x net_rate (p) / (c x V). The
// left side grows with p and the right side shrinks, so the root is unique
// and lies between the lowest producer limit (nothing is drawn below it)
// and the highest injector limit (nothing is put in above it).
double tank_simulation_t::solve_step_pressure (const phase_values_t &fractions, double days) const
{
  const tank_description_t &tank = description.tank;
  double start = pressure ();
  // With no wells the bracket stays a single point and the start pressure is returned unchanged.
  double low = start, high = start;
  for (const well_state_t &state : wells)
    {
      low = std::min (low, producer_bhp_limit (state.controls, description));
      high = std::max (high, injector_bhp_limit (state.controls, description));
    }
  double storage = tank.compressibility * tank.pore_volume;
  for (int i = 0; i < bisection_steps && low < high; i++)
    {
      double middle = low + (high - low) / 2;
      if (middle <= low || middle >= high)
        break;
      // A negative residual means the pressure rise at middle is still below what the net inflow
      // makes, so the root lies above middle.
      if (middle - start - days * net_rate (fractions, middle) / storage < 0)
        low = middle;
      else
        high = middle;
    }
  return low + (high - low) / 2;
}

void tank_simulation_t::advance_one_step ()
{
  if (finished ())
    return;
  const phase_values_t &factors = description.tank.volume_factors;
  double days = description.step_days[step];
  // Fractions are taken once, from the start of the step, and every producer draws in these
  // shares.
  phase_values_t fractions = fluid_fractions ();
  double end_pressure = solve_step_pressure (fractions, days);

  // The controls this step runs with are in force from now on: a later
  // refused check goes back to them, not to an older check.
  accept_current_controls ();

  phase_values_t produced{}, injected{};
  for (well_state_t &state : wells)
    {
      const well_description_t &controls = state.controls;
      // Every well's rate is taken at the one solved end pressure, so the step's flows agree with
      // each other.
      double rate = well_reservoir_rate (controls, description, fractions, end_pressure);
      state.production_rates = {};
      state.injection_rates = {};
      bool injecting = controls.status == ORVN_WELL_STATUS__INJECTOR;
      for (int phase = 0; phase < phase_count; phase++)
        {
          if (injecting)
            state.injection_rates[phase] = phase == controls.injection_phase ? rate / factors[phase] : 0;
          else
            state.production_rates[phase] = rate * fractions[phase] / factors[phase];
          produced[phase] += state.production_rates[phase] * controls.efficiency_factor * days;
          injected[phase] += state.injection_rates[phase] * controls.efficiency_factor * days;
        }
      // With no positive productivity index the bottom-hole pressure equals the tank's end
      // pressure.
      double drawdown = controls.productivity_index > 0 ? rate / controls.productivity_index : 0;
      // Injectors sit above the tank pressure and producers below it, by rate / productivity
      // index.
      state.bottom_hole_pressure = injecting ? end_pressure + drawdown : end_pressure - drawdown;
    }

  // The wells cannot take more of a phase than the tank holds.
  phase_values_t scale{1, 1, 1};
  for (int phase = 0; phase < phase_count; phase++)
    if (produced[phase] > volumes[phase] + injected[phase])
      scale[phase] = (volumes[phase] + injected[phase]) / produced[phase];

  for (well_state_t &state : wells)
    {
      for (int phase = 0; phase < phase_count; phase++)
        {
          // Rates are scaled before the totals add them, so the totals add up to exactly what
          // leaves the tank below.
          state.production_rates[phase] *= scale[phase];
          double factor = state.controls.efficiency_factor;
          state.production_totals[phase] += state.production_rates[phase] * factor * days;
          state.injection_totals[phase] += state.injection_rates[phase] * factor * days;
        }
      account_components (state, days);
    }
  for (int phase = 0; phase < phase_count; phase++)
    volumes[phase] = std::max (0.0, volumes[phase] + injected[phase] - produced[phase] * scale[phase]);

  // The pressure after the volumes change; wells that are not open report it as their bottom-hole
  // pressure.
  double tank_pressure = pressure ();
  for (well_state_t &state : wells)
    if (!well_is_open (state.controls))
      state.bottom_hole_pressure = tank_pressure;
  // Incremented last, so current_date and next_report_date move on only once the step's state is
  // complete.
  step++;
}

void tank_simulation_t::account_components (well_state_t &state, double days) const
{
  const well_description_t &controls = state.controls;
  bool injecting = controls.status == ORVN_WELL_STATUS__INJECTOR;
  state.component_rates
    = component_rates (description, controls, injecting ? state.injection_rates : state.production_rates, injecting);
  // Only the oil and gas streams carry components; each total adds rate x efficiency factor x
  // days.
  for (int32_t phase : {ORVN_API_PHASE__OIL, ORVN_API_PHASE__GAS})
    for (std::size_t i = 0; i < state.component_totals.of (phase).size (); i++)
      state.component_totals.of (phase)[i] += state.component_rates.of (phase)[i] * controls.efficiency_factor * days;
  const auto &thermal = controls.thermal_parameters;
  bool hot = injecting && thermal.enabled[ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE];
  // Only an injector with TEMPERATURE enabled reports that value; every other well reports the
  // tank temperature.
  state.bottom_hole_temperature
    = hot ? thermal.values[ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE] : description.tank.temperature;
}

rmt_error_t tank_simulation_t::check_well_index (int index) const
{
  if (index >= 0 && index < well_count ())
    return rmt_error_t ();
  return rmt_error_t (RMT_ERROR_WRONG_WELL_ID,
                      fmt::format ("well index {} is out of range: the model has {} wells", index, well_count ()));
}

void tank_simulation_t::mark_open (well_state_t &state)
{
  // Records only the first open status: once set, later status changes leave it alone.
  if (state.first_active_status == ORVN_WELL_STATUS__NONE && well_is_open (state.controls))
    state.first_active_status = state.controls.status;
}

rmt_error_t tank_simulation_t::set_status (int index, int32_t status)
{
  well_state_t &state = wells[index];
  switch (status)
    {
    case ORVN_WELL_STATUS__PRODUCER:
    case ORVN_WELL_STATUS__INJECTOR:
    case ORVN_WELL_STATUS__SHUT:
    // Only these four statuses can be set; any other value, including NONE, is refused with its
    // word.
    case ORVN_WELL_STATUS__STOP:
      break;
    default:
      return rmt_error_t (RMT_ERROR_WRONG_WELL_STATUS, fmt::format ("well '{}': status {} cannot be set",
                                                                    state.controls.name, well_status_word (status)));
    }
  // mark_open runs after the status changes, so a shut well opened here gets its first active
  // status now.
  state.controls.status = static_cast<orvn_api_well_status_t> (status);
  mark_open (state);
  return rmt_error_t ();
}

rmt_error_t tank_simulation_t::set_producer_target (int index, int32_t target)
{
  well_state_t &state = wells[index];
  if (!producer_target_supported (target))
    return rmt_error_t (RMT_ERROR_WELL_CANNOT_WORK_UNDER_SPECIFIED_CONTROL,
                        fmt::format ("well '{}': producer target {} is not supported", state.controls.name,
                                     producer_limit_word (target)));
  // The target is stored only after the support check passes, so a refused target leaves the well
  // unchanged.
  state.controls.producer_target = static_cast<orvn_api_producer_limit_t> (target);
  return rmt_error_t ();
}

rmt_error_t tank_simulation_t::set_injector_target (int index, int32_t target)
{
  well_state_t &state = wells[index];
  if (!injector_target_supported (target))
    return rmt_error_t (RMT_ERROR_WELL_CANNOT_WORK_UNDER_SPECIFIED_CONTROL,
                        fmt::format ("well '{}': injector target {} is not supported", state.controls.name,
                                     injector_limit_word (target)));
  state.controls.injector_target = static_cast<orvn_api_injector_limit_t> (target);
  return rmt_error_t ();
}

namespace
{

// count is the size of the limit set, so one template serves producer and injector limits alike.
template <int count>
rmt_error_t change_limit (const well_description_t &well, limit_set_t<count> &limits, int32_t limit,
                          const double *value)
{
  if (limit < 0 || limit >= count)
    return wrong_value (well, fmt::format ("limit {} does not exist", limit));
  // A null value means disable, so the value check applies only to an enable. Written as a
  // negation, it refuses NaN as well as values out of range or below 0.
  if (value && !(model_value_in_range (*value) && *value >= 0))
    return wrong_value (well, fmt::format ("limit value {} is not 0 or a number from {:g} to {:g}", *value,
                                           smallest_model_value, largest_model_value));
  if (value)
    limits.enable (limit, *value);
  else
    limits.disable (limit);
  return rmt_error_t ();
}

}

rmt_error_t tank_simulation_t::enable_producer_limit (int index, int32_t limit, double value)
{
  well_description_t &controls = wells[index].controls;
  return change_limit (controls, controls.producer_limits, limit, &value);
}

rmt_error_t tank_simulation_t::disable_producer_limit (int index, int32_t limit)
{
  well_description_t &controls = wells[index].controls;
  return change_limit (controls, controls.producer_limits, limit, nullptr);
}

rmt_error_t tank_simulation_t::enable_injector_limit (int index, int32_t limit, double value)
{
  well_description_t &controls = wells[index].controls;
  return change_limit (controls, controls.injector_limits, limit, &value);
}

rmt_error_t tank_simulation_t::disable_injector_limit (int index, int32_t limit)
{
  well_description_t &controls = wells[index].controls;
  return change_limit (controls, controls.injector_limits, limit, nullptr);
}

void tank_simulation_t::disable_all_limits (int index)
{
  well_description_t &controls = wells[index].controls;
  // Clears only the enabled flags; the limit values are left in place.
  controls.producer_limits.enabled = {};
  controls.injector_limits.enabled = {};
}

rmt_error_t tank_simulation_t::set_injection_phase (int index, int32_t phase)
{
  well_description_t &controls = wells[index].controls;
  // valid_phase runs first, so description.phases is never indexed with an out-of-range phase.
  if (!valid_phase (phase) || !description.phases[phase])
    return wrong_value (controls, fmt::format ("the model has no phase {}", phase_word (phase)));
  controls.injection_phase = static_cast<orvn_api_phase_t> (phase);
  return rmt_error_t ();
}

rmt_error_t tank_simulation_t::set_efficiency_factor (int index, double factor)
{
  well_description_t &controls = wells[index].controls;
  // 0 is refused while 1 is allowed; NaN fails every comparison and is refused too.
  if (!(model_value_in_range (factor) && factor > 0 && factor <= 1))
    return wrong_value (controls, fmt::format ("efficiency factor {} is not between {:g} and 1", factor,
                                                 smallest_model_value));
  controls.efficiency_factor = factor;
  return rmt_error_t ();
}

rmt_error_t tank_simulation_t::set_injected_gas (int index, std::span<const double> fractions)
{
  well_description_t &controls = wells[index].controls;
  if (!description.compositional ())
    return rmt_error_t (RMT_ERROR_WRONG_MODEL_TYPE, "injected gas composition needs a compositional model");
  if (fractions.size () != description.components.size ())
    return rmt_error_t (RMT_ERROR_ARRAY_LENGHT_MISMATCH,
                        fmt::format ("well '{}': {} mole fractions for {} components", controls.name,
                                     fractions.size (), description.components.size ()));
  double sum = 0;
  for (double fraction : fractions)
    {
      // Every fraction is checked before the sum, so a single bad value is reported rather than a
      // wrong total.
      if (!(model_value_in_range (fraction) && fraction >= 0 && fraction <= 1))
        return wrong_value (controls, fmt::format ("mole fraction {} is not 0 or between {:g} and 1", fraction,
                                                   smallest_model_value));
      sum += fraction;
    }
  // With the lengths already equal, an empty list sums to 0 and is refused here; {0.5, 0.5, 0.1}
  // sums to 1.1 and is refused too.
  if (std::fabs (sum - 1) > fraction_sum_tolerance)
    return wrong_value (controls, fmt::format ("mole fractions add up to {}, not 1", sum));
  controls.injected_gas.assign (fractions.begin (), fractions.end ());
  return rmt_error_t ();
}

rmt_error_t tank_simulation_t::set_thermal_parameter (int index, int32_t parameter, double value)
{
  well_description_t &controls = wells[index].controls;
  if (!description.thermal ())
    return rmt_error_t (RMT_ERROR_WRONG_MODEL_TYPE, "thermal injection parameters need a thermal model");
  // A non-empty text from thermal_value_problem is the refusal's reason.
  if (std::string problem = thermal_value_problem (parameter, value); !problem.empty ())
    return wrong_value (controls, problem);
  controls.thermal_parameters.enable (parameter, value);
  return rmt_error_t ();
}

rmt_error_t tank_simulation_t::set_ipr_shut_phase (int index, int32_t phase)
{
  well_state_t &state = wells[index];
  // INVALID skips the phase checks, so production can always be chosen.
  if (phase != ORVN_API_PHASE__INVALID && (!valid_phase (phase) || !description.phases[phase]))
    return wrong_value (state.controls, fmt::format ("the model has no phase {}", phase_word (phase)));
  state.ipr_shut_phase = static_cast<orvn_api_phase_t> (phase);
  return rmt_error_t ();
}

rmt_error_t tank_simulation_t::check_controls () const
{
  for (const well_state_t &state : wells)
    if (rmt_error_t error = check_well_controls (state.controls, description); !error.ok ())
      return error;
  return rmt_error_t ();
}

void tank_simulation_t::accept_current_controls ()
{
  for (std::size_t i = 0; i < wells.size (); i++)
    accepted[i] = {wells[i].controls, wells[i].first_active_status};
}

rmt_error_t tank_simulation_t::check_new_controls ()
{
  rmt_error_t error = check_controls ();
  if (error.ok ())
    {
      accept_current_controls ();
      return error;
    }
  // The first active status is restored with the controls, so a status change that opened a well
  // leaves no trace once refused.
  for (std::size_t i = 0; i < wells.size (); i++)
    {
      wells[i].controls = accepted[i].controls;
      wells[i].first_active_status = accepted[i].first_active_status;
    }
  return rmt_error_t (error.code, std::string (error.description ()) + "; the controls are as before");
}

rmt_error_t tank_simulation_t::set_ipr_points (int count)
{
  // Any count outside 1 to max_ipr_points leaves the current count unchanged.
  if (count < 1 || count > max_ipr_points)
    return rmt_error_t (RMT_ERROR_WRONG_REQUEST_DATA,
                        fmt::format ("{} IPR points: the number must lie between 1 and {}", count, max_ipr_points));
  ipr_point_count = count;
  return rmt_error_t ();
}
