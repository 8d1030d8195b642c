#pragma once

#include <QString>

#include <vector>

#include "Orvapi.h"
#include "core/well_data_access.h"

// Inflow performance of one well of a paused job: the maximal rate of each
// phase considered (with, for production on jobs of API 0.9 or later, the
// surface density of that rate and its composition) and an IPR curve of
// ipr_point_count (BHP, rate) pairs for every phase whose maximal rate is
// above its threshold. Calls go to the well-data requester, blocking. Not
// thread-safe; GUI thread.
//
// Modes: 0, 1, 2 inject that phase (Orvapi_phase_t); 3 production.
inline constexpr int ipr_mode_production = 3;
inline constexpr int ipr_point_count = 20;

// A phase gets a curve when its maximal rate is strictly greater than this.
double ipr_curve_threshold (int unit_system, int phase);

// "Producer", "Injector", "Shut", "Stopped"; the empty text otherwise.
QString ipr_status_name (int status);
// "Water", "Oil", "Gas"; the empty text otherwise.
QString ipr_phase_name (int phase);

class ipr_calculator
{
public:
  // requester and api_version are not owned and outlive the calculator;
  // api_version may be null (then taken as older than 0.9).
  ipr_calculator (well_data_access_t *requester, int well_index, Orvapi_well_status_t initial_status,
                  Orvapi_phase_t well_phase, int component_count, const Orvapi_version_t *api_version,
                  Orvapi_unit_system_t unit_system);

  Orvapi_error_t read_first_active_status ();

  // The mode a calculation uses: production for a producer, the injected
  // phase for an injector, the user's choice for any other status.
  int mode_for (int chosen_mode) const;

  // Replaces every result array; on failure the arrays hold what was fetched
  // before the failing call. A producer asked for injection (or an injector
  // for production) is refused with "cannot calculate ipr with status
  // different from initial".
  Orvapi_error_t calculate (int mode, int point_count);

  // BHP values at new rates for curve_count curves: curve c is phase
  // curve_phases[c] with rates[c x point_count ...]. On success the curves'
  // rates and BHP values replace the calculator's; on failure nothing
  // changes.
  Orvapi_error_t recompute_bhp (const int *curve_phases, int curve_count, const double *rates);

  bool has_curve (int phase_slot) const { return curve_flags[static_cast<std::size_t> (phase_slot)] != 0; }
  int curve_count () const;

  int well_index;
  Orvapi_well_status_t initial_status;
  Orvapi_well_status_t first_active_status = ORVN_WELL_STATUS__INVALID;
  Orvapi_phase_t well_phase;
  well_data_access_t *requester;
  int component_count;
  const Orvapi_version_t *api_version;
  Orvapi_unit_system_t unit_system;
  std::vector<int> phases;
  int phase_count = 0;
  std::vector<int> wells;
  std::vector<double> max_rates;
  // Empty unless production on API 0.9 or later (composition: also needs
  // components; phase-major, phase_count x component_count).
  std::vector<double> sc_densities;
  std::vector<double> composition;
  int point_count = ipr_point_count;
  // Phase slot j's curve at [j x point_count, (j + 1) x point_count).
  std::vector<double> bhp_values;
  std::vector<double> rate_values;
  std::vector<unsigned char> curve_flags;

private:
  Orvapi_error_t fetch_curve (int slot);
  Orvapi_error_t probe_curve (int slot);
  bool reports_max_rate_details () const;
};
