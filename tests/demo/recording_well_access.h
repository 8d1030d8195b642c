#pragma once

// Passes every call on to another well-data access and logs its name, with
// the phases sent for the IPR of shut wells and the number of rates asked
// for at specific rates; for tests that count what the demo sends to a real
// job.
#include <string>
#include <vector>

#include "core/well_data_access.h"

class recording_well_access_t : public well_data_access_t
{
public:
  explicit recording_well_access_t (well_data_access_t *inner_) : inner (inner_) {}

  std::vector<std::string> calls;
  std::vector<int> shut_well_phases;

  int count_of (const std::string &name) const
  {
    int n = 0;
    for (const std::string &call : calls)
      n += call == name;
    return n;
  }

  Orvapi_error_t get_well_count (int *count) override { return pass ("get_well_count", &well_data_access_t::get_well_count, count); }
  Orvapi_error_t get_well_names (Orvapi_string *names) override { return pass ("get_well_names", &well_data_access_t::get_well_names, names); }
  Orvapi_error_t get_well_statuses (const int *w, int n, Orvapi_well_status_t *o) override { return pass ("get_well_statuses", &well_data_access_t::get_well_statuses, w, n, o); }
  Orvapi_error_t get_well_first_active_statuses (const int *w, int n, Orvapi_well_status_t *o) override { return pass ("get_well_first_active_statuses", &well_data_access_t::get_well_first_active_statuses, w, n, o); }
  Orvapi_error_t get_injector_phases (const int *w, int n, Orvapi_phase_t *o) override { return pass ("get_injector_phases", &well_data_access_t::get_injector_phases, w, n, o); }
  Orvapi_error_t get_well_pvt_regions (const int *w, int n, int *o) override { return pass ("get_well_pvt_regions", &well_data_access_t::get_well_pvt_regions, w, n, o); }
  Orvapi_error_t get_well_eos_regions (const int *w, int n, int *o) override { return pass ("get_well_eos_regions", &well_data_access_t::get_well_eos_regions, w, n, o); }
  Orvapi_error_t get_well_params (const int *w, int n, const Orvapi_well_parameter_t *p, int m, double *o) override { return pass ("get_well_params", &well_data_access_t::get_well_params, w, n, p, m, o); }
  Orvapi_error_t get_well_params_by_mnemonics (const int *w, int n, const Orvapi_string *p, int m, double *o) override { return pass ("get_well_params_by_mnemonics", &well_data_access_t::get_well_params_by_mnemonics, w, n, p, m, o); }
  Orvapi_error_t get_component_well_params (const int *w, int n, const Orvapi_component_well_parameter_t *p, const int *c, int m, double *o) override { return pass ("get_component_well_params", &well_data_access_t::get_component_well_params, w, n, p, c, m, o); }
  Orvapi_error_t set_inj_phases_for_ipr_shut_wells (const int *w, int n, const Orvapi_phase_t *p) override
  {
    shut_well_phases.insert (shut_well_phases.end (), p, p + n);
    return pass ("set_inj_phases_for_ipr_shut_wells", &well_data_access_t::set_inj_phases_for_ipr_shut_wells, w, n, p);
  }
  Orvapi_error_t get_max_rates (const int *w, int n, const Orvapi_phase_t *p, double *o) override { return pass ("get_max_rates", &well_data_access_t::get_max_rates, w, n, p, o); }
  Orvapi_error_t get_sc_densities_of_max_rates (const int *w, int n, const Orvapi_phase_t *p, double *o) override { return pass ("get_sc_densities_of_max_rates", &well_data_access_t::get_sc_densities_of_max_rates, w, n, p, o); }
  Orvapi_error_t get_composition_of_max_rates (const int *w, int n, const Orvapi_phase_t *p, double *o) override { return pass ("get_composition_of_max_rates", &well_data_access_t::get_composition_of_max_rates, w, n, p, o); }
  Orvapi_error_t set_number_of_ipr_points (int points) override { return pass ("set_number_of_ipr_points", &well_data_access_t::set_number_of_ipr_points, points); }
  Orvapi_error_t get_rate_bhp_ipr (const int *w, int n, const Orvapi_phase_t *p, double *r, double *b) override { return pass ("get_rate_bhp_ipr", &well_data_access_t::get_rate_bhp_ipr, w, n, p, r, b); }
  Orvapi_error_t get_specific_rate_bhp_ipr (const int *w, int n, const Orvapi_phase_t *p, const double *r, double *b) override { return pass ("get_specific_rate_bhp_ipr", &well_data_access_t::get_specific_rate_bhp_ipr, w, n, p, r, b); }

private:
  template <class... Parameters, class... Arguments>
  Orvapi_error_t pass (const char *name, Orvapi_error_t (well_data_access_t::*call) (Parameters...), Arguments... arguments)
  {
    calls.push_back (name);
    return (inner->*call) (arguments...);
  }

  well_data_access_t *inner;
};
