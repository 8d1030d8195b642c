/*
 * The table of control cases and what runs them. Each case names its model, a change sent while
 * the job is paused, and a check on the outcome. run_case steps the job, reads every well
 * parameter, checks the material balance, sends the change, steps again, reads again, runs the
 * check and checks the balance once more. The send helpers wrap one-well change requests and
 * expect an answer, while refusal, used in several cases, expects a given error code. Several
 * cases also ask further questions of the job inside their checks.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "request_checks.h"
#include "support/material_balance.h"

// set -> step -> get for every well control of a stand-in job: after one
// step, a control is changed while the job is paused, one more step runs,
// and the control, the rates and the tank's material balance are read back
// through the job's answers. Expected values come from the model files
// (example_models.h) and from the answers read before the change.
namespace control_cases
{

using namespace request_checks;

// Every well parameter of every well, in the order of the enumeration.

inline parameter_table read_parameters (const request_asker_t &asker, const model_t &model)
{
  // The answer is one flat list, well by well: well i's values sit at [i*N, (i+1)*N), where N is
  // the number of parameter kinds. With no answer the rows stay empty, so any later value or
  // earlier call throws std::out_of_range.
  rmt_event_get_well_params params;
  params.well_ids = all_wells (model);
  for (int kind = 0; kind < ORVN_API_WELL_PARAMETER__INVALID; kind++)
    params.params_to_ask.push_back (orvn_api_well_parameter_t (kind));
  parameter_table table (model.wells.size ());
  if (auto answer = ask (asker, params))
    for (std::size_t i = 0; i < table.size (); i++)
      table[i].assign (answer->param_values.begin () + std::ptrdiff_t (i * ORVN_API_WELL_PARAMETER__INVALID),
                       answer->param_values.begin () + std::ptrdiff_t ((i + 1) * ORVN_API_WELL_PARAMETER__INVALID));
  return table;
}

// Expects an answer to every change. The request id goes into the failure message, so a refused
// change names itself.
template <class T>
void send (const request_asker_t &asker, T request)
{
  EXPECT_NE (ask (asker, request), nullptr) << "change " << request.id;
}

// Like the helpers below, sends one well with one-element lists that pair up by position.
inline void set_status (const request_asker_t &asker, int well, orvn_api_well_status_t status)
{
  rmt_event_set_new_well_statuses change;
  change.well_ids = {well};
  change.new_well_statuses = {status};
  send (asker, change);
}

inline void set_producer_target (const request_asker_t &asker, int well, orvn_api_producer_limit_t target)
{
  rmt_event_set_producer_targets change;
  change.well_ids = {well};
  change.new_targets = {target};
  send (asker, change);
}

inline void enable_producer_limit (const request_asker_t &asker, int well, orvn_api_producer_limit_t limit, double value)
{
  rmt_event_enable_producer_limits change;
  change.well_ids = {well};
  change.limits = {limit};
  change.limit_values = {value};
  send (asker, change);
}

inline void set_injector_target (const request_asker_t &asker, int well, orvn_api_injector_limit_t target)
{
  rmt_event_set_injector_targets change;
  change.well_ids = {well};
  change.new_targets = {target};
  send (asker, change);
}

inline void enable_injector_limit (const request_asker_t &asker, int well, orvn_api_injector_limit_t limit, double value)
{
  rmt_event_enable_injector_limits change;
  change.well_ids = {well};
  change.limits = {limit};
  change.limit_values = {value};
  send (asker, change);
}

// What a case reads after the step: the parameters before the change and
// after the step.
struct outcome
{
  // References to run_case's locals, valid only while the check runs.
  const request_asker_t &asker;
  const model_t &model;
  const parameter_table &before;
  const parameter_table &after;
  // Length of the step after the change, days.
  double days;

  // Both use at, so a well or kind missing from the table throws instead of reading past the end.
  double value (int well, orvn_api_well_parameter_t kind) const { return after.at (std::size_t (well)).at (kind); }
  double earlier (int well, orvn_api_well_parameter_t kind) const
  {
    return before.at (std::size_t (well)).at (kind);
  }
  // Reservoir volume per day the well moved over the last step.
  double reservoir_rate (int well, bool injection) const
  {
    // Surface rates times the model's volume factors, in water, oil, gas order. For example, oil
    // 300 with b[1] 1.2 and no water or gas gives 360.
    const auto &b = model.volume_factors;
    if (injection)
      return value (well, ORVN_API_WELL_PARAMETER__WATER_INJ) * b[0] + value (well, ORVN_API_WELL_PARAMETER__OIL_INJ) * b[1]
             + value (well, ORVN_API_WELL_PARAMETER__GAS_INJ) * b[2];
    return value (well, ORVN_API_WELL_PARAMETER__WATER_RATE) * b[0] + value (well, ORVN_API_WELL_PARAMETER__OIL_RATE) * b[1]
           + value (well, ORVN_API_WELL_PARAMETER__GAS_RATE) * b[2];
  }
};

struct control_case
{
  const char *name;
  // A pointer, so that the table can refer to the shared model objects.
  const model_t *model;
  // Sent while the job is paused after its first step.
  std::function<void (const request_asker_t &)> change;
  std::function<void (const outcome &)> check;
};

inline const std::vector<control_case> &cases ()
{
  using P = orvn_api_well_parameter_t;
  // Built once on first use. Case names serve as test names, so they must be unique.
  static const std::vector<control_case> table = {
    {"shut_producer_produces_nothing", &black_oil, [] (const request_asker_t &a) { set_status (a, 0, ORVN_WELL_STATUS__SHUT); },
     [] (const outcome &o) {
       for (P kind : {ORVN_API_WELL_PARAMETER__WATER_RATE, ORVN_API_WELL_PARAMETER__OIL_RATE, ORVN_API_WELL_PARAMETER__GAS_RATE})
         EXPECT_EQ (o.value (0, kind), 0) << kind;
       // The earlier positive rate shows the shut well had been producing. The cumulative oil is
       // unchanged, and with no flow the BHP equals WBP9.
       EXPECT_GT (o.earlier (0, ORVN_API_WELL_PARAMETER__OIL_RATE), 0);
       EXPECT_EQ (o.value (0, ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE), o.earlier (0, ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE));
       EXPECT_EQ (o.value (0, ORVN_API_WELL_PARAMETER__BHP), o.value (0, ORVN_API_WELL_PARAMETER__WBP9));
       rmt_event_get_well_statuses statuses;
       statuses.well_ids = {0};
       if (auto answer = ask (o.asker, statuses))
       {
           EXPECT_EQ (answer->well_statues, std::vector<orvn_api_well_status_t> {ORVN_WELL_STATUS__SHUT});
       }
     }},
    {"stopped_producer_produces_nothing", &black_oil, [] (const request_asker_t &a) { set_status (a, 1, ORVN_WELL_STATUS__STOP); },
     [] (const outcome &o) {
       EXPECT_GT (o.earlier (1, ORVN_API_WELL_PARAMETER__RC_LIQUID_RATE), 0);
       EXPECT_EQ (o.reservoir_rate (1, false), 0);
     }},
    {"a_lower_oil_rate_lowers_the_rate", &black_oil,
     [] (const request_asker_t &a) { enable_producer_limit (a, 0, ORVN_API_PRODUCER_LIMIT__ORAT, 300); },
     [] (const outcome &o) {
       // 900 before the change and 300 after it. Over the step the cumulative oil grows by 300
       // times the step's days.
       EXPECT_NEAR (o.earlier (0, ORVN_API_WELL_PARAMETER__OIL_RATE), 900, 1e-9);
       EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__OIL_RATE), 300, 1e-9);
       EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE) - o.earlier (0, ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE),
                    300 * o.days, 1e-6);
     }},
    {"a_liquid_rate_target", &black_oil,
     [] (const request_asker_t &a) {
       enable_producer_limit (a, 0, ORVN_API_PRODUCER_LIMIT__LRAT, 500);
       set_producer_target (a, 0, ORVN_API_PRODUCER_LIMIT__LRAT);
     },
     [] (const outcome &o) {
       // Liquid here is water plus oil.
       EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__WATER_RATE) + o.value (0, ORVN_API_WELL_PARAMETER__OIL_RATE), 500, 1e-9);
       rmt_event_get_producer_targets targets;
       targets.well_ids = {0};
       if (auto answer = ask (o.asker, targets))
       {
           EXPECT_EQ (answer->producer_targets, std::vector<orvn_api_producer_limit_t> {ORVN_API_PRODUCER_LIMIT__LRAT});
       }
     }},
    {"a_reservoir_volume_target", &black_oil,
     [] (const request_asker_t &a) {
       enable_producer_limit (a, 1, ORVN_API_PRODUCER_LIMIT__RESV, 400);
       set_producer_target (a, 1, ORVN_API_PRODUCER_LIMIT__RESV);
     },
     [] (const outcome &o) { EXPECT_NEAR (o.reservoir_rate (1, false), 400, 1e-9); }},
    {"disabled_rate_limit_leaves_the_bhp_limit", &black_oil,
     [] (const request_asker_t &a) {
       // The BHP target goes first. With ORAT disabled the well runs at a BHP of 60, and its oil
       // rate rises above the 900 it had before.
       set_producer_target (a, 0, ORVN_API_PRODUCER_LIMIT__BHP);
       rmt_event_disable_producer_limits change;
       change.well_ids = {0};
       change.limits = {ORVN_API_PRODUCER_LIMIT__ORAT};
       send (a, change);
     },
     [] (const outcome &o) {
       EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__BHP), 60, 1e-6);
       EXPECT_GT (o.value (0, ORVN_API_WELL_PARAMETER__OIL_RATE), 900);
     }},
    {"all_limits_disabled_leave_the_default_bhp", &black_oil,
     [] (const request_asker_t &a) {
       set_producer_target (a, 0, ORVN_API_PRODUCER_LIMIT__BHP);
       rmt_event_disable_all_limits change;
       change.well_ids = {0};
       send (a, change);
     },
     [] (const outcome &o) {
       // With every limit disabled the BHP falls back to the model's default. The flags come back
       // in the order asked, ORAT first, then BHP, and both are off.
       EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__BHP), black_oil.default_producer_bhp, 1e-6);
       rmt_event_get_producer_enabled_limits enabled;
       enabled.well_ids = {0};
       enabled.limits_to_ask = {ORVN_API_PRODUCER_LIMIT__ORAT, ORVN_API_PRODUCER_LIMIT__BHP};
       if (auto answer = ask (o.asker, enabled))
       {
           EXPECT_TRUE (!answer->limits_enabled.test (0) && !answer->limits_enabled.test (1));
       }
     }},
    {"a_drawdown_limit_in_pascal", &well_controls_si,
     [] (const request_asker_t &a) { enable_producer_limit (a, 0, ORVN_API_PRODUCER_LIMIT__DRAW, 5.0e5); },
     [] (const outcome &o) {
       // Before the change, reservoir liquid plus gas times its volume factor is 1500. After it,
       // the reservoir rate is 1.0e-3 × 5.0e5 = 500, and the BHP lies 5.0e5 Pa below WBP9.
       EXPECT_NEAR (o.earlier (0, ORVN_API_WELL_PARAMETER__RC_LIQUID_RATE)
                      + o.earlier (0, ORVN_API_WELL_PARAMETER__GAS_RATE) * well_controls_si.volume_factors[2],
                    1500, 1e-6);
       EXPECT_NEAR (o.reservoir_rate (0, false), 1.0e-3 * 5.0e5, 1e-6);
       EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__BHP), o.value (0, ORVN_API_WELL_PARAMETER__WBP9) - 5.0e5, 1e-3);
       rmt_event_get_producer_limit_values values;
       values.well_ids = {0};
       values.limits_to_ask = {ORVN_API_PRODUCER_LIMIT__DRAW, ORVN_API_PRODUCER_LIMIT__BHP};
       if (auto answer = ask (o.asker, values))
       {
           // The values come in the order asked: the drawdown just set, then the BHP limit the
           // model holds.
           EXPECT_EQ (answer->limit_values, (std::vector<double> {5.0e5, 12345678.9}));
       }
     }},
    {"an_injection_rate_limit_caps_injection", &black_oil,
     [] (const request_asker_t &a) { enable_injector_limit (a, 2, ORVN_API_INJECTOR_LIMIT__RATE, 500); },
     [] (const outcome &o) {
       // Water injection drops from 1200 before the change to the new limit of 500.
       EXPECT_NEAR (o.earlier (2, ORVN_API_WELL_PARAMETER__WATER_INJ), 1200, 1e-9);
       EXPECT_NEAR (o.value (2, ORVN_API_WELL_PARAMETER__WATER_INJ), 500, 1e-9);
     }},
    {"an_injector_reservoir_volume_target", &black_oil,
     [] (const request_asker_t &a) {
       enable_injector_limit (a, 2, ORVN_API_INJECTOR_LIMIT__RESV, 800);
       set_injector_target (a, 2, ORVN_API_INJECTOR_LIMIT__RESV);
     },
     [] (const outcome &o) {
       // true selects the injection rates for the reservoir volume sum.
       EXPECT_NEAR (o.reservoir_rate (2, true), 800, 1e-9);
       rmt_event_get_injector_targets targets;
       targets.well_ids = {2};
       if (auto answer = ask (o.asker, targets))
       {
           EXPECT_EQ (answer->injector_targets, std::vector<orvn_api_injector_limit_t> {ORVN_API_INJECTOR_LIMIT__RESV});
       }
     }},
    {"disabled_injection_rate_leaves_the_bhp_limit", &black_oil,
     [] (const request_asker_t &a) {
       set_injector_target (a, 2, ORVN_API_INJECTOR_LIMIT__BHP);
       rmt_event_disable_injector_limits change;
       change.well_ids = {2};
       change.limits = {ORVN_API_INJECTOR_LIMIT__RATE};
       send (a, change);
     },
     [] (const outcome &o) {
       // With the rate limit gone the injector runs at a BHP of 330 and injects more than the 1200
       // it had.
       EXPECT_NEAR (o.value (2, ORVN_API_WELL_PARAMETER__BHP), 330, 1e-6);
       EXPECT_GT (o.value (2, ORVN_API_WELL_PARAMETER__WATER_INJ), 1200);
     }},
    {"an_efficiency_factor_scales_the_totals", &black_oil,
     [] (const request_asker_t &a) {
       rmt_event_set_well_efficiency_factors change;
       change.well_ids = {0, 2};
       change.wefac_values = {0.5, 0.25};
       send (a, change);
     },
     [] (const outcome &o) {
       // Over the step each total grows by rate × factor × days. For example, an oil rate of 900
       // at factor 0.5 over 10 days adds 4500. EFAC reports the factor set.
       const struct
       {
         int well;
         P rate;
         P total;
         double factor;
       } wells[] = {{0, ORVN_API_WELL_PARAMETER__OIL_RATE, ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE, 0.5},
                    {2, ORVN_API_WELL_PARAMETER__WATER_INJ, ORVN_API_WELL_PARAMETER__ACCUM_WATER_INJ, 0.25}};
       for (const auto &w : wells)
         {
           EXPECT_GT (o.value (w.well, w.rate), 0);
           EXPECT_NEAR (o.value (w.well, w.total) - o.earlier (w.well, w.total), o.value (w.well, w.rate) * w.factor * o.days,
                        1e-6)
             << w.well;
           EXPECT_EQ (o.value (w.well, ORVN_API_WELL_PARAMETER__EFAC), w.factor);
         }
     }},
    {"a_shut_producer_opened_as_gas_injector", &black_oil,
     [] (const request_asker_t &a) {
       // The phase is sent before the status, so the well that was shut opens injecting gas. It
       // then reports injector as its first active status.
       rmt_event_set_injector_phases phase;
       phase.well_ids = {3};
       phase.phases = {ORVN_API_PHASE__GAS};
       send (a, phase);
       set_status (a, 3, ORVN_WELL_STATUS__INJECTOR);
     },
     [] (const outcome &o) {
       EXPECT_EQ (o.earlier (3, ORVN_API_WELL_PARAMETER__GAS_INJ), 0);
       EXPECT_GT (o.value (3, ORVN_API_WELL_PARAMETER__GAS_INJ), 0);
       EXPECT_NEAR (o.value (3, ORVN_API_WELL_PARAMETER__BHP), black_oil.default_injector_bhp, 1e-6);
       rmt_event_get_well_first_active_statuses first;
       first.well_ids = {3};
       if (auto answer = ask (o.asker, first))
       {
           EXPECT_EQ (answer->first_active_statues, std::vector<orvn_api_well_status_t> {ORVN_WELL_STATUS__INJECTOR});
       }
     }},
    {"a_new_injected_gas_composition", &compositional,
     [] (const request_asker_t &a) {
       rmt_event_set_injected_gas_composition change;
       change.well_ids = {1};
       change.component_mole_fractions = {0.5, 0.5, 0, 0};
       send (a, change);
     },
     [] (const outcome &o) {
       // Components 1 to 4 follow the water component at 0. The 0.5/0.5 split gives the first two
       // equal molar rates, and the rest get none.
       rmt_event_get_component_well_params flows;
       flows.well_ids = {1};
       flows.params_to_ask.assign (4, ORVN_API_COMPONENT_WELL_PARAMETER__GAS_MOLAR_RATE);
       flows.components = {1, 2, 3, 4}; // after the water component
       auto answer = ask (o.asker, flows);
       ASSERT_NE (answer, nullptr);
       const std::vector<double> &moles = answer->param_values;
       ASSERT_EQ (moles.size (), 4u);
       EXPECT_GT (moles[0], 0);
       EXPECT_NEAR (moles[1], moles[0], 1e-9 * moles[0]);
       EXPECT_EQ (moles[2], 0);
       EXPECT_EQ (moles[3], 0);
       // The injected gas's mass is its surface volume x the gas density.
       double mass = moles[0] * compositional.components[0].properties[2] + moles[1] * compositional.components[1].properties[2];
       // The tolerance is relative: 1e-9 of the mass.
       EXPECT_NEAR (mass, o.value (1, ORVN_API_WELL_PARAMETER__GAS_INJ) * compositional.pvt_densities[0][2], 1e-9 * mass);
     }},
    {"a_new_injection_temperature", &thermal_compositional,
     [] (const request_asker_t &a) {
       rmt_event_set_injector_thermal_parameters change;
       change.well_ids = {1};
       change.parameters = {ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE, ORVN_API_THERMAL_INJECTION_PARAMETER__ENTHALPY};
       change.values = {510, 1200};
       send (a, change);
     },
     [] (const outcome &o) {
       // The injector goes from 450 to 510, and well 0 stays at the model temperature. Values come
       // back in the order asked, with the unchanged steam quality first.
       EXPECT_EQ (o.earlier (1, ORVN_API_WELL_PARAMETER__BH_TEMPERATURE), 450);
       EXPECT_EQ (o.value (1, ORVN_API_WELL_PARAMETER__BH_TEMPERATURE), 510);
       EXPECT_EQ (o.value (0, ORVN_API_WELL_PARAMETER__BH_TEMPERATURE), thermal_compositional.temperature);
       rmt_event_get_injector_thermal_parameter_values values;
       values.well_ids = {1};
       values.parameters = {ORVN_API_THERMAL_INJECTION_PARAMETER__STEAM_QUALITY, ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE,
                            ORVN_API_THERMAL_INJECTION_PARAMETER__ENTHALPY};
       if (auto answer = ask (o.asker, values))
       {
           EXPECT_EQ (answer->values, (std::vector<double> {0.7, 510, 1200}));
       }
     }},
    {"an_ipr_injection_phase_for_a_shut_well", &black_oil,
     [] (const request_asker_t &a) {
       rmt_event_set_inj_phases_for_ipr_shut_wells change;
       change.well_ids = {3};
       change.inj_phases = {ORVN_API_PHASE__WATER};
       send (a, change);
     },
     [] (const outcome &o) {
       rmt_event_get_max_rates maximum;
       maximum.well_ids = {3};
       maximum.phases = {ORVN_API_PHASE__WATER};
       // WBP9 after the step feeds the expected maximum rate. The tolerance is relative to the
       // rate returned.
       double pressure = o.value (3, ORVN_API_WELL_PARAMETER__WBP9);
       if (auto answer = ask (o.asker, maximum))
       {
           EXPECT_NEAR (answer->rates.at (0), 15 * (black_oil.default_injector_bhp - pressure) / 1.02, 1e-9 * answer->rates.at (0));
       }
       // Production again for phase INVALID, as a client asks for a
       // production curve of a shut well.
       rmt_event_set_inj_phases_for_ipr_shut_wells back;
       // Setting the phase back to INVALID restores the production curve, whose last point is at
       // the model's default producer BHP.
       back.well_ids = {3};
       back.inj_phases = {ORVN_API_PHASE__INVALID};
       send (o.asker, back);
       rmt_event_get_rate_bhp_ipr curve;
       curve.well_ids = {3};
       curve.phases = {ORVN_API_PHASE__OIL};
       if (auto answer = ask (o.asker, curve))
       {
           EXPECT_NEAR (answer->bhps.back (), black_oil.default_producer_bhp, 1e-9);
       }
     }},
    {"fewer_ipr_points", &black_oil,
     [] (const request_asker_t &a) {
       rmt_event_set_number_of_ipr_points change;
       change.n_points = 4;
       send (a, change);
     },
     [] (const outcome &o) {
       // With 4 points, two wells give 8 rates and 8 BHPs. A count of 0 is refused.
       rmt_event_get_number_of_ipr_points points;
       if (auto answer = ask (o.asker, points))
       {
           EXPECT_EQ (answer->n_points, 4);
       }
       rmt_event_get_rate_bhp_ipr curve;
       curve.well_ids = {0, 2};
       curve.phases = {ORVN_API_PHASE__OIL, ORVN_API_PHASE__WATER};
       if (auto answer = ask (o.asker, curve))
         {
           EXPECT_EQ (answer->rates.size (), 8u);
           EXPECT_EQ (answer->bhps.size (), 8u);
         }
       rmt_event_set_number_of_ipr_points none;
       none.n_points = 0;
       EXPECT_EQ (refusal (o.asker, none), RMT_ERROR_WRONG_REQUEST_DATA);
     }},
    {"checked_controls_name_what_is_missing", &black_oil,
     [] (const request_asker_t &a) {
       // The first check passes. Disabling ORAT while it is the target makes the check fail, and
       // the refusal restores the limit. Setting a BHP target first lets the same disable and
       // check pass, leaving the well at a BHP of 60.
       rmt_event_check_new_controls check;
       send (a, check);
       rmt_event_disable_producer_limits change;
       change.well_ids = {0};
       change.limits = {ORVN_API_PRODUCER_LIMIT__ORAT};
       send (a, change);
       EXPECT_EQ (refusal (a, check), RMT_ERROR_INCONSISTENT_NEW_CONTROLS);
       // The refusal put the ORAT limit back: the target goes first this time.
       set_producer_target (a, 0, ORVN_API_PRODUCER_LIMIT__BHP);
       send (a, change);
       send (a, check);
     },
     [] (const outcome &o) { EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__BHP), 60, 1e-6); }},
    {"refused_changes_change_nothing", &black_oil,
     [] (const request_asker_t &a) {
       // Each request is refused as a whole. The statuses check below shows that well 0's valid
       // SHUT was not applied alongside the invalid NONE. Gas composition and thermal parameters
       // are refused for this model type.
       rmt_event_set_new_well_statuses statuses;
       statuses.well_ids = {0, 1};
       statuses.new_well_statuses = {ORVN_WELL_STATUS__SHUT, ORVN_WELL_STATUS__NONE};
       EXPECT_EQ (refusal (a, statuses), RMT_ERROR_WRONG_WELL_STATUS);
       rmt_event_set_producer_targets target;
       target.well_ids = {0};
       target.new_targets = {ORVN_API_PRODUCER_LIMIT__THP};
       EXPECT_EQ (refusal (a, target), RMT_ERROR_WELL_CANNOT_WORK_UNDER_SPECIFIED_CONTROL);
       rmt_event_set_well_efficiency_factors factors;
       factors.well_ids = {0};
       factors.wefac_values = {0};
       EXPECT_EQ (refusal (a, factors), RMT_ERROR_WRONG_REQUEST_DATA);
       rmt_event_enable_injector_limits limits;
       limits.well_ids = {2};
       limits.limits = {ORVN_API_INJECTOR_LIMIT__RATE};
       limits.limit_values = {1e31};
       EXPECT_EQ (refusal (a, limits), RMT_ERROR_WRONG_REQUEST_DATA);
       rmt_event_set_injected_gas_composition gas;
       gas.well_ids = {2};
       EXPECT_EQ (refusal (a, gas), RMT_ERROR_WRONG_MODEL_TYPE);
       rmt_event_set_injector_thermal_parameters thermal;
       thermal.well_ids = {2};
       thermal.parameters = {ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE};
       thermal.values = {400};
       EXPECT_EQ (refusal (a, thermal), RMT_ERROR_WRONG_MODEL_TYPE);
     },
     [] (const outcome &o) {
       // After the step the rates, the efficiency factor, the statuses and the ORAT target are as
       // they were before the refused changes.
       EXPECT_NEAR (o.value (0, ORVN_API_WELL_PARAMETER__OIL_RATE), 900, 1e-9);
       EXPECT_NEAR (o.value (2, ORVN_API_WELL_PARAMETER__WATER_INJ), 1200, 1e-9);
       EXPECT_EQ (o.value (0, ORVN_API_WELL_PARAMETER__EFAC), 1);
       rmt_event_get_well_statuses statuses;
       statuses.well_ids = {0, 1};
       if (auto answer = ask (o.asker, statuses))
       {
           EXPECT_EQ (answer->well_statues, (std::vector<orvn_api_well_status_t> {ORVN_WELL_STATUS__PRODUCER,
                                                                                  ORVN_WELL_STATUS__PRODUCER}));
       }
       rmt_event_get_producer_targets targets;
       targets.well_ids = {0};
       if (auto answer = ask (o.asker, targets))
       {
           EXPECT_EQ (answer->producer_targets, std::vector<orvn_api_producer_limit_t> {ORVN_API_PRODUCER_LIMIT__ORAT});
       }
     }},
  };
  return table;
}

// Runs one case: a step, the change, a step, the checks. `step` runs one
// step of the job and returns when it is paused again.
inline void run_case (const control_case &c, const request_asker_t &asker, const std::function<void ()> &step)
{
  // The outcome's days are the second step's length, at index 1, the step after the change. A
  // model with fewer than two step lengths throws here.
  const model_t &model = *c.model;
  step ();
  parameter_table before = read_parameters (asker, model);
  check_material_balance (model, before);
  c.change (asker);
  step ();
  parameter_table after = read_parameters (asker, model);
  c.check (outcome {asker, model, before, after, model.step_days.at (1)});
  check_material_balance (model, after);
}

}
