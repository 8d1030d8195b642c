/*
 * Wraps the job's requester handles in the demo's three access interfaces, so core code runs
 * unchanged against a job or against hand-made test data. Each adapter holds only the raw
 * requester pointer it was built with. It turns every interface method into the requester call of
 * the same name with the same arguments and returns that call's error record unchanged; nothing is
 * cached, converted or checked on the way. The factory functions are the only names this file
 * exports, and each hands back its adapter as a unique_ptr to the interface.
 */
#include "core/requester_access.h"

namespace
{
// One forwarding override: the same call on the requester, blocking.
#define DEMO_FORWARD(name, parameters, arguments) \
  Orvapi_error_t name parameters override         \
  {                                               \
    return requester->name arguments;             \
  }

// Adapter behind well_data_access_t. All of its methods come from DEMO_FORWARD. If an interface
// method has no line here, the class stays abstract and make_unique below fails to compile. If a
// line's name or parameters match no virtual in the base, override makes that a compile error too.
class requester_well_data_access_t final : public well_data_access_t
{
public:
  // The pointer is stored as given, with no check, and is dereferenced on every forwarded call.
  explicit requester_well_data_access_t (Orvapi_well_data_requester_t *requester_) : requester (requester_) {}

  // This line expands to Orvapi_error_t get_well_count (int *count) override { return
  // requester->get_well_count (count); }. The second macro argument is the typed parameter list
  // and the third is the bare argument list, so both must name the same parameters in the same
  // order.
  DEMO_FORWARD (get_well_count, (int *count), (count))
  DEMO_FORWARD (get_well_names, (Orvapi_string * names), (names))
  DEMO_FORWARD (get_well_statuses, (const int *w, int n, Orvapi_well_status_t *out), (w, n, out))
  DEMO_FORWARD (get_well_first_active_statuses, (const int *w, int n, Orvapi_well_status_t *out), (w, n, out))
  DEMO_FORWARD (get_injector_phases, (const int *w, int n, Orvapi_phase_t *out), (w, n, out))
  DEMO_FORWARD (get_well_pvt_regions, (const int *w, int n, int *out), (w, n, out))
  DEMO_FORWARD (get_well_eos_regions, (const int *w, int n, int *out), (w, n, out))
  DEMO_FORWARD (get_well_params, (const int *w, int n, const Orvapi_well_parameter_t *p, int m, double *out),
                (w, n, p, m, out))
  DEMO_FORWARD (get_well_params_by_mnemonics, (const int *w, int n, const Orvapi_string *p, int m, double *out),
                (w, n, p, m, out))
  DEMO_FORWARD (get_component_well_params,
                (const int *w, int n, const Orvapi_component_well_parameter_t *p, const int *c, int m, double *out),
                (w, n, p, c, m, out))
  DEMO_FORWARD (set_inj_phases_for_ipr_shut_wells, (const int *w, int n, const Orvapi_phase_t *p), (w, n, p))
  DEMO_FORWARD (get_max_rates, (const int *w, int n, const Orvapi_phase_t *p, double *out), (w, n, p, out))
  DEMO_FORWARD (get_sc_densities_of_max_rates, (const int *w, int n, const Orvapi_phase_t *p, double *out),
                (w, n, p, out))
  DEMO_FORWARD (get_composition_of_max_rates, (const int *w, int n, const Orvapi_phase_t *p, double *out),
                (w, n, p, out))
  DEMO_FORWARD (set_number_of_ipr_points, (int points), (points))
  DEMO_FORWARD (get_rate_bhp_ipr, (const int *w, int n, const Orvapi_phase_t *p, double *rates, double *bhps),
                (w, n, p, rates, bhps))
  DEMO_FORWARD (get_specific_rate_bhp_ipr,
                (const int *w, int n, const Orvapi_phase_t *p, const double *rates, double *bhps),
                (w, n, p, rates, bhps))

private:
  // This pointer is not owned: the default destructor leaves the requester to its job, so the
  // adapter must not outlive it.
  Orvapi_well_data_requester_t *requester;
};

// Adapter behind static_data_access_t, built the same way over the static-data requester.
class requester_static_data_access_t final : public static_data_access_t
{
public:
  // As above, the pointer is kept unchecked and borrowed.
  explicit requester_static_data_access_t (Orvapi_static_data_requester_t *requester_) : requester (requester_) {}

  // Several of these names carry a double-underscore model prefix. The macro pastes each name into
  // both the override and the requester call, so the interface and the requester must spell it
  // alike.
  DEMO_FORWARD (get_math_model_type, (Orvapi_math_model_type_t * type), (type))
  DEMO_FORWARD (get_phase_presence, (Orvapi_phase_t phase, int *present), (phase, present))
  DEMO_FORWARD (unit_system, (Orvapi_unit_system_t * system), (system))
  DEMO_FORWARD (get_number_of_pvt_regions, (int *count), (count))
  DEMO_FORWARD (black_oil__get_sc_densities, (double *out), (out))
  DEMO_FORWARD (compos__get_number_of_water_components, (int *count), (count))
  DEMO_FORWARD (compos__get_water_component_names, (Orvapi_string * names), (names))
  DEMO_FORWARD (compos__get_number_of_hydrocarbon_components, (int *count), (count))
  DEMO_FORWARD (compos__get_hc_component_names, (Orvapi_string * names), (names))
  DEMO_FORWARD (compos__get_number_of_eos_regions, (int *count), (count))
  DEMO_FORWARD (isotherm_compos__get_eos_types, (Orvapi_eos_type_t * types), (types))
  DEMO_FORWARD (compos__get_component_properties, (const Orvapi_component_property_t *kinds, int m, double *out),
                (kinds, m, out))
  DEMO_FORWARD (isotherm_compos__get_component_binary_interaction_coefficients, (double *out), (out))
  DEMO_FORWARD (compos__is_miscible_option_enabled, (int *enabled), (enabled))
  DEMO_FORWARD (compos__get_water_sc_densities, (double *out), (out))
  DEMO_FORWARD (get_default_bhp_limits, (double *producer, double *injector), (producer, injector))

private:
  // This pointer is not owned either.
  Orvapi_static_data_requester_t *requester;
};

// Adapter behind well_control_access_t. It wraps the same requester type as
// requester_well_data_access_t, and since each adapter only keeps the pointer, both can be built
// over one requester at once.
class requester_well_control_access_t final : public well_control_access_t
{
public:
  explicit requester_well_control_access_t (Orvapi_well_data_requester_t *requester_) : requester (requester_) {}

  // get_well_statuses, get_well_first_active_statuses and get_injector_phases also appear in the
  // well-data adapter. The two interfaces share no base, so each adapter needs its own forwarder,
  // and both end in the same requester call.
  DEMO_FORWARD (get_well_statuses, (const int *w, int n, Orvapi_well_status_t *out), (w, n, out))
  DEMO_FORWARD (get_well_first_active_statuses, (const int *w, int n, Orvapi_well_status_t *out), (w, n, out))
  DEMO_FORWARD (get_producer_targets, (const int *w, int n, Orvapi_producer_limit_t *out), (w, n, out))
  DEMO_FORWARD (get_producer_enabled_limits, (const int *w, int n, const Orvapi_producer_limit_t *k, int m, bool *out),
                (w, n, k, m, out))
  DEMO_FORWARD (get_producer_limit_values, (const int *w, int n, const Orvapi_producer_limit_t *k, int m, double *out),
                (w, n, k, m, out))
  DEMO_FORWARD (get_injector_phases, (const int *w, int n, Orvapi_phase_t *out), (w, n, out))
  DEMO_FORWARD (get_injector_targets, (const int *w, int n, Orvapi_injector_limit_t *out), (w, n, out))
  DEMO_FORWARD (get_injector_enabled_limits, (const int *w, int n, const Orvapi_injector_limit_t *k, int m, bool *out),
                (w, n, k, m, out))
  DEMO_FORWARD (get_injector_limit_values, (const int *w, int n, const Orvapi_injector_limit_t *k, int m, double *out),
                (w, n, k, m, out))
  DEMO_FORWARD (get_injector_set_thermal_parameters,
                (const int *w, int n, const Orvapi_thermal_injection_parameter_t *k, int m, bool *out),
                (w, n, k, m, out))
  DEMO_FORWARD (get_injector_thermal_parameter_values,
                (const int *w, int n, const Orvapi_thermal_injection_parameter_t *k, int m, double *out),
                (w, n, k, m, out))
  DEMO_FORWARD (get_well_efficiency_factors, (const int *w, int n, double *out), (w, n, out))
  DEMO_FORWARD (set_new_well_statuses, (const int *w, int n, const Orvapi_well_status_t *in), (w, n, in))
  DEMO_FORWARD (set_producer_targets, (const int *w, int n, const Orvapi_producer_limit_t *in), (w, n, in))
  DEMO_FORWARD (enable_producer_limits,
                (const int *w, int n, const Orvapi_producer_limit_t *k, int m, const double *in), (w, n, k, m, in))
  DEMO_FORWARD (disable_producer_limits, (const int *w, int n, const Orvapi_producer_limit_t *k, int m), (w, n, k, m))
  DEMO_FORWARD (set_injector_phases, (const int *w, int n, const Orvapi_phase_t *in), (w, n, in))
  DEMO_FORWARD (set_injector_targets, (const int *w, int n, const Orvapi_injector_limit_t *in), (w, n, in))
  DEMO_FORWARD (enable_injector_limits,
                (const int *w, int n, const Orvapi_injector_limit_t *k, int m, const double *in), (w, n, k, m, in))
  DEMO_FORWARD (disable_injector_limits, (const int *w, int n, const Orvapi_injector_limit_t *k, int m), (w, n, k, m))
  DEMO_FORWARD (set_injector_thermal_parameters,
                (const int *w, int n, const Orvapi_thermal_injection_parameter_t *k, int m, const double *in),
                (w, n, k, m, in))
  DEMO_FORWARD (set_injected_gas_composition, (const int *w, int n, const double *in), (w, n, in))
  DEMO_FORWARD (set_well_efficiency_factors, (const int *w, int n, const double *in), (w, n, in))
  DEMO_FORWARD (check_new_controls, (), ())

private:
  // This pointer is borrowed, as in the other two adapters.
  Orvapi_well_data_requester_t *requester;
};

#undef DEMO_FORWARD
} // namespace

// The two make_requester_access overloads are told apart by the requester pointer type they take.
std::unique_ptr<well_data_access_t> make_requester_access (Orvapi_well_data_requester_t *requester)
{
  return std::make_unique<requester_well_data_access_t> (requester);
}

std::unique_ptr<static_data_access_t> make_requester_access (Orvapi_static_data_requester_t *requester)
{
  return std::make_unique<requester_static_data_access_t> (requester);
}

// This is named apart from make_requester_access because it takes the same
// Orvapi_well_data_requester_t pointer as the first overload, and C++ cannot overload on return
// type alone.
std::unique_ptr<well_control_access_t> make_control_access (Orvapi_well_data_requester_t *requester)
{
  return std::make_unique<requester_well_control_access_t> (requester);
}
