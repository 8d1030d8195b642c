/*
 * Wraps another well_data_access_t: each overridden call appends its method name to calls and then
 * forwards its arguments unchanged, returning the inner result. The shut-well phase setter also
 * appends the phases it is given to shut_well_phases. Tests can then check both how often a
 * request went to the job and which phases went with it. The inner access is held as a plain
 * pointer, so it must stay alive as long as the recorder.
 */
#pragma once

// Passes every call on to another well-data access and logs its name, with
// the phases sent for the IPR of shut wells; for tests that count what the
// demo sends to a real job.
#include <string>
#include <vector>

#include "core/well_data_access.h"

class recording_well_access_t : public well_data_access_t
{
public:
  // inner_ must not be null, since every forwarded call dereferences it.
  explicit recording_well_access_t (well_data_access_t *inner_) : inner (inner_) {}

  // Names in call order, one entry per call, duplicates kept.
  std::vector<std::string> calls;
  std::vector<int> shut_well_phases;

  // Counts exact matches of name in calls, so two get_well_count calls give 2 and a name never
  // called gives 0.
  int count_of (const std::string &name) const
  {
    int n = 0;
    for (const std::string &call : calls)
      n += call == name;
    return n;
  }

// Defines one override. The stringized name is recorded before forwarding, so a call is logged
// even when the inner access fails. parameters and arguments must name the same values in the same
// order.
#define RECORDED(name, parameters, arguments) \
  Orvapi_error_t name parameters override     \
  {                                           \
    calls.push_back (#name);                  \
    return inner->name arguments;             \
  }

  RECORDED (get_well_count, (int *count), (count))
  RECORDED (get_well_names, (Orvapi_string * names), (names))
  RECORDED (get_well_statuses, (const int *w, int n, Orvapi_well_status_t *o), (w, n, o))
  RECORDED (get_well_first_active_statuses, (const int *w, int n, Orvapi_well_status_t *o), (w, n, o))
  RECORDED (get_injector_phases, (const int *w, int n, Orvapi_phase_t *o), (w, n, o))
  RECORDED (get_well_pvt_regions, (const int *w, int n, int *o), (w, n, o))
  RECORDED (get_well_eos_regions, (const int *w, int n, int *o), (w, n, o))
  RECORDED (get_well_params, (const int *w, int n, const Orvapi_well_parameter_t *p, int m, double *o), (w, n, p, m, o))
  RECORDED (get_well_params_by_mnemonics, (const int *w, int n, const Orvapi_string *p, int m, double *o),
            (w, n, p, m, o))
  RECORDED (get_component_well_params,
            (const int *w, int n, const Orvapi_component_well_parameter_t *p, const int *c, int m, double *o),
            (w, n, p, c, m, o))
  RECORDED (get_max_rates, (const int *w, int n, const Orvapi_phase_t *p, double *o), (w, n, p, o))
  RECORDED (get_sc_densities_of_max_rates, (const int *w, int n, const Orvapi_phase_t *p, double *o), (w, n, p, o))
  RECORDED (get_composition_of_max_rates, (const int *w, int n, const Orvapi_phase_t *p, double *o), (w, n, p, o))
  RECORDED (set_number_of_ipr_points, (int points), (points))
  RECORDED (get_rate_bhp_ipr, (const int *w, int n, const Orvapi_phase_t *p, double *r, double *b), (w, n, p, r, b))
  RECORDED (get_specific_rate_bhp_ipr, (const int *w, int n, const Orvapi_phase_t *p, const double *r, double *b),
            (w, n, p, r, b))
#undef RECORDED

  Orvapi_error_t set_inj_phases_for_ipr_shut_wells (const int *w, int n, const Orvapi_phase_t *p) override
  {
    calls.push_back ("set_inj_phases_for_ipr_shut_wells");
    // Appends the n phases at p after those of earlier calls, so the vector keeps every phase
    // sent, in order; n of zero adds nothing.
    shut_well_phases.insert (shut_well_phases.end (), p, p + n);
    return inner->set_inj_phases_for_ipr_shut_wells (w, n, p);
  }

private:
  well_data_access_t *inner;
};
