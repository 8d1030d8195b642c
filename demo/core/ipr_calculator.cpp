/*
 * Computes the inflow performance of one well through the well-data requester. calculate settles
 * the mode, and for a well that is neither producer nor injector sends the mode as its injected
 * phase. It then fetches each phase's maximal rate, production details where the API allows, and a
 * curve per phase above its unit-system threshold. Results sit in flat arrays indexed by phase
 * slot, which has_curve, curve_count and recompute_bhp read. recompute_bhp relies on the phases,
 * wells and point_count of the last calculate; before any calculate phase_count is 0 and it
 * returns success with nothing done.
 */
#include "core/ipr_calculator.h"

#include <algorithm>

#include "core/checked_count.h"

// A unit system other than the three listed gives 0, so every positive maximal rate then gets a
// curve.
double ipr_curve_threshold (int unit_system, int phase)
{
  const bool gas = phase == ORVN_API_PHASE__GAS;
  switch (unit_system)
    {
    case ORVN_API_UNIT_SYSTEM__METRIC:
      return gas ? 2800.0 : 15.0;
    case ORVN_API_UNIT_SYSTEM__FIELD:
      return gas ? 0.2 : 150.0;
    case ORVN_API_UNIT_SYSTEM__LAB:
      return gas ? 1.176e9 : 6300000.0;
    default:
      return 0.0;
    }
}

QString ipr_status_name (int status)
{
  switch (status)
    {
    case ORVN_WELL_STATUS__PRODUCER:
      return "Producer";
    case ORVN_WELL_STATUS__INJECTOR:
      return "Injector";
    case ORVN_WELL_STATUS__SHUT:
      return "Shut";
    case ORVN_WELL_STATUS__STOP:
      return "Stopped";
    default:
      return QString ();
    }
}

QString ipr_phase_name (int phase)
{
  switch (phase)
    {
    case ORVN_API_PHASE__WATER:
      return "Water";
    case ORVN_API_PHASE__OIL:
      return "Oil";
    case ORVN_API_PHASE__GAS:
      return "Gas";
    default:
      return QString ();
    }
}

// A negative component count is kept as 0, so composition is then never requested.
ipr_calculator::ipr_calculator (well_data_access_t *requester_, int well_index_, Orvapi_well_status_t initial_status_,
                                Orvapi_phase_t well_phase_, int component_count_, const Orvapi_version_t *api_version_,
                                Orvapi_unit_system_t unit_system_)
  : well_index (well_index_), initial_status (initial_status_), well_phase (well_phase_), requester (requester_),
    component_count (std::max (component_count_, 0)), api_version (api_version_), unit_system (unit_system_)
{
}

Orvapi_error_t ipr_calculator::read_first_active_status ()
{
  // One well: well_index and first_active_status serve as arrays of length 1.
  return requester->get_well_first_active_statuses (&well_index, 1, &first_active_status);
}

// An injector's mode is its phase value, which matches modes 0 to 2.
int ipr_calculator::mode_for (int chosen_mode) const
{
  if (initial_status == ORVN_WELL_STATUS__PRODUCER)
    return ipr_mode_production;
  if (initial_status == ORVN_WELL_STATUS__INJECTOR)
    return well_phase;
  return chosen_mode;
}

bool ipr_calculator::reports_max_rate_details () const
{
  return api_version != nullptr && *api_version >= Orvapi_version_t (0, 9);
}

int ipr_calculator::curve_count () const
{
  // Counts only slots that fetch_curve flagged; probed slots stay 0.
  return static_cast<int> (std::count (curve_flags.begin (), curve_flags.end (), 1));
}

Orvapi_error_t ipr_calculator::calculate (int mode, int points)
{
  const bool production = mode == ipr_mode_production;
  const Orvapi_well_status_t fitting = production ? ORVN_WELL_STATUS__PRODUCER : ORVN_WELL_STATUS__INJECTOR;
  // A status matching the mode needs nothing; a producer or injector asked for the other mode is
  // refused; any other status has the mode sent as its injected phase before any rate is read.
  if (initial_status != fitting)
    {
      if (initial_status == ORVN_WELL_STATUS__PRODUCER || initial_status == ORVN_WELL_STATUS__INJECTOR)
        return Orvapi_error_t (demo_error_code, "cannot calculate ipr with status different from initial");
      const Orvapi_phase_t phase = static_cast<Orvapi_phase_t> (mode);
      const Orvapi_error_t error = requester->set_inj_phases_for_ipr_shut_wells (&well_index, 1, &phase);
      if (!error.ok ())
        return error;
    }

  // Production has three slots, water, oil, gas in that order; injection has one slot with the
  // mode's phase, or INVALID for a mode outside water to gas. Mode 1 gives phases {1} and
  // phase_count 1.
  if (production)
    phases = {ORVN_API_PHASE__WATER, ORVN_API_PHASE__OIL, ORVN_API_PHASE__GAS};
  else
    phases = {mode >= ORVN_API_PHASE__WATER && mode <= ORVN_API_PHASE__GAS ? mode : int (ORVN_API_PHASE__INVALID)};
  phase_count = static_cast<int> (phases.size ());
  std::vector<Orvapi_phase_t> phase_values;
  for (const int phase : phases)
    phase_values.push_back (static_cast<Orvapi_phase_t> (phase));
  const std::size_t n = phases.size ();
  // wells repeats well_index once per slot so every requester call gets parallel arrays of n
  // entries.
  wells.assign (n, well_index);

  max_rates.assign (n, 0.0);
  Orvapi_error_t error = requester->get_max_rates (wells.data (), phase_count, phase_values.data (), max_rates.data ());
  if (!error.ok ())
    return error;

  // Cleared on every calculation so one that skips the details leaves no values from an earlier
  // one.
  sc_densities.clear ();
  composition.clear ();
  if (production && reports_max_rate_details ())
    {
      sc_densities.assign (n, 0.0);
      error = requester->get_sc_densities_of_max_rates (wells.data (), phase_count, phase_values.data (),
                                                        sc_densities.data ());
      if (!error.ok ())
        return error;
      if (component_count > 0)
        {
          // Phase-major, n x component_count: 3 phases with 5 components take 15 doubles.
          composition.assign (n * static_cast<std::size_t> (component_count), 0.0);
          error = requester->get_composition_of_max_rates (wells.data (), phase_count, phase_values.data (),
                                                           composition.data ());
          if (!error.ok ())
            return error;
        }
    }

  // Stored before the request so fetch_curve and probe_curve use the same stride; the curve arrays
  // hold n x points values, 3 x 20 = 60 for production.
  point_count = points;
  error = requester->set_number_of_ipr_points (points);
  if (!error.ok ())
    return error;
  bhp_values.assign (n * static_cast<std::size_t> (points), 0.0);
  rate_values.assign (n * static_cast<std::size_t> (points), 0.0);
  curve_flags.assign (n, 0);
  // A rate above its threshold gets a stored curve, one in (1e-12, threshold] is only probed, one
  // at or below 1e-12 is skipped with its flag left 0. The first failing slot ends the
  // calculation.
  for (int slot = 0; slot < phase_count; ++slot)
    {
      const double rate = max_rates[static_cast<std::size_t> (slot)];
      if (rate > ipr_curve_threshold (unit_system, phases[static_cast<std::size_t> (slot)]))
        error = fetch_curve (slot);
      else if (rate > 1e-12)
        error = probe_curve (slot);
      if (!error.ok ())
        return error;
    }
  return Orvapi_error_t ();
}

Orvapi_error_t ipr_calculator::fetch_curve (int slot)
{
  // Slot j fills [j x point_count, (j + 1) x point_count): slot 2 with 20 points starts at 40. The
  // flag is set before the request, so it stays set when the request fails.
  const std::size_t at = static_cast<std::size_t> (slot) * static_cast<std::size_t> (point_count);
  const Orvapi_phase_t phase = static_cast<Orvapi_phase_t> (phases[static_cast<std::size_t> (slot)]);
  curve_flags[static_cast<std::size_t> (slot)] = 1;
  return requester->get_rate_bhp_ipr (&well_index, 1, &phase, rate_values.data () + at, bhp_values.data () + at);
}

// A phase under its threshold gets no curve, but the job is still asked for
// the BHP at rates up to just above its maximal rate; only a failure counts.
Orvapi_error_t ipr_calculator::probe_curve (int slot)
{
  const double max_rate = max_rates[static_cast<std::size_t> (slot)];
  std::vector<double> rates (static_cast<std::size_t> (point_count));
  for (int k = 0; k < point_count; ++k)
    rates[static_cast<std::size_t> (k)] = (k + 1) * max_rate / point_count * 1.001;
  // The answers land in this discarded buffer, so the slot's bhp_values stay zero.
  std::vector<double> scratch (rates.size ());
  const Orvapi_phase_t phase = static_cast<Orvapi_phase_t> (phases[static_cast<std::size_t> (slot)]);
  return requester->get_specific_rate_bhp_ipr (&well_index, 1, &phase, rates.data (), scratch.data ());
}

Orvapi_error_t ipr_calculator::recompute_bhp (const int *curve_phases, int curve_count_, const double *rates)
{
  // A count of 0 or less, or above the last calculation's slots, returns success and changes
  // nothing.
  if (curve_count_ <= 0 || curve_count_ > phase_count)
    return Orvapi_error_t ();
  const std::size_t b = static_cast<std::size_t> (curve_count_);
  const std::size_t points = static_cast<std::size_t> (point_count);
  std::vector<Orvapi_phase_t> curve_phase_values (b);
  for (std::size_t c = 0; c < b; ++c)
    {
      // Every index is checked before the request, so a bad one fails with the arrays untouched.
      if (curve_phases[c] < 0 || curve_phases[c] >= phase_count)
        return Orvapi_error_t (demo_error_code, "no such IPR curve");
      curve_phase_values[c] = static_cast<Orvapi_phase_t> (phases[static_cast<std::size_t> (curve_phases[c])]);
    }
  std::vector<double> bhps (b * points, 0.0);
  // wells holds phase_count copies of well_index, at least curve_count_, so its first curve_count_
  // entries serve as the well array.
  const Orvapi_error_t error =
    requester->get_specific_rate_bhp_ipr (wells.data (), curve_count_, curve_phase_values.data (), rates, bhps.data ());
  if (!error.ok ())
    return error;
  for (std::size_t c = 0; c < b; ++c)
    {
      // Each block goes back to its curve's own slot, not to position c: curve_phases {2} puts the
      // first block of bhps and rates at offset 2 x point_count.
      const std::size_t slot = static_cast<std::size_t> (curve_phases[c]) * points;
      std::copy_n (bhps.begin () + static_cast<std::ptrdiff_t> (c * points), points,
                   bhp_values.begin () + static_cast<std::ptrdiff_t> (slot));
      std::copy_n (rates + c * points, points, rate_values.begin () + static_cast<std::ptrdiff_t> (slot));
    }
  return Orvapi_error_t ();
}
