/*
 * Answers every well_data_access_t request from public fields that a test fills in beforehand. The
 * per-well getters index the int tables by well number, the parameter getters evaluate `value` and
 * `mnemonic_value`, and the IPR getters build straight-line curves from `max_rate` and
 * `ipr_points`. Each override passes through `call`, which logs the name and decides failure
 * before any output buffer is written. What the code under test sends is kept in
 * `shut_well_phases_sent` and the `specific_*_asked` vectors for later checks. The curve getters
 * size their rows by the current `ipr_points`, so set_number_of_ipr_points has to come first for
 * the sizes to agree.
 */
#pragma once

// A well-data requester made of hand-made tables, for tests of the well
// table and the IPR calculator without a job. Every call is logged by name;
// a call named in `failing` fails with `failure_code` (47 unless set: a job
// that refuses the call; 33 or 5 say that the job is lost) and writes
// nothing. The count answered can be set apart from the tables (to hand out
// hostile counts).
#include <QString>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/well_data_access.h"

struct fake_well_data_t : well_data_access_t
{
  std::vector<std::string> names;
  // These tables are indexed by well number through `at`, so a well past the end of a table throws
  // std::out_of_range rather than reading outside it.
  std::vector<int> statuses, first_active_statuses, phases, pvt_regions, eos_regions;
  // Value of well w for parameter p (also mnemonics, by index in the asked
  // list, and component parameters as 1000 + 10 x parameter + component).
  std::function<double (int well, int key)> value = [] (int well, int key) { return well * 100.0 + key; };
  // With the default, well 2 asked for "WOPR" gives 200 + 0.5 + 4 = 204.5.
  std::function<double (int well, const char *mnemonic)> mnemonic_value = [] (int well, const char *mnemonic) {
    return well * 100.0 + 0.5 + static_cast<double> (std::strlen (mnemonic));
  };
  // get_well_count reports this even when it disagrees with `names`, while get_well_names still
  // writes `names.size ()` entries.
  std::optional<int> answered_count; // default: the number of names
  std::set<std::string> failing;
  // Holds every call's name in order, failed calls included.
  std::vector<std::string> calls;

  // IPR tables, per phase 0..2.
  double max_rate[3] = {0, 0, 0};
  double sc_density[3] = {0, 0, 0};
  // Sets the number of points per curve in the IPR getters; set_number_of_ipr_points overwrites
  // it.
  int ipr_points = 10;
  // Grows by the n phases of each successful set_inj_phases_for_ipr_shut_wells, kept across calls.
  std::vector<int> shut_well_phases_sent;
  // Gets one entry per get_specific_rate_bhp_ipr call, stored before the failure check, so failed
  // calls are kept too.
  std::vector<std::vector<double>> specific_rates_asked;
  std::vector<std::vector<int>> specific_phases_asked;

  int failure_code = 47;

  // Logs the name, then returns true unless the name is in `failing`; on failure it fills `*error`
  // with `failure_code` and "<name> failed". Callers start from a default error and return it
  // unchanged on success.
  bool call (const char *name, Orvapi_error_t *error)
  {
    calls.push_back (name);
    if (failing.count (name) == 0)
      return true;
    *error = Orvapi_error_t (failure_code, (std::string (name) + " failed").c_str ());
    return false;
  }
  // Counts exact matches: calls {"a", "b", "a"} give 2 for "a".
  int count_of (const std::string &name) const
  {
    int n = 0;
    for (const std::string &call : calls)
      n += call == name;
    return n;
  }
  int well_count () const { return answered_count.value_or (static_cast<int> (names.size ())); }

  // Copies table[wells[i]] into out[i] for each of the n asked wells, cast to the output type:
  // wells {1, 0} over a table {7, 9} give {9, 7}.
  template <class T>
  Orvapi_error_t per_well (const char *name, const int *wells, int n, const std::vector<int> &table, T *out)
  {
    Orvapi_error_t error;
    if (call (name, &error))
      for (int i = 0; i < n; ++i)
        out[i] = static_cast<T> (table.at (static_cast<std::size_t> (wells[i])));
    return error;
  }

  Orvapi_error_t get_well_count (int *count) override
  {
    Orvapi_error_t error;
    if (call ("get_well_count", &error))
      *count = well_count ();
    return error;
  }
  // Writes `names.size ()` strings whatever count was answered, so the caller's buffer must hold
  // that many.
  Orvapi_error_t get_well_names (Orvapi_string *out) override
  {
    Orvapi_error_t error;
    if (call ("get_well_names", &error))
      for (std::size_t i = 0; i < names.size (); ++i)
        out[i] = Orvapi_string (names[i].c_str ());
    return error;
  }
  Orvapi_error_t get_well_statuses (const int *wells, int n, Orvapi_well_status_t *out) override
  {
    return per_well ("get_well_statuses", wells, n, statuses, out);
  }
  Orvapi_error_t get_well_first_active_statuses (const int *wells, int n, Orvapi_well_status_t *out) override
  {
    return per_well ("get_well_first_active_statuses", wells, n, first_active_statuses, out);
  }
  Orvapi_error_t get_injector_phases (const int *wells, int n, Orvapi_phase_t *out) override
  {
    return per_well ("get_injector_phases", wells, n, phases, out);
  }
  Orvapi_error_t get_well_pvt_regions (const int *wells, int n, int *out) override
  {
    return per_well ("get_well_pvt_regions", wells, n, pvt_regions, out);
  }
  Orvapi_error_t get_well_eos_regions (const int *wells, int n, int *out) override
  {
    return per_well ("get_well_eos_regions", wells, n, eos_regions, out);
  }
  // Fills an n x m row-major block at out[i * m + k]; with the default `value`, well 1 and a
  // parameter of value 4 give 104.
  Orvapi_error_t get_well_params (const int *wells, int n, const Orvapi_well_parameter_t *params, int m,
                                  double *out) override
  {
    Orvapi_error_t error;
    if (call ("get_well_params", &error))
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < m; ++k)
          out[i * m + k] = value (wells[i], params[k]);
    return error;
  }
  Orvapi_error_t get_well_params_by_mnemonics (const int *wells, int n, const Orvapi_string *mnemonics, int m,
                                               double *out) override
  {
    Orvapi_error_t error;
    if (call ("get_well_params_by_mnemonics", &error))
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < m; ++k)
          out[i * m + k] = mnemonic_value (wells[i], mnemonics[k].c_str ());
    return error;
  }
  // With the default `value`, parameter 2 of component 3 for well 1 becomes key 1023 and value
  // 1123.
  Orvapi_error_t get_component_well_params (const int *wells, int n, const Orvapi_component_well_parameter_t *params,
                                            const int *components, int m, double *out) override
  {
    Orvapi_error_t error;
    if (call ("get_component_well_params", &error))
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < m; ++k)
          out[i * m + k] = value (wells[i], 1000 + 10 * params[k] + components[k]);
    return error;
  }

  Orvapi_error_t set_inj_phases_for_ipr_shut_wells (const int *, int n, const Orvapi_phase_t *phases_) override
  {
    Orvapi_error_t error;
    if (call ("set_inj_phases_for_ipr_shut_wells", &error))
      shut_well_phases_sent.insert (shut_well_phases_sent.end (), phases_, phases_ + n);
    return error;
  }
  // Phases outside 0..2 get a rate of 0 instead of indexing `max_rate`.
  Orvapi_error_t get_max_rates (const int *, int n, const Orvapi_phase_t *phases_, double *rates) override
  {
    Orvapi_error_t error;
    if (call ("get_max_rates", &error))
      for (int i = 0; i < n; ++i)
        rates[i] = phases_[i] >= 0 && phases_[i] < 3 ? max_rate[phases_[i]] : 0.0;
    return error;
  }
  Orvapi_error_t get_sc_densities_of_max_rates (const int *, int n, const Orvapi_phase_t *phases_,
                                                double *densities) override
  {
    Orvapi_error_t error;
    if (call ("get_sc_densities_of_max_rates", &error))
      for (int i = 0; i < n; ++i)
        densities[i] = sc_density[phases_[i]];
    return error;
  }
  // Sets how many values per well get_composition_of_max_rates writes; 0 writes nothing.
  int composition_components = 0;
  // The value for component c is phase + 0.1 x c, so phase 2, component 2 gives 2.2.
  Orvapi_error_t get_composition_of_max_rates (const int *, int n, const Orvapi_phase_t *phases_,
                                               double *composition) override
  {
    Orvapi_error_t error;
    if (call ("get_composition_of_max_rates", &error))
      for (int i = 0; i < n; ++i)
        for (int c = 0; c < composition_components; ++c)
          composition[i * composition_components + c] = static_cast<int> (phases_[i]) + 0.1 * c;
    return error;
  }
  Orvapi_error_t set_number_of_ipr_points (int points) override
  {
    // This is stored before the failure check, so even a failing call changes the curve length.
    ipr_points = points;
    Orvapi_error_t error;
    call ("set_number_of_ipr_points", &error);
    return error;
  }
  // Curve of phase p: rate k = max rate x (k + 1) / points, BHP = 300 - rate / 10.
  Orvapi_error_t get_rate_bhp_ipr (const int *, int n, const Orvapi_phase_t *phases_, double *rates,
                                   double *bhps) override
  {
    Orvapi_error_t error;
    if (call ("get_rate_bhp_ipr", &error))
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < ipr_points; ++k)
          {
            // A max rate of 400 over 20 points at k = 19 gives rate 400 and BHP 300 - 40 = 260.
            rates[i * ipr_points + k] = max_rate[phases_[i]] * (k + 1) / ipr_points;
            bhps[i * ipr_points + k] = 300.0 - rates[i * ipr_points + k] / 10.0;
          }
    return error;
  }
  Orvapi_error_t get_specific_rate_bhp_ipr (const int *, int n, const Orvapi_phase_t *phases_, const double *rates,
                                            double *bhps) override
  {
    Orvapi_error_t error;
    // Copies n x ipr_points rates, so the caller's array must match the current `ipr_points`; one
    // well at 20 points means 20 values.
    specific_rates_asked.emplace_back (rates, rates + n * ipr_points);
    specific_phases_asked.emplace_back (phases_, phases_ + n);
    if (call ("get_specific_rate_bhp_ipr", &error))
      for (int i = 0; i < n * ipr_points; ++i)
        bhps[i] = 300.0 - rates[i] / 10.0;
    return error;
  }
};
