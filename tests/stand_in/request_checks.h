#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "events/ipr_events.h"
#include "events/job_control_events.h"
#include "events/static_data_events.h"
#include "events/well_control_events.h"
#include "events/well_query_events.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "stand_in/calendar.h"

#include "support/example_models.h"

// Checks of a stand-in job's answers against the example models as their
// files write them (example_models.h). The same checks run on the job's
// answers in the process and over a dispatcher; `request_asker_t` is the
// road a request takes.
namespace request_checks
{

using namespace example_models;

// Sends the request and returns its answer; null, with the error code in
// the second argument, for an error answer.
using request_asker_t = std::function<rmt_event_p (rmt_event_t &, int &)>;

// The answer as its own class; a failure when the job refused it and no
// `error` is given to take the code.
template <class T>
std::unique_ptr<T> ask (const request_asker_t &asker, T &request, int *error = nullptr)
{
  // Starting at 0 means an asker that leaves the code untouched counts as having accepted the
  // request.
  int code = 0;
  rmt_event_p answer = asker (request, code);
  // When the caller takes the code, a refusal is an expected outcome and is not reported;
  // otherwise any nonzero code is a non-fatal failure.
  if (error)
    *error = code;
  else
  {
      EXPECT_EQ (code, 0) << "request " << request.id << " refused";
  }
  // An error answer carries no event, so there is nothing to cast.
  if (!answer)
    return nullptr;
  // The reply must be of the same event class as the request that was sent; any other class fails
  // the expectation below.
  auto *typed = dynamic_cast<T *> (answer.get ());
  EXPECT_NE (typed, nullptr) << "answer of id " << answer->id << " to request " << request.id;
  // Ownership moves to the returned pointer only on a successful cast. Without the release the
  // event would be freed twice; on a failed cast `answer` frees it and a null pointer is returned.
  if (typed)
    answer.release ();
  return std::unique_ptr<T> (typed);
}

// The error code of the answer (0 when it is no error).
template <class T>
int refusal (const request_asker_t &asker, T &request)
{
  // Passing `&code` makes `ask` skip its refusal expectation, and the answer itself is dropped.
  // The result is 0 when the job answered, but an answer of the wrong class is still reported as a
  // failure.
  int code = 0;
  ask (asker, request, &code);
  return code;
}

inline std::string date_text (const time_moment_record &moment)
{
  // The moment's fields are offsets: years after 1900, months from 0 and days from 0, so 1 is
  // added to both month and day. The result must match the model's date strings character for
  // character.
  return fmt::format ("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", moment.year + 1900, moment.month + 1, moment.day + 1,
                      moment.hour, moment.minute, moment.second);
}

inline std::vector<int32_t> all_wells (const model_t &model)
{
  // Well ids are simply positions in `model.wells`, so answers indexed by id line up with the
  // model's well order.
  std::vector<int32_t> ids;
  for (std::size_t i = 0; i < model.wells.size (); i++)
    ids.push_back (int32_t (i));
  return ids;
}

// Relative closeness for values of any size.
inline void expect_close (double actual, double expected, const std::string &what)
{
  // The tolerance scales with the expected value but never drops below 1e-9. For expected 5000 it
  // is 5e-6; for expected 0.2 it is 1e-9.
  EXPECT_NEAR (actual, expected, 1e-9 * std::max (1.0, std::fabs (expected))) << what;
}

inline bool injects (const well_t &well) { return well.status == ORVN_WELL_STATUS__INJECTOR; }

// The IPR of a well at the start: from the initial pressure (rate 0) to its
// BHP limit, the rate growing with PI x |BHP - p| x (share of the phase) /
// (its volume factor); at the start the shares are the saturations.
struct ipr_line
{
  // Bottom hole pressure at rate 0: the model's initial pressure.
  double pressure;
  // The BHP limit, where the curve ends and the rate is largest.
  double limit;
  // Rate gained per unit of pressure drawdown.
  double slope;
};

// Injectors use the whole PI over the phase's volume factor; producers also multiply by the phase
// saturation. Example: PI 2, saturation 0.6, volume factor 1.2 give a slope of 1.0; with pressure
// 250 and limit 50 the top rate is 1.0 x 200 = 200.
inline ipr_line start_ipr (const model_t &model, const well_t &well, int phase)
{
  if (injects (well))
    return {model.initial_pressure, model.injector_bhp (well), well.productivity_index / model.volume_factors[phase]};
  return {model.initial_pressure, model.producer_bhp (well),
          well.productivity_index * model.saturations[phase] / model.volume_factors[phase]};
}

inline double limit_or_zero (const std::map<int, double> &limits, int kind)
{
  auto found = limits.find (kind);
  // A kind that the well's map does not hold reads as 0.
  return found == limits.end () ? 0 : found->second;
}

// Job control and counts at the start of the run.
inline void check_job_control (const request_asker_t &asker, const model_t &model)
{
  rmt_event_current_step step;
  if (auto answer = ask (asker, step))
  {
      // No step has run yet, so the current step is 0.
      EXPECT_EQ (answer->current_step, 0);
  }
  rmt_event_total_steps total;
  if (auto answer = ask (asker, total))
  {
      // The total step count is the number of entries in `step_days`.
      EXPECT_EQ (answer->total_steps, int32_t (model.step_days.size ()));
  }
  // Each request type is paired with the text its answer must show. The current simulation date
  // equals the start because no step has run.
  const struct
  {
    orvn_api_time_moment_request_type_t type;
    std::string date;
  } dates[] = {
    {ORVN_API_TIME_MOMENT_REQUEST_TYPE__START_DATE, model.start},
    {ORVN_API_TIME_MOMENT_REQUEST_TYPE__END_DATE, model.end},
    {ORVN_API_TIME_MOMENT_REQUEST_TYPE__CURRENT_SIM_DATE, model.start},
  };
  for (const auto &[type, date] : dates)
    {
      // A fresh request is built for each type, so no field carries over from the previous ask.
      rmt_event_get_time_moment moment;
      moment.request_type = type;
      if (auto answer = ask (asker, moment))
      {
          EXPECT_EQ (date_text (answer->tm.record ()), date) << type;
      }
    }
  // The next report date minus the moment answered for `start`, which is sent with its default
  // request type, must equal the first step. Example: `step_days[0]` of 31 gives 2,678,400
  // seconds. This reads `step_days[0]`, so the model needs at least one step.
  rmt_event_get_time_moment next;
  next.request_type = ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE;
  rmt_event_get_time_moment start;
  auto first = ask (asker, next);
  auto begin = ask (asker, start);
  if (first && begin)
  {
      EXPECT_EQ (seconds_between (begin->tm.record (), first->tm.record ()), std::int64_t (model.step_days[0] * 86400));
  }

  rmt_event_get_objects_count count;
  if (auto answer = ask (asker, count))
  {
      EXPECT_EQ (answer->objects_count, int32_t (model.wells.size ()));
  }
  rmt_event_get_objects_names names;
  if (auto answer = ask (asker, names))
    {
      // The assertion stops this check when the sizes differ, so the loop below never indexes past
      // the answer.
      ASSERT_EQ (answer->object_names.size (), model.wells.size ());
      for (std::size_t i = 0; i < model.wells.size (); i++)
        EXPECT_STREQ (answer->object_names[i].c_str (), model.wells[i].name.c_str ());
    }
}

// Statuses, targets, phases, limits, efficiency factors, thermal
// parameters and regions of every well, as the file sets them.
inline void check_well_controls (const request_asker_t &asker, const model_t &model)
{
  std::vector<int32_t> wells = all_wells (model);
  std::size_t n = wells.size ();
  rmt_event_get_well_statuses statuses;
  statuses.well_ids = wells;
  rmt_event_get_well_first_active_statuses first;
  first.well_ids = wells;
  rmt_event_get_producer_targets producer_targets;
  producer_targets.well_ids = wells;
  rmt_event_get_injector_targets injector_targets;
  injector_targets.well_ids = wells;
  rmt_event_get_injector_phases phases;
  phases.well_ids = wells;
  rmt_event_get_well_efficiency_factors factors;
  factors.well_ids = wells;
  rmt_event_get_well_pvt_regions pvt;
  pvt.well_ids = wells;
  rmt_event_get_well_eos_regions eos;
  eos.well_ids = wells;
  // All eight requests are sent before anything is asserted, so every refusal is recorded even if
  // an earlier answer is missing.
  auto a_statuses = ask (asker, statuses);
  auto a_first = ask (asker, first);
  auto a_producer = ask (asker, producer_targets);
  auto a_injector = ask (asker, injector_targets);
  auto a_phases = ask (asker, phases);
  auto a_factors = ask (asker, factors);
  auto a_pvt = ask (asker, pvt);
  auto a_eos = ask (asker, eos);
  // This returns from the check at the first missing answer, which keeps the dereferences below
  // from touching null.
  ASSERT_TRUE (a_statuses && a_first && a_producer && a_injector && a_phases && a_factors && a_pvt && a_eos);
  // Only the two arrays read with `[]` are size-checked here. The others are read with `at()`, so
  // a short answer throws instead of being read past its end.
  ASSERT_EQ (a_statuses->well_statues.size (), n);
  ASSERT_EQ (a_factors->wefac_values.size (), n);
  for (std::size_t i = 0; i < n; i++)
    {
      const well_t &well = model.wells[i];
      // Every failure reported in this iteration carries the well's name.
      SCOPED_TRACE (well.name);
      EXPECT_EQ (a_statuses->well_statues[i], well.status);
      EXPECT_EQ (a_first->first_active_statues.at (i), well.first_active);
      EXPECT_EQ (a_producer->producer_targets.at (i), well.producer_target);
      EXPECT_EQ (a_injector->injector_targets.at (i), well.injector_target);
      EXPECT_EQ (a_phases->injector_phases.at (i), well.injection_phase);
      // Doubles are compared exactly: the values are expected to come back just as the file sets
      // them.
      EXPECT_EQ (a_factors->wefac_values[i], well.efficiency_factor);
      EXPECT_EQ (a_pvt->pvt_regions.at (i), well.pvt_region);
      EXPECT_EQ (a_eos->eos_regions.at (i), well.eos_region);
    }

  // Every limit kind of both lists, well by well.
  rmt_event_get_producer_enabled_limits producer_enabled;
  rmt_event_get_producer_limit_values producer_values;
  // The chained assignment gives both requests the same id list.
  producer_enabled.well_ids = producer_values.well_ids = wells;
  // Every kind from 0 up to the INVALID value is asked, in the same order for the enabled list and
  // the values list, so their flat arrays line up entry for entry.
  for (int kind = 0; kind < ORVN_API_PRODUCER_LIMIT__INVALID; kind++)
    producer_enabled.limits_to_ask.push_back (orvn_api_producer_limit_t (kind));
  producer_values.limits_to_ask = producer_enabled.limits_to_ask;
  rmt_event_get_injector_enabled_limits injector_enabled;
  rmt_event_get_injector_limit_values injector_values;
  injector_enabled.well_ids = injector_values.well_ids = wells;
  for (int kind = 0; kind < ORVN_API_INJECTOR_LIMIT__INVALID; kind++)
    injector_enabled.limits_to_ask.push_back (orvn_api_injector_limit_t (kind));
  injector_values.limits_to_ask = injector_enabled.limits_to_ask;
  rmt_event_get_injector_set_thermal_parameters thermal_set;
  rmt_event_get_injector_thermal_parameter_values thermal_values;
  thermal_set.well_ids = thermal_values.well_ids = wells;
  for (int kind = 0; kind < ORVN_API_THERMAL_INJECTION_PARAMETER__INVALID; kind++)
    thermal_set.parameters.push_back (orvn_api_thermal_injection_parameter_t (kind));
  thermal_values.parameters = thermal_set.parameters;
  auto a_producer_enabled = ask (asker, producer_enabled);
  auto a_producer_values = ask (asker, producer_values);
  auto a_injector_enabled = ask (asker, injector_enabled);
  auto a_injector_values = ask (asker, injector_values);
  auto a_thermal_set = ask (asker, thermal_set);
  auto a_thermal_values = ask (asker, thermal_values);
  ASSERT_TRUE (a_producer_enabled && a_producer_values && a_injector_enabled && a_injector_values && a_thermal_set
               && a_thermal_values);
  // Each row ties one answer's flags and values to its number of kinds and to the well map that
  // holds what the file sets. The references point into answers that `a_*` keeps alive for the
  // whole loop.
  const struct
  {
    const bit_array &enabled;
    const std::vector<double> &values;
    std::size_t kinds;
    std::map<int, double> well_t::*limits;
  } lists[] = {
    {a_producer_enabled->limits_enabled, a_producer_values->limit_values, ORVN_API_PRODUCER_LIMIT__INVALID,
     &well_t::producer_limits},
    {a_injector_enabled->limits_enabled, a_injector_values->limit_values, ORVN_API_INJECTOR_LIMIT__INVALID,
     &well_t::injector_limits},
    {a_thermal_set->params_set, a_thermal_values->values, ORVN_API_THERMAL_INJECTION_PARAMETER__INVALID,
     &well_t::thermal},
  };
  for (const auto &list : lists)
    {
      // Both arrays are well-major: the entry for well i and kind k sits at i x kinds + k. With 5
      // kinds, well 2 kind 3 is entry 13.
      ASSERT_EQ (list.enabled.size (), n * list.kinds);
      ASSERT_EQ (list.values.size (), n * list.kinds);
      for (std::size_t i = 0; i < n; i++)
        for (std::size_t kind = 0; kind < list.kinds; kind++)
          {
            const std::map<int, double> &limits = model.wells[i].*list.limits;
            // A kind counts as enabled exactly when the well's map has a key for it. Values of
            // disabled kinds are not compared.
            bool enabled = limits.count (int (kind)) > 0;
            EXPECT_EQ (list.enabled.test (i * list.kinds + kind), enabled) << model.wells[i].name << " kind " << kind;
            if (enabled)
            {
                EXPECT_EQ (list.values[i * list.kinds + kind], limits.at (int (kind)))
                  << model.wells[i].name << " kind " << kind;
            }
          }
    }
}

// Every well parameter, by enumeration value and by mnemonic, before the
// first step: nothing has flowed, the bottom hole holds the tank's pressure.
inline void check_well_parameters (const request_asker_t &asker, const model_t &model)
{
  std::vector<int32_t> wells = all_wells (model);
  rmt_event_get_well_params params;
  params.well_ids = wells;
  // Every parameter up to the INVALID value is asked for every well.
  constexpr int kinds = ORVN_API_WELL_PARAMETER__INVALID;
  for (int kind = 0; kind < kinds; kind++)
    params.params_to_ask.push_back (orvn_api_well_parameter_t (kind));
  auto answer = ask (asker, params);
  ASSERT_NE (answer, nullptr);
  ASSERT_EQ (answer->param_values.size (), wells.size () * kinds);
  for (std::size_t i = 0; i < wells.size (); i++)
    {
      const well_t &well = model.wells[i];
      // PVT regions count from 1, so region 1 is `pvt_densities[0]`; a well's region must be at
      // least 1.
      const phase_triple &densities = model.pvt_densities[std::size_t (well.pvt_region - 1)];
      for (int kind = 0; kind < kinds; kind++)
        {
          // Every parameter not named in the switch, such as rates and totals, is expected to be 0
          // before the first step.
          double expected = 0;
          switch (kind)
            {
            case ORVN_API_WELL_PARAMETER__BHP:
            case ORVN_API_WELL_PARAMETER__WBP9:
              expected = model.initial_pressure;
              break;
            case ORVN_API_WELL_PARAMETER__BH_TEMPERATURE:
              expected = model.temperature;
              break;
            case ORVN_API_WELL_PARAMETER__WATER_SC_DENSITY:
            case ORVN_API_WELL_PARAMETER__OIL_SC_DENSITY:
            case ORVN_API_WELL_PARAMETER__GAS_SC_DENSITY:
              // The three density kinds are taken as consecutive in water, oil, gas order, so
              // subtracting the water kind gives 0, 1 or 2, the position in the region's triple.
              // Example: the oil density reads index 1.
              expected = densities[std::size_t (kind - ORVN_API_WELL_PARAMETER__WATER_SC_DENSITY)];
              break;
            case ORVN_API_WELL_PARAMETER__PI:
              expected = well.productivity_index;
              break;
            case ORVN_API_WELL_PARAMETER__EFAC:
              expected = well.efficiency_factor;
              break;
            default:
              break;
            }
          // Answers are well-major, so well i and parameter kind sit at i x kinds + kind.
          EXPECT_EQ (answer->param_values[i * kinds + std::size_t (kind)], expected) << well.name << " " << kind;
        }
    }

  // Each mnemonic names either a well field or a model field through a member pointer. With both
  // null the value is expected to be 0: WBHP gives the initial pressure, WPI the well's PI, and
  // WWPR 0.
  const struct
  {
    const char *mnemonic;
    double well_t::*value;
    double model_t::*tank;
  } mnemonics[] = {
    {"WWPR", nullptr, nullptr}, {"WOPR", nullptr, nullptr}, {"WGPR", nullptr, nullptr}, {"WLPR", nullptr, nullptr},
    {"WWIR", nullptr, nullptr}, {"WOIR", nullptr, nullptr}, {"WGIR", nullptr, nullptr}, {"WWPT", nullptr, nullptr},
    {"WOPT", nullptr, nullptr}, {"WGPT", nullptr, nullptr}, {"WLPT", nullptr, nullptr}, {"WWIT", nullptr, nullptr},
    {"WOIT", nullptr, nullptr}, {"WGIT", nullptr, nullptr}, {"WTHP", nullptr, nullptr},
    {"WBHP", nullptr, &model_t::initial_pressure}, {"WBP9", nullptr, &model_t::initial_pressure},
    {"WPI", &well_t::productivity_index, nullptr}, {"WEFF", &well_t::efficiency_factor, nullptr},
  };
  rmt_event_get_well_params_by_mnemonics by_name;
  by_name.well_ids = wells;
  for (const auto &entry : mnemonics)
    by_name.params_to_ask.emplace_back (entry.mnemonic);
  auto named = ask (asker, by_name);
  ASSERT_NE (named, nullptr);
  std::size_t m = std::size (mnemonics);
  ASSERT_EQ (named->param_values.size (), wells.size () * m);
  for (std::size_t i = 0; i < wells.size (); i++)
    for (std::size_t j = 0; j < m; j++)
      {
        const auto &entry = mnemonics[j];
        // A well field takes precedence over a model field when a row sets both.
        double expected = entry.value ? model.wells[i].*entry.value : entry.tank ? model.*entry.tank : 0;
        EXPECT_EQ (named->param_values[i * m + j], expected) << model.wells[i].name << " " << entry.mnemonic;
      }
  // WOPR passes on its own, so the whole two-name request must be refused because of FOPR alone.
  by_name.params_to_ask = {orvn_string ("WOPR"), orvn_string ("FOPR")};
  EXPECT_EQ (refusal (asker, by_name), RMT_ERROR_UNKNOWN_PARAM);

  // Component flows: none yet, or no components at all. Components are
  // numbered water components first, then hydrocarbon components.
  rmt_event_get_component_well_params components;
  components.well_ids = wells;
  // Component numbers cover the water components and then the hydrocarbon components.
  // `params_to_ask` and `components` grow together, so entry j pairs a kind with a component; 2
  // components and 3 kinds make 6 pairs.
  const std::size_t all_components = model.water_components.size () + model.components.size ();
  for (std::size_t c = 0; c < all_components; c++)
    for (int kind = 0; kind < ORVN_API_COMPONENT_WELL_PARAMETER__INVALID; kind++)
      {
        components.params_to_ask.push_back (orvn_api_component_well_parameter_t (kind));
        components.components.push_back (int32_t (c));
      }
  // Without hydrocarbon components a single oil molar rate pair must be refused as the wrong model
  // type. The check then returns, so the flow and out-of-range checks below run only for
  // compositional models.
  if (model.components.empty ())
    {
      components.params_to_ask = {ORVN_API_COMPONENT_WELL_PARAMETER__OIL_MOLAR_RATE};
      components.components = {0};
      EXPECT_EQ (refusal (asker, components), RMT_ERROR_WRONG_MODEL_TYPE);
      return;
    }
  auto flows = ask (asker, components);
  ASSERT_NE (flows, nullptr);
  // One zero is expected per well per pair, because nothing has flowed yet.
  EXPECT_EQ (flows->param_values, std::vector<double> (wells.size () * components.components.size (), 0.0));
  // The last pair is moved to `all_components`, one past the highest valid component number, which
  // must be refused as wrong request data.
  components.components.back () = int32_t (all_components);
  EXPECT_EQ (refusal (asker, components), RMT_ERROR_WRONG_REQUEST_DATA);
}

// Curves, BHP at rates, maximal rates with their densities and
// composition of every well and every phase it can flow, before the first
// step.
inline void check_inflow_performance (const request_asker_t &asker, const model_t &model)
{
  rmt_event_get_number_of_ipr_points points;
  if (auto answer = ask (asker, points))
  {
      // The expected count of 10 is the same number that `p` below uses for the curve checks.
      EXPECT_EQ (answer->n_points, 10);
  }
  constexpr int p = 10;
  for (std::size_t i = 0; i < model.wells.size (); i++)
    for (int phase = 0; phase < 3; phase++)
      {
        const well_t &well = model.wells[i];
        std::string what = well.name + " phase " + std::to_string (phase);
        SCOPED_TRACE (what);
        rmt_event_get_rate_bhp_ipr curve;
        curve.well_ids = {int32_t (i)};
        curve.phases = {orvn_api_phase_t (phase)};
        rmt_event_get_max_rates maximum;
        maximum.well_ids = curve.well_ids;
        maximum.phases = curve.phases;
        // Only an injector asked for a phase the model lacks is refused. Producers are checked for
        // every phase, with the saturation share deciding their rates.
        if (injects (well) && !model.phases[std::size_t (phase)])
          {
            EXPECT_EQ (refusal (asker, curve), RMT_ERROR_WRONG_REQUEST_DATA);
            EXPECT_EQ (refusal (asker, maximum), RMT_ERROR_WRONG_REQUEST_DATA);
            continue;
          }
        ipr_line line = start_ipr (model, well, phase);
        // `top` is the rate at the BHP limit, the largest rate on the curve.
        double top = line.slope * std::fabs (line.limit - line.pressure);
        auto a_curve = ask (asker, curve);
        ASSERT_NE (a_curve, nullptr);
        ASSERT_EQ (a_curve->rates.size (), std::size_t (p));
        ASSERT_EQ (a_curve->bhps.size (), std::size_t (p));
        for (int k = 0; k < p; k++)
          {
            // The points divide the pressure range evenly, from the initial pressure at k = 0 to
            // the limit at k = 9. With 250 down to 50, k = 3 gives about 183.3 and a rate of slope
            // x 66.7.
            double bhp = line.pressure + (line.limit - line.pressure) * k / (p - 1);
            expect_close (a_curve->bhps[std::size_t (k)], bhp, "bhp " + std::to_string (k));
            expect_close (a_curve->rates[std::size_t (k)], line.slope * std::fabs (bhp - line.pressure),
                          "rate " + std::to_string (k));
          }
        if (auto a_maximum = ask (asker, maximum))
          expect_close (a_maximum->rates.at (0), top, "maximal rate");

        // The BHP at rates on the curve, also more of them than it has points.
        if (top > 0)
          {
            rmt_event_get_specific_rate_bhp_ipr at_rates;
            at_rates.well_ids = curve.well_ids;
            at_rates.phases = curve.phases;
            // The rates step by quarters of `top`, and the last one lies beyond it, so BHP is
            // expected to keep changing linearly past the curve's end. With 250 to 50 the six BHPs
            // are 250, 200, 150, 100, 50 and 0.
            at_rates.rates = {0, top / 4, top / 2, top * 3 / 4, top, top * 5 / 4};
            if (auto answer = ask (asker, at_rates))
              {
                ASSERT_EQ (answer->bhps.size (), 6u);
                for (std::size_t k = 0; k < 6; k++)
                  expect_close (answer->bhps[k], line.pressure + (line.limit - line.pressure) * double (k) / 4,
                                "bhp at rate " + std::to_string (k));
              }
          }

        rmt_event_get_sc_densities_of_max_rates densities;
        densities.well_ids = curve.well_ids;
        densities.phases = curve.phases;
        if (auto answer = ask (asker, densities))
        {
            // The density is the well's PVT region value for the phase, again with regions counted
            // from 1.
            EXPECT_EQ (answer->densities, std::vector<double> {
                                            model.pvt_densities[std::size_t (well.pvt_region - 1)][std::size_t (phase)]});
        }

        rmt_event_get_composition_of_max_rates composition;
        composition.well_ids = curve.well_ids;
        composition.phases = curve.phases;
        // Without components the composition must be refused, and the remaining checks for this
        // pair are skipped.
        if (model.components.empty ())
          {
            EXPECT_EQ (refusal (asker, composition), RMT_ERROR_WRONG_MODEL_TYPE);
            continue;
          }
        std::vector<double> expected;
        // One fraction is expected per hydrocarbon component: 0 for water or for a phase the model
        // lacks, otherwise the component's oil or gas fraction.
        for (const component_t &component : model.components)
          if (!model.phases[std::size_t (phase)] || phase == ORVN_API_PHASE__WATER)
            expected.push_back (0);
          else if (phase == ORVN_API_PHASE__OIL)
            expected.push_back (component.oil_fraction);
          else
            expected.push_back (component.gas_fraction);
        // A gas injector that sets its own injected gas composition is expected to report that
        // composition instead.
        if (phase == ORVN_API_PHASE__GAS && injects (well) && !well.injected_gas.empty ())
          expected = well.injected_gas;
        if (auto answer = ask (asker, composition))
        {
            EXPECT_EQ (answer->composition, expected);
        }
      }

  // Answers for several pairs follow the pairs; requests that do not fit.
  rmt_event_get_max_rates several;
  // The same well appears twice, once per phase, so the answers must follow the pairs in order.
  // Phase numbers 0 and 1 stand for the two phases asked.
  several.well_ids = {0, 0};
  several.phases = {ORVN_API_PHASE__WATER, ORVN_API_PHASE__OIL};
  if (auto answer = ask (asker, several))
    {
      ASSERT_EQ (answer->rates.size (), 2u);
      const well_t &well = model.wells[0];
      for (int phase = 0; phase < 2; phase++)
        {
          ipr_line line = start_ipr (model, well, phase);
          expect_close (answer->rates[std::size_t (phase)], line.slope * std::fabs (line.limit - line.pressure),
                        "pair " + std::to_string (phase));
        }
    }
  several.phases.pop_back ();
  // Two wells with one phase must be refused for the length mismatch.
  EXPECT_EQ (refusal (asker, several), RMT_ERROR_ARRAY_LENGHT_MISMATCH);
  // This id is one past the last well. The lengths now match, so the id alone causes the refusal.
  several.well_ids = {int32_t (model.wells.size ())};
  EXPECT_EQ (refusal (asker, several), RMT_ERROR_WRONG_WELL_ID);
  several.well_ids = {0};
  // The INVALID phase value must be refused even for a valid well.
  several.phases = {ORVN_API_PHASE__INVALID};
  EXPECT_EQ (refusal (asker, several), RMT_ERROR_WRONG_REQUEST_DATA);
}

// The model's static data.
inline void check_static_data (const request_asker_t &asker, const model_t &model)
{
  rmt_event_get_math_model_type type;
  if (auto answer = ask (asker, type))
  {
      EXPECT_EQ (answer->math_model_type, model.type);
  }
  rmt_event_get_unit_system units;
  if (auto answer = ask (asker, units))
  {
      EXPECT_EQ (answer->unit_system, model.units);
  }
  for (int phase = 0; phase < 3; phase++)
    {
      rmt_event_get_phase_presence presence;
      presence.phase = orvn_api_phase_t (phase);
      if (auto answer = ask (asker, presence))
      {
          // Presence is compared as a flag, so any nonzero answer means present.
          EXPECT_EQ (answer->presence != 0, model.phases[std::size_t (phase)]) << phase;
      }
    }

  std::vector<double> densities, water_densities;
  // Densities are flattened region by region, three per region; the water list keeps one per
  // region. Two regions give 6 and 2 values.
  for (const phase_triple &region : model.pvt_densities)
    {
      densities.insert (densities.end (), region.begin (), region.end ());
      water_densities.push_back (region[ORVN_API_PHASE__WATER]);
    }
  rmt_event_get_number_of_pvt_regions regions;
  if (auto answer = ask (asker, regions))
  {
      EXPECT_EQ (answer->n_pvt_reg, int32_t (model.pvt_densities.size ()));
  }
  rmt_event_black_oil__get_sc_densities sc;
  if (auto answer = ask (asker, sc))
  {
      EXPECT_EQ (answer->sc_densities, densities);
  }
  rmt_event_compos__get_water_sc_densities water_sc;
  if (auto answer = ask (asker, water_sc))
  {
      EXPECT_EQ (answer->water_sc_densities, water_densities);
  }
  rmt_event_get_default_bhp_limits defaults;
  if (auto answer = ask (asker, defaults))
    {
      EXPECT_EQ (answer->default_prod_bhp_limit, model.default_producer_bhp);
      EXPECT_EQ (answer->default_inj_bhp_limit, model.default_injector_bhp);
    }

  rmt_event_compos__get_number_of_water_components water_count;
  if (auto answer = ask (asker, water_count))
  {
      EXPECT_EQ (answer->n_wat_comps, int32_t (model.water_components.size ()));
  }
  rmt_event_compos__get_water_component_names water_names;
  if (auto answer = ask (asker, water_names))
    {
      ASSERT_EQ (answer->wat_component_names.size (), model.water_components.size ());
      for (std::size_t i = 0; i < model.water_components.size (); i++)
        EXPECT_STREQ (answer->wat_component_names[i].c_str (), model.water_components[i].c_str ());
    }
  std::size_t h = model.components.size ();
  rmt_event_compos__get_number_of_hydrocarbon_components hc_count;
  if (auto answer = ask (asker, hc_count))
  {
      EXPECT_EQ (answer->n_hc_comps, int32_t (h));
  }
  rmt_event_compos__get_hc_component_names hc_names;
  if (auto answer = ask (asker, hc_names))
    {
      ASSERT_EQ (answer->hc_component_names.size (), h);
      for (std::size_t i = 0; i < h; i++)
        EXPECT_STREQ (answer->hc_component_names[i].c_str (), model.components[i].name.c_str ());
    }
  // The number of EOS regions is taken from the number of EOS types.
  std::size_t e = model.eos_types.size ();
  rmt_event_compos__get_number_of_eos_regions eos_count;
  if (auto answer = ask (asker, eos_count))
  {
      EXPECT_EQ (answer->n_eos_regs, int32_t (e));
  }
  rmt_event_isotherm_compos__get_eos_types eos_types;
  if (auto answer = ask (asker, eos_types))
  {
      EXPECT_EQ (answer->eos_types, model.eos_types);
  }
  rmt_event_compos__is_miscible_option_enabled miscible;
  if (auto answer = ask (asker, miscible))
  {
      EXPECT_EQ (answer->is_miscible_option_enabled != 0, model.miscible);
  }

  // Every property, in the order asked; region by region, then property by
  // property, then component by component.
  rmt_event_compos__get_component_properties properties;
  // Asking in descending enumeration order makes an answer that ignores the asked order fail.
  for (int kind = ORVN_API_COMPONENT_PROPERTY__INVALID - 1; kind >= 0; kind--)
    properties.properties.push_back (orvn_api_component_property_t (kind));
  std::size_t m = properties.properties.size ();
  if (auto answer = ask (asker, properties))
    {
      // The index is (r x m + j) x h + i. With m = 4 and h = 3, region 1, property 2, component 0
      // is entry 18. Every region is expected to hold the same component values.
      ASSERT_EQ (answer->values.size (), e * m * h);
      for (std::size_t r = 0; r < e; r++)
        for (std::size_t j = 0; j < m; j++)
          for (std::size_t i = 0; i < h; i++)
            EXPECT_EQ (answer->values[(r * m + j) * h + i],
                       model.components[i].properties[std::size_t (properties.properties[j])])
              << "region " << r << " property " << properties.properties[j] << " component " << i;
    }
  rmt_event_isotherm_compos__get_component_binary_interaction_coefficients bics;
  if (auto answer = ask (asker, bics))
    {
      ASSERT_EQ (answer->bics.size (), e * h * h);
      for (std::size_t r = 0; r < e; r++)
        for (std::size_t i = 0; i < h; i++)
          for (std::size_t k = 0; k < h; k++)
            {
              // Coefficients are keyed by region counted from 1 and the ordered pair (smaller,
              // larger), so the matrix comes out symmetric. A pair missing from the model, the
              // diagonal included, reads as 0.
              auto found = model.interactions.find ({int (r + 1), int (std::min (i, k)), int (std::max (i, k))});
              double expected = found == model.interactions.end () ? 0 : found->second;
              // Region-major, then row, then column: entry (r x h + i) x h + k.
              EXPECT_EQ (answer->bics[(r * h + i) * h + k], expected) << r << " " << i << " " << k;
            }
    }
}

// Every read a job answers, at the start of the run.
inline void check_every_read (const request_asker_t &asker, const model_t &model)
{
  {
    // Each group runs under a trace naming it. A fatal failure ends only that group's function, so
    // the groups after it still run.
    SCOPED_TRACE ("job control");
    check_job_control (asker, model);
  }
  {
    SCOPED_TRACE ("well controls");
    check_well_controls (asker, model);
  }
  {
    SCOPED_TRACE ("well parameters");
    check_well_parameters (asker, model);
  }
  {
    SCOPED_TRACE ("inflow performance");
    check_inflow_performance (asker, model);
  }
  {
    SCOPED_TRACE ("static data");
    check_static_data (asker, model);
  }
}

}
