/*
 * Drives table-driven tests of well controls through a job's well-data requester. cases () holds
 * one control_case per control, each pairing a change with a check on a given model. run_case
 * steps a paused job once and reads every well parameter into a table. It then applies the change
 * through change_context, blocking or through an Orvapi request it then waits for, steps again and
 * hands both tables to the check as an outcome. The material balance is checked on the table
 * before the change and on the table after it.
 */
#pragma once

// set -> step -> get for every well control through a job's well-data
// requester: after one step the control is changed while the job is
// paused, one more step runs, and the control, the rates and the tank's
// material balance are read back through the requester. Expected values
// come from the model files (example_models.h) and from what was read
// before the change. Only Orvapi.h, the standard library and gtest.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvapi.h"
#include "support/example_models.h"
#include "support/material_balance.h"
#include "support/requester_table.h"

namespace requester_controls
{

using namespace example_models;
using requester_table::guarded;

// Every well parameter of every well, well by well.

inline parameter_table read_parameters (Orvapi_well_data_requester_t *wells, const model_t &model)
{
  // The enum's INVALID value serves as the count of parameter kinds, so kinds 0 up to INVALID - 1
  // are all asked for in a single call.
  constexpr int kinds = ORVN_API_WELL_PARAMETER__INVALID;
  std::vector<int> ids;
  // Wells are asked by position, 0 to wells.size () - 1, so row i of the table belongs to the
  // model's i-th well.
  for (size_t i = 0; i < model.wells.size (); i++)
    ids.push_back (int (i));
  std::vector<Orvapi_well_parameter_t> asked;
  for (int kind = 0; kind < kinds; kind++)
    asked.push_back (Orvapi_well_parameter_t (kind));
  // The answer is flat, well by well: well i's kind k sits at i * kinds + k, so every kind of well
  // 2 starts at 2 * kinds.
  std::vector<double> values (ids.size () * kinds);
  Orvapi_error_t read = wells->get_well_params (ids.data (), int (ids.size ()), asked.data (), kinds, values.data ());
  // A failed read is recorded but not fatal; the table is still built, from values that stay zero.
  EXPECT_TRUE (read.ok ()) << read.description ();
  parameter_table table (ids.size ());
  // Each row is one slice of kinds values cut out of the flat answer.
  for (size_t i = 0; i < ids.size (); i++)
    table[i].assign (values.begin () + std::ptrdiff_t (i * kinds), values.begin () + std::ptrdiff_t ((i + 1) * kinds));
  return table;
}

// What a case reads after its step.
struct outcome
{
  Orvapi_well_data_requester_t *wells;
  const model_t &model;
  // Both tables and the model are references, so an outcome must not outlive the run_case call
  // that builds it for one check.
  const parameter_table &before;
  const parameter_table &after;
  // Length of the step after the change, days.
  double days;

  // at () makes a well or kind outside the table throw instead of reading past it.
  double value (int well, Orvapi_well_parameter_t kind) const { return after.at (size_t (well)).at (kind); }
  double earlier (int well, Orvapi_well_parameter_t kind) const { return before.at (size_t (well)).at (kind); }
  // Reservoir volume per day the well moved over the last step.
  double reservoir_rate (int well, bool injection) const
  {
    // Surface rates are turned into reservoir volume with the model's factors in water, oil, gas
    // order; e.g. water 100 and oil 900 with factors 1 and 1.1 and no gas give 100 + 990 = 1090.
    const auto &b = model.volume_factors;
    // Injection and production use separate parameters, so the figures for the other direction are
    // not mixed in.
    if (injection)
      return value (well, ORVN_API_WELL_PARAMETER__WATER_INJ) * b[0] + value (well, ORVN_API_WELL_PARAMETER__OIL_INJ) * b[1]
             + value (well, ORVN_API_WELL_PARAMETER__GAS_INJ) * b[2];
    return value (well, ORVN_API_WELL_PARAMETER__WATER_RATE) * b[0] + value (well, ORVN_API_WELL_PARAMETER__OIL_RATE) * b[1]
           + value (well, ORVN_API_WELL_PARAMETER__GAS_RATE) * b[2];
  }
};

// A change: sent while the job is paused, each call through the request
// given (null: blocking), which the case waits for.
struct change_context
{
  Orvapi_well_data_requester_t *wells;
  Orvapi_request_t *request;

  // With a request, the call's own result only says the change was sent; the request's wait ()
  // gives how it ended, and that result must be ok. A failed send is reported as it stands,
  // without waiting.
  void done (const Orvapi_error_t &sent) const
  {
    Orvapi_error_t result = sent;
    if (request && sent.ok ())
      result = request->wait ();
    EXPECT_TRUE (result.ok ()) << result.id () << " " << result.description ();
  }
  // Gives the error id a change ends with: from the request when the send went out, from the send
  // otherwise. A case compares it with the id it expects.
  int refused (const Orvapi_error_t &sent) const
  {
    if (request && sent.ok ())
      return request->wait ().id ();
    return sent.id ();
  }
};

// One named case: the model its job must run, the change made while paused, and the check on what
// the next step produced.
struct control_case
{
  const char *name;
  const model_t *model;
  std::function<void (const change_context &)> change;
  std::function<void (const outcome &)> check;
};

// Reads one well's value through any requester getter of this shape. The null request makes the
// read blocking, and guards_intact must still hold afterwards.
template <class T>
std::vector<T> one_value (Orvapi_error_t (Orvapi_well_data_requester_t::*get) (const int *, int, T *, Orvapi_request_t *),
                          Orvapi_well_data_requester_t *wells, int well)
{
  guarded<T> out (1);
  Orvapi_error_t read = (wells->*get) (&well, 1, out.data (), nullptr);
  EXPECT_TRUE (read.ok ()) << read.description ();
  EXPECT_TRUE (out.guards_intact ());
  return out.values ();
}

// Producer limit values of one well, one per kind, in the order given.
inline std::vector<double> limit_values (Orvapi_well_data_requester_t *wells, int well,
                                         std::vector<Orvapi_producer_limit_t> kinds)
{
  guarded<double> out (kinds.size ());
  EXPECT_TRUE (wells->get_producer_limit_values (&well, 1, kinds.data (), int (kinds.size ()), out.data ()).ok ());
  EXPECT_TRUE (out.guards_intact ());
  return out.values ();
}

// Built once, on the first call, and shared by every later call.
inline const std::vector<control_case> &cases ()
{
  using P = Orvapi_well_parameter_t;
  using X = const change_context &;
  using O = const outcome &;
  using R = Orvapi_well_data_requester_t;
  // Well ids; wells + k is a one-element id array for well k, always passed with a count of 1.
  static const int wells[] = {0, 1, 2, 3};
  static const std::vector<control_case> table = {
    {"a_shut_producer_produces_nothing", &black_oil,
     [] (X x) {
       const Orvapi_well_status_t shut = ORVN_WELL_STATUS__SHUT;
       x.done (x.wells->set_new_well_statuses (wells, 1, &shut, x.request));
     },
     [] (O o) {
       for (P kind : {ORVN_API_WELL_PARAMETER__WATER_RATE, ORVN_API_WELL_PARAMETER__OIL_RATE, ORVN_API_WELL_PARAMETER__GAS_RATE})
         EXPECT_EQ (o.value (0, kind), 0) << kind;
       // The earlier positive oil rate shows the well was producing, so the zeros come from the
       // shut status; the accumulated oil then stays where it was.
       EXPECT_GT (o.earlier (0, ORVN_API_WELL_PARAMETER__OIL_RATE), 0);
       EXPECT_EQ (o.value (0, ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE), o.earlier (0, ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE));
       EXPECT_EQ (one_value (&R::get_well_statuses, o.wells, 0), std::vector<Orvapi_well_status_t> {ORVN_WELL_STATUS__SHUT});
     }},
    {"a_stopped_producer_produces_nothing", &black_oil,
     [] (X x) {
       const Orvapi_well_status_t stop = ORVN_WELL_STATUS__STOP;
       x.done (x.wells->set_new_well_statuses (wells + 1, 1, &stop, x.request));
     },
     [] (O o) {
       // A positive liquid rate before the stop and no reservoir volume after it.
       EXPECT_GT (o.earlier (1, ORVN_API_WELL_PARAMETER__RC_LIQUID_RATE), 0);
       EXPECT_EQ (o.reservoir_rate (1, false), 0);
     }},
    {"a_lower_oil_rate_lowers_the_rate", &black_oil,
     [] (X x) {
       const Orvapi_producer_limit_t orat = ORVN_API_PRODUCER_LIMIT__ORAT;
       const double value = 300;
       x.done (x.wells->enable_producer_limits (wells, 1, &orat, 1, &value, x.request));
     },
     [] (O o) {
       // The rate drops from 900 to 300, so the total grows by 300 a day; e.g. a 30-day step adds
       // 9000.
       EXPECT_NEAR (o.earlier (0, ORVN_API_WELL_PARAMETER__OIL_RATE), 900, 1e-9);
       EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__OIL_RATE), 300, 1e-9);
       EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE) - o.earlier (0, ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE),
                    300 * o.days, 1e-6);
       EXPECT_EQ (limit_values (o.wells, 0, {ORVN_API_PRODUCER_LIMIT__ORAT}), std::vector<double> {300});
     }},
    {"a_liquid_rate_target", &black_oil,
     [] (X x) {
       const Orvapi_producer_limit_t lrat = ORVN_API_PRODUCER_LIMIT__LRAT;
       const double value = 500;
       // The limit gets its value before it is made the target.
       x.done (x.wells->enable_producer_limits (wells, 1, &lrat, 1, &value, x.request));
       x.done (x.wells->set_producer_targets (wells, 1, &lrat, x.request));
     },
     [] (O o) {
       // Water plus oil, the liquid, must add up to the target of 500.
       EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__WATER_RATE) + o.value (0, ORVN_API_WELL_PARAMETER__OIL_RATE), 500, 1e-9);
       EXPECT_EQ (one_value (&R::get_producer_targets, o.wells, 0),
                  std::vector<Orvapi_producer_limit_t> {ORVN_API_PRODUCER_LIMIT__LRAT});
     }},
    {"a_disabled_rate_limit_leaves_the_bhp_limit", &black_oil,
     [] (X x) {
       const Orvapi_producer_limit_t bhp = ORVN_API_PRODUCER_LIMIT__BHP, orat = ORVN_API_PRODUCER_LIMIT__ORAT;
       // BHP becomes the target before ORAT is disabled; the well then runs at a BHP of 60 and
       // produces more than the 900 it had.
       x.done (x.wells->set_producer_targets (wells, 1, &bhp, x.request));
       x.done (x.wells->disable_producer_limits (wells, 1, &orat, 1, x.request));
     },
     [] (O o) {
       EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__BHP), 60, 1e-6);
       EXPECT_GT (o.value (0, ORVN_API_WELL_PARAMETER__OIL_RATE), 900);
       const Orvapi_producer_limit_t kinds[] = {ORVN_API_PRODUCER_LIMIT__ORAT, ORVN_API_PRODUCER_LIMIT__BHP};
       guarded<bool> enabled (2);
       // Flags come back in the order of kinds: ORAT off, BHP still on.
       EXPECT_TRUE (o.wells->get_producer_enabled_limits (wells, 1, kinds, 2, enabled.data ()).ok ());
       requester_table::expect_guarded (enabled, {false, true});
     }},
    {"all_limits_disabled_leave_the_default_bhp", &black_oil,
     [] (X x) {
       const Orvapi_producer_limit_t bhp = ORVN_API_PRODUCER_LIMIT__BHP;
       x.done (x.wells->set_producer_targets (wells, 1, &bhp, x.request));
       // With no limit left, the check expects the model's default producer BHP.
       x.done (x.wells->disable_all_limits (wells, 1, x.request));
     },
     [] (O o) { EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__BHP), black_oil.default_producer_bhp, 1e-6); }},
    {"a_drawdown_limit_in_pascal", &well_controls_si,
     [] (X x) {
       const Orvapi_producer_limit_t draw = ORVN_API_PRODUCER_LIMIT__DRAW;
       const double value = 5.0e5;
       // The model is in SI units, so the drawdown of 5.0e5 is in pascal.
       x.done (x.wells->enable_producer_limits (wells, 1, &draw, 1, &value, x.request));
     },
     [] (O o) {
       // The expected reservoir rate is 1.0e-3 times the drawdown, that is 500, and the BHP must
       // sit the full drawdown below WBP9.
       EXPECT_NEAR (o.reservoir_rate (0, false), 1.0e-3 * 5.0e5, 1e-6);
       EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__BHP), o.value (0, ORVN_API_WELL_PARAMETER__WBP9) - 5.0e5, 1e-3);
       // DRAW reads the new value, while BHP keeps the value the model already had, since the
       // change did not touch it.
       EXPECT_EQ (limit_values (o.wells, 0, {ORVN_API_PRODUCER_LIMIT__DRAW, ORVN_API_PRODUCER_LIMIT__BHP}),
                  (std::vector<double> {5.0e5, 12345678.9}));
     }},
    {"an_injection_rate_limit_caps_injection", &black_oil,
     [] (X x) {
       const Orvapi_injector_limit_t rate = ORVN_API_INJECTOR_LIMIT__RATE;
       const double value = 500;
       x.done (x.wells->enable_injector_limits (wells + 2, 1, &rate, 1, &value, x.request));
     },
     [] (O o) {
       // Injector well 2 injected 1200 before the change and 500 after it.
       EXPECT_NEAR (o.earlier (2, ORVN_API_WELL_PARAMETER__WATER_INJ), 1200, 1e-9);
       EXPECT_NEAR (o.value (2, ORVN_API_WELL_PARAMETER__WATER_INJ), 500, 1e-9);
       const Orvapi_injector_limit_t rate = ORVN_API_INJECTOR_LIMIT__RATE;
       guarded<double> value (1);
       EXPECT_TRUE (o.wells->get_injector_limit_values (wells + 2, 1, &rate, 1, value.data ()).ok ());
       requester_table::expect_guarded (value, {500});
     }},
    {"an_injector_reservoir_volume_target", &black_oil,
     [] (X x) {
       const Orvapi_injector_limit_t resv = ORVN_API_INJECTOR_LIMIT__RESV;
       const double value = 800;
       x.done (x.wells->enable_injector_limits (wells + 2, 1, &resv, 1, &value, x.request));
       // As for producers, the limit gets its value before it becomes the target.
       x.done (x.wells->set_injector_targets (wells + 2, 1, &resv, x.request));
     },
     [] (O o) {
       // The injection rates times the volume factors must come to the target of 800.
       EXPECT_NEAR (o.reservoir_rate (2, true), 800, 1e-9);
       EXPECT_EQ (one_value (&R::get_injector_targets, o.wells, 2),
                  std::vector<Orvapi_injector_limit_t> {ORVN_API_INJECTOR_LIMIT__RESV});
     }},
    {"a_disabled_injection_rate_leaves_the_bhp_limit", &black_oil,
     [] (X x) {
       const Orvapi_injector_limit_t bhp = ORVN_API_INJECTOR_LIMIT__BHP, rate = ORVN_API_INJECTOR_LIMIT__RATE;
       // BHP becomes the injector's target first; with RATE off, the well injects at a BHP of 330
       // and above the earlier 1200.
       x.done (x.wells->set_injector_targets (wells + 2, 1, &bhp, x.request));
       x.done (x.wells->disable_injector_limits (wells + 2, 1, &rate, 1, x.request));
     },
     [] (O o) {
       EXPECT_NEAR (o.value (2, ORVN_API_WELL_PARAMETER__BHP), 330, 1e-6);
       EXPECT_GT (o.value (2, ORVN_API_WELL_PARAMETER__WATER_INJ), 1200);
       const Orvapi_injector_limit_t rate = ORVN_API_INJECTOR_LIMIT__RATE;
       guarded<bool> enabled (1);
       EXPECT_TRUE (o.wells->get_injector_enabled_limits (wells + 2, 1, &rate, 1, enabled.data ()).ok ());
       requester_table::expect_guarded (enabled, {false});
     }},
    {"an_efficiency_factor_scales_the_totals", &black_oil,
     [] (X x) {
       const int changed[] = {0, 2};
       const double factors[] = {0.5, 0.25};
       // Two wells in one call, with the factors in the same order as the ids.
       x.done (x.wells->set_well_efficiency_factors (changed, 2, factors, x.request));
     },
     [] (O o) {
       const struct
       {
         int well;
         P rate;
         P total;
         double factor;
       } changed[] = {{0, ORVN_API_WELL_PARAMETER__OIL_RATE, ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE, 0.5},
                      {2, ORVN_API_WELL_PARAMETER__WATER_INJ, ORVN_API_WELL_PARAMETER__ACCUM_WATER_INJ, 0.25}};
       for (const auto &w : changed)
         {
           EXPECT_GT (o.value (w.well, w.rate), 0);
           // The rate as read is not scaled, but the total grows by rate x factor x days; e.g. 900
           // a day at 0.5 over 10 days adds 4500.
           EXPECT_NEAR (o.value (w.well, w.total) - o.earlier (w.well, w.total), o.value (w.well, w.rate) * w.factor * o.days,
                        1e-6)
             << w.well;
           EXPECT_EQ (one_value (&R::get_well_efficiency_factors, o.wells, w.well), std::vector<double> {w.factor});
         }
     }},
    {"a_shut_producer_opened_as_gas_injector", &black_oil,
     [] (X x) {
       const Orvapi_phase_t gas = ORVN_API_PHASE__GAS;
       const Orvapi_well_status_t injector = ORVN_WELL_STATUS__INJECTOR;
       // The phase is set before the status, so the well opens as a gas injector.
       x.done (x.wells->set_injector_phases (wells + 3, 1, &gas, x.request));
       x.done (x.wells->set_new_well_statuses (wells + 3, 1, &injector, x.request));
     },
     [] (O o) {
       EXPECT_EQ (o.earlier (3, ORVN_API_WELL_PARAMETER__GAS_INJ), 0);
       EXPECT_GT (o.value (3, ORVN_API_WELL_PARAMETER__GAS_INJ), 0);
       EXPECT_NEAR (o.value (3, ORVN_API_WELL_PARAMETER__BHP), black_oil.default_injector_bhp, 1e-6);
       // Both the first active status and the phase read back what the change set.
       EXPECT_EQ (one_value (&R::get_well_first_active_statuses, o.wells, 3),
                  std::vector<Orvapi_well_status_t> {ORVN_WELL_STATUS__INJECTOR});
       EXPECT_EQ (one_value (&R::get_injector_phases, o.wells, 3), std::vector<Orvapi_phase_t> {ORVN_API_PHASE__GAS});
     }},
    {"a_new_injected_gas_composition", &compositional,
     [] (X x) {
       // Fractions for the four non-water components: halves for the first two, nothing for the
       // rest.
       const double fractions[] = {0.5, 0.5, 0, 0};
       x.done (x.wells->set_injected_gas_composition (wells + 1, 1, fractions, x.request));
     },
     [] (O o) {
       const Orvapi_component_well_parameter_t rate = ORVN_API_COMPONENT_WELL_PARAMETER__GAS_MOLAR_RATE;
       const Orvapi_component_well_parameter_t kinds[] = {rate, rate, rate, rate};
       const int components[] = {1, 2, 3, 4}; // after the water component
       guarded<double> moles (4);
       ASSERT_TRUE (o.wells->get_component_well_params (wells + 1, 1, kinds, components, 4, moles.data ()).ok ());
       EXPECT_TRUE (moles.guards_intact ());
       // Equal fractions give equal molar rates for the first two components and none for the
       // other two; the tolerance is relative to the first rate.
       EXPECT_GT (moles[0], 0);
       EXPECT_NEAR (moles[1], moles[0], 1e-9 * moles[0]);
       EXPECT_EQ (moles[2], 0);
       EXPECT_EQ (moles[3], 0);
       // The injected gas's mass is its surface volume x the gas density.
       const double mass = moles[0] * compositional.components[0].properties[2]
                           + moles[1] * compositional.components[1].properties[2];
       EXPECT_NEAR (mass, o.value (1, ORVN_API_WELL_PARAMETER__GAS_INJ) * compositional.pvt_densities[0][2], 1e-9 * mass);
     }},
    {"a_new_injection_temperature", &thermal_compositional,
     [] (X x) {
       const Orvapi_thermal_injection_parameter_t kinds[] = {ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE,
                                                             ORVN_API_THERMAL_INJECTION_PARAMETER__ENTHALPY};
       const double values[] = {510, 1200};
       // Temperature and enthalpy are set together; the steam quality is not part of the change.
       x.done (x.wells->set_injector_thermal_parameters (wells + 1, 1, kinds, 2, values, x.request));
     },
     [] (O o) {
       EXPECT_EQ (o.earlier (1, ORVN_API_WELL_PARAMETER__BH_TEMPERATURE), 450);
       EXPECT_EQ (o.value (1, ORVN_API_WELL_PARAMETER__BH_TEMPERATURE), 510);
       // Well 0 was not changed, so it keeps the model temperature.
       EXPECT_EQ (o.value (0, ORVN_API_WELL_PARAMETER__BH_TEMPERATURE), thermal_compositional.temperature);
       const Orvapi_thermal_injection_parameter_t kinds[] = {ORVN_API_THERMAL_INJECTION_PARAMETER__STEAM_QUALITY,
                                                             ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE,
                                                             ORVN_API_THERMAL_INJECTION_PARAMETER__ENTHALPY};
       guarded<double> values (3);
       guarded<bool> set (3);
       EXPECT_TRUE (o.wells->get_injector_thermal_parameter_values (wells + 1, 1, kinds, 3, values.data ()).ok ());
       EXPECT_TRUE (o.wells->get_injector_set_thermal_parameters (wells + 1, 1, kinds, 3, set.data ()).ok ());
       // Values and set flags come back in the order of kinds; the steam quality, which the change
       // did not touch, reads 0.7 and counts as set too.
       requester_table::expect_guarded (values, {0.7, 510, 1200});
       requester_table::expect_guarded (set, {true, true, true});
     }},
    {"an_ipr_injection_phase_for_a_shut_well", &black_oil,
     [] (X x) {
       const Orvapi_phase_t water = ORVN_API_PHASE__WATER;
       x.done (x.wells->set_inj_phases_for_ipr_shut_wells (wells + 3, 1, &water, x.request));
     },
     [] (O o) {
       const Orvapi_phase_t water = ORVN_API_PHASE__WATER;
       const double pressure = o.value (3, ORVN_API_WELL_PARAMETER__WBP9);
       guarded<double> maximum (1);
       ASSERT_TRUE (o.wells->get_max_rates (wells + 3, 1, &water, maximum.data ()).ok ());
       // The tolerance is relative to the maximum rate itself.
       EXPECT_NEAR (maximum[0], 15 * (black_oil.default_injector_bhp - pressure) / 1.02, 1e-9 * maximum[0]);
     }},
    {"fewer_ipr_points", &black_oil,
     [] (X x) { x.done (x.wells->set_number_of_ipr_points (4, x.request)); },
     [] (O o) {
       int points = -1;
       EXPECT_TRUE (o.wells->get_number_of_ipr_points (&points).ok ());
       EXPECT_EQ (points, 4);
       const int asked[] = {0, 2};
       const Orvapi_phase_t phases[] = {ORVN_API_PHASE__OIL, ORVN_API_PHASE__WATER};
       // Eight slots each: two wells times four points.
       guarded<double> rates (8), bhps (8);
       ASSERT_TRUE (o.wells->get_rate_bhp_ipr (asked, 2, phases, rates.data (), bhps.data ()).ok ());
       // Both unwritten () counts must be 0, so the call filled every slot.
       EXPECT_EQ (rates.unwritten () + bhps.unwritten (), 0u);
       EXPECT_TRUE (rates.guards_intact () && bhps.guards_intact ());
       EXPECT_NEAR (bhps[3], 60, 1e-9);
     }},
    {"checked_controls_name_what_is_missing", &black_oil,
     [] (X x) {
       // A first check with the controls as they stand is accepted.
       x.done (x.wells->check_new_controls (x.request));
       const Orvapi_producer_limit_t orat = ORVN_API_PRODUCER_LIMIT__ORAT, bhp = ORVN_API_PRODUCER_LIMIT__BHP;
       x.done (x.wells->disable_producer_limits (wells, 1, &orat, 1, x.request));
       // Checking after ORAT alone is disabled is refused with id 99.
       EXPECT_EQ (x.refused (x.wells->check_new_controls (x.request)), 99);
       // The refusal put the ORAT limit back: the target goes first this time.
       x.done (x.wells->set_producer_targets (wells, 1, &bhp, x.request));
       x.done (x.wells->disable_producer_limits (wells, 1, &orat, 1, x.request));
       x.done (x.wells->check_new_controls (x.request));
     },
     [] (O o) { EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__BHP), 60, 1e-6); }},
    {"refused_changes_change_nothing", &black_oil,
     [] (X x) {
       // The NONE status gets the whole call refused with 49; the check below still finds well 0 a
       // producer, so its SHUT was not applied either.
       const Orvapi_well_status_t statuses[] = {ORVN_WELL_STATUS__SHUT, ORVN_WELL_STATUS__NONE};
       EXPECT_EQ (x.refused (x.wells->set_new_well_statuses (wells, 2, statuses, x.request)), 49);
       const Orvapi_producer_limit_t thp = ORVN_API_PRODUCER_LIMIT__THP;
       // A THP target, a zero efficiency factor and a composition sent to a model without
       // components are refused with 105, 102 and 107.
       EXPECT_EQ (x.refused (x.wells->set_producer_targets (wells, 1, &thp, x.request)), 105);
       const double zero = 0;
       EXPECT_EQ (x.refused (x.wells->set_well_efficiency_factors (wells, 1, &zero, x.request)), 102);
       const double fractions[] = {1};
       // A black-oil model: no components, so no fractions are sent.
       EXPECT_EQ (x.refused (x.wells->set_injected_gas_composition (wells + 2, 1, fractions, x.request)), 107);
     },
     [] (O o) {
       // After all the refusals, well 0 still produces 900 with an efficiency factor of 1.
       EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__OIL_RATE), 900, 1e-9);
       EXPECT_EQ (o.value (0, ORVN_API_WELL_PARAMETER__EFAC), 1);
       const int asked[] = {0, 1};
       guarded<Orvapi_well_status_t> statuses (2);
       EXPECT_TRUE (o.wells->get_well_statuses (asked, 2, statuses.data ()).ok ());
       requester_table::expect_guarded (statuses, {ORVN_WELL_STATUS__PRODUCER, ORVN_WELL_STATUS__PRODUCER});
     }},
  };
  return table;
}

// Runs the job one report step ahead and waits until it is paused again.
inline void step (Orvapi_job_t *job)
{
  // Each ASSERT here returns from step only, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
  // the case as well.
  Orvapi_time_moment_t next;
  ASSERT_TRUE (job->get_time_moment (ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE, &next).ok ());
  Orvapi_error_t ran = job->run (next);
  ASSERT_TRUE (ran.ok ()) << ran.description ();
  ASSERT_TRUE (job->wait_for_state (ORVN_STATE_PAUSED).ok ());
}

// One case on a paused job of its model at the start of its run: a step,
// the change (with `request` or blocking), a step, the checks.
inline void run_case (const control_case &c, Orvapi_job_t *job, Orvapi_request_t *request)
{
  // The job must be of c.model and paused at the start of its run, because the step count is
  // expected to be exactly 2 after the change.
  const model_t &model = *c.model;
  Orvapi_well_data_requester_t *wells = job->get_well_data_requester ();
  ASSERT_NO_FATAL_FAILURE (step (job));
  const parameter_table before = read_parameters (wells, model);
  // Checking the balance before the change keeps a fault in the first step apart from one caused
  // by the change.
  check_material_balance (model, before);
  // The change is made while the job is paused, between the two steps.
  c.change (change_context {wells, request});
  ASSERT_NO_FATAL_FAILURE (step (job));
  const parameter_table after = read_parameters (wells, model);
  int current = -1;
  ASSERT_TRUE (job->current_step (&current).ok ());
  // Two steps since the start, so the check's days come from the model's second step, step_days.at
  // (1).
  ASSERT_EQ (current, 2);
  c.check (outcome {wells, model, before, after, model.step_days.at (1)});
  check_material_balance (model, after);
}

}
