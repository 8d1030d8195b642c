#include <gtest/gtest.h>

#include <fmt/format.h>

#include <numeric>
#include <string>

#include "foundation/vocabulary/rmt_error_codes.h"
#include "stand_in/calendar.h"
#include "stand_in/tank_simulation.h"
#include "stand_in/well_performance.h"

#include "stand_in_test_support.h"

namespace
{

// One row of the parameterized IPR test: limit is the BHP the curve's last point must reach, and
// injection says whether BHP rises with rate.
struct ipr_case
{
  const char *name;
  int well;
  orvn_api_phase_t phase;
  // Shut the well and give it this IPR phase first (INVALID: leave it).
  bool shut;
  orvn_api_phase_t shut_phase;
  double limit;
  bool injection;
};

// The last two rows shut well 0 first. With shut phase INVALID it still produces, so its curve
// ends at the producer limit of 50. With GAS it injects, so its curve ends at 300 like the
// injector's.
const ipr_case ipr_cases[] = {
  {"producer_oil", 0, ORVN_API_PHASE__OIL, false, ORVN_API_PHASE__INVALID, 50, false},
  {"producer_gas", 0, ORVN_API_PHASE__GAS, false, ORVN_API_PHASE__INVALID, 50, false},
  {"injector_water", 1, ORVN_API_PHASE__WATER, false, ORVN_API_PHASE__INVALID, 300, true},
  {"shut_producer_produces", 0, ORVN_API_PHASE__WATER, true, ORVN_API_PHASE__INVALID, 50, false},
  {"shut_producer_injects_gas", 0, ORVN_API_PHASE__GAS, true, ORVN_API_PHASE__GAS, 300, true},
};

class ipr : public testing::TestWithParam<ipr_case>
{
};

// The curve runs from the tank pressure at rate 0 to the BHP limit at the
// maximal rate, and the BHP at each of its rates is the curve's own.
TEST_P (ipr, curve_max_rate_and_inverse_agree)
{
  const ipr_case &c = GetParam ();
  tank_simulation_t simulation (parse_or_fail (small_black_oil_model));
  simulation.advance_one_step ();
  if (c.shut)
    {
      ASSERT_TRUE (simulation.set_status (c.well, ORVN_WELL_STATUS__SHUT).ok ());
      ASSERT_TRUE (simulation.set_ipr_shut_phase (c.well, c.shut_phase).ok ());
    }
  // Seven points are requested, so both output vectors must hold exactly 7 entries.
  ASSERT_TRUE (simulation.set_ipr_points (7).ok ());
  std::vector<double> rates, bhps;
  ASSERT_TRUE (ipr_curve (simulation, c.well, c.phase, rates, bhps).ok ());
  ASSERT_EQ (rates.size (), 7u);
  ASSERT_EQ (bhps.size (), 7u);
  // The zero-rate end of the curve sits at the tank pressure.
  EXPECT_DOUBLE_EQ (bhps.front (), simulation.pressure ());
  EXPECT_DOUBLE_EQ (rates.front (), 0);
  EXPECT_DOUBLE_EQ (bhps.back (), c.limit);
  double maximum = 0;
  ASSERT_TRUE (max_rate (simulation, c.well, c.phase, maximum).ok ());
  EXPECT_GT (maximum, 0);
  EXPECT_DOUBLE_EQ (rates.back (), maximum);
  for (size_t k = 1; k < rates.size (); k++)
    {
      EXPECT_GT (rates[k], rates[k - 1]);
      // Comparing the bool with c.injection covers both cases: BHP falls along a producer's curve
      // and rises along an injector's.
      EXPECT_EQ (bhps[k] > bhps[k - 1], c.injection);
      double bhp = 0;
      ASSERT_TRUE (bhp_at_rate (simulation, c.well, c.phase, rates[k], bhp).ok ());
      // bhp_at_rate is the inverse of the curve, checked to a relative tolerance of 1e-9 of the
      // curve's BHP.
      EXPECT_NEAR (bhp, bhps[k], 1e-9 * bhps[k]);
    }
}

// The name generator uses each row's name, so instances read as producer_oil, injector_water and
// so on.
INSTANTIATE_TEST_SUITE_P (well_performance, ipr, testing::ValuesIn (ipr_cases),
                          [] (const auto &info) { return std::string (info.param.name); });

TEST (well_performance, ipr_requests_that_cannot_be_answered)
{
  std::string text = small_black_oil_model;
  // The search strings are exactly 20 and 23 characters long, so each whole phrase is replaced.
  // The result is a model without gas whose saturations still sum to 1 (0.4 + 0.6 + 0).
  text.replace (text.find ("PHASES WATER OIL GAS"), 20, "PHASES WATER OIL");
  text.replace (text.find ("SATURATIONS 0.3 0.6 0.1"), 23, "SATURATIONS 0.4 0.6 0");
  tank_simulation_t simulation (parse_or_fail (text));
  std::vector<double> rates, bhps;
  // An INVALID phase is refused before anything is written into rates.
  EXPECT_EQ (ipr_curve (simulation, 0, ORVN_API_PHASE__INVALID, rates, bhps).code, RMT_ERROR_WRONG_REQUEST_DATA);
  EXPECT_TRUE (rates.empty ());
  // An injector cannot put in a phase the model lacks.
  double value = 0;
  EXPECT_EQ (max_rate (simulation, 1, ORVN_API_PHASE__GAS, value).code, RMT_ERROR_WRONG_REQUEST_DATA);
  EXPECT_EQ (ipr_curve (simulation, 1, ORVN_API_PHASE__GAS, rates, bhps).code, RMT_ERROR_WRONG_REQUEST_DATA);
  // Composition queries need a compositional model, so this black-oil text gets the
  // wrong-model-type code.
  EXPECT_EQ (max_rate_composition (simulation, 0, ORVN_API_PHASE__OIL, rates).code, RMT_ERROR_WRONG_MODEL_TYPE);

  // A producer makes none of it: its curve keeps rate 0 (a client asks
  // every phase of a production curve); the density is its PVT region's.
  ASSERT_TRUE (ipr_curve (simulation, 0, ORVN_API_PHASE__GAS, rates, bhps).ok ());
  EXPECT_EQ (rates, std::vector<double> (std::size_t (simulation.ipr_points ()), 0.0));
  // Even at rate 0 everywhere, the last BHP is the producer's limit of 50.
  EXPECT_DOUBLE_EQ (bhps.back (), 50);
  ASSERT_TRUE (max_rate (simulation, 0, ORVN_API_PHASE__GAS, value).ok ());
  EXPECT_EQ (value, 0);
  ASSERT_TRUE (max_rate_density (simulation, 0, ORVN_API_PHASE__GAS, value).ok ());
  EXPECT_DOUBLE_EQ (value, 0.8);
  // The curve can show rate 0, but no BHP exists for a positive rate of a phase the well cannot
  // make.
  EXPECT_EQ (bhp_at_rate (simulation, 0, ORVN_API_PHASE__GAS, 10, value).code,
             RMT_ERROR_REQUESTED_DATA_CANNOT_BE_COMPUTED);

  // A producer whose PI is 0 flows nothing: rate 0 has the tank pressure,
  // any other rate no BHP.
  text.replace (text.find ("PI=20"), 5, "PI=0");
  // "PI=20" is 5 characters long, so it becomes "PI=0" in the already gas-free text.
  tank_simulation_t still (parse_or_fail (text));
  EXPECT_TRUE (bhp_at_rate (still, 0, ORVN_API_PHASE__OIL, 0, value).ok ());
  EXPECT_DOUBLE_EQ (value, still.pressure ());
  EXPECT_EQ (bhp_at_rate (still, 0, ORVN_API_PHASE__OIL, 10, value).code,
             RMT_ERROR_REQUESTED_DATA_CANNOT_BE_COMPUTED);
}

TEST (well_performance, parameters_and_mnemonics)
{
  // The query results are compared with fixed expected values for wells 1 and 2 after one step.
  tank_simulation_t simulation (load_example ("black_oil.data"));
  simulation.advance_one_step ();
  double value = 0;
  ASSERT_TRUE (well_parameter (simulation, 1, ORVN_API_WELL_PARAMETER__OIL_SC_DENSITY, value).ok ());
  EXPECT_DOUBLE_EQ (value, 865);
  ASSERT_TRUE (well_parameter (simulation, 1, ORVN_API_WELL_PARAMETER__EFAC, value).ok ());
  EXPECT_DOUBLE_EQ (value, 0.9);
  ASSERT_TRUE (well_parameter (simulation, 1, ORVN_API_WELL_PARAMETER__BH_TEMPERATURE, value).ok ());
  EXPECT_DOUBLE_EQ (value, 85);
  ASSERT_TRUE (well_parameter (simulation, 1, ORVN_API_WELL_PARAMETER__WBP9, value).ok ());
  // WBP9 equals the tank pressure because the tank has a single pressure.
  EXPECT_DOUBLE_EQ (value, simulation.pressure ());
  EXPECT_EQ (well_parameter (simulation, 1, ORVN_API_WELL_PARAMETER__INVALID, value).code,
             RMT_ERROR_INVALID_PARAMETER_REQUESTED);

  double water = 0, oil = 0, liquid = 0;
  ASSERT_TRUE (well_parameter_by_mnemonic (simulation, 0, "WWPR", water).ok ());
  ASSERT_TRUE (well_parameter_by_mnemonic (simulation, 0, "WOPR", oil).ok ());
  ASSERT_TRUE (well_parameter_by_mnemonic (simulation, 0, "WLPR", liquid).ok ());
  EXPECT_GT (oil, 0);
  // The liquid rate must be exactly the sum of the water and oil rates.
  EXPECT_DOUBLE_EQ (liquid, water + oil);
  ASSERT_TRUE (well_parameter_by_mnemonic (simulation, 2, "WPI", value).ok ());
  EXPECT_DOUBLE_EQ (value, 30);
  // An unknown mnemonic yields UNKNOWN_PARAM, and the description quotes the mnemonic.
  rmt_error_t error = well_parameter_by_mnemonic (simulation, 0, "WXYZ", value);
  EXPECT_EQ (error.code, RMT_ERROR_UNKNOWN_PARAM);
  EXPECT_STREQ (error.description (), "unknown well mnemonic 'WXYZ'");
}

TEST (well_performance, compositional_streams)
{
  tank_simulation_t simulation (load_example ("compositional.data"));
  simulation.advance_one_step ();
  const stand_in_model_t &model = simulation.model ();

  // Components are numbered water first (H2O), then C1 .. C10+. The oil
  // molar rates of the hydrocarbon components carry the oil stream's mass;
  // the water component moves in neither stream.
  ASSERT_EQ (model.water_components.size (), 1u);
  double mass = 0;
  // Component index 1 + c skips the water component at index 0, while model.components[c] is
  // indexed from the first hydrocarbon.
  for (int c = 0; c < 4; c++)
    {
      double moles = 0;
      ASSERT_TRUE (component_well_parameter (simulation, 0, ORVN_API_COMPONENT_WELL_PARAMETER__OIL_MOLAR_RATE, 1 + c,
                                             moles)
                     .ok ());
      mass += moles * model.components[c].properties[ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT];
    }
  double oil = simulation.well (0).production_rates[ORVN_API_PHASE__OIL];
  ASSERT_GT (oil, 0);
  // The summed mass (moles × molecular weight) must equal the oil surface rate × the oil density
  // of PVT region 0.
  EXPECT_NEAR (mass, oil * model.pvt_regions[0][ORVN_API_PHASE__OIL], 1e-9 * mass);
  // Every kind below INVALID is queried for water component 0. Presetting -1 means the check fails
  // unless the call writes 0.
  for (int kind = 0; kind < ORVN_API_COMPONENT_WELL_PARAMETER__INVALID; kind++)
    {
      double water = -1;
      ASSERT_TRUE (component_well_parameter (simulation, 0, kind, 0, water).ok ());
      EXPECT_EQ (water, 0) << kind;
    }
  double value = 0;
  // -1 and 5 lie just outside the valid indexes 0..4, and the message reports the count of 5.
  for (int outside : {-1, 5})
    {
      const rmt_error_t refused =
        component_well_parameter (simulation, 0, ORVN_API_COMPONENT_WELL_PARAMETER__OIL_MOLAR_RATE, outside, value);
      EXPECT_EQ (refused.code, RMT_ERROR_WRONG_REQUEST_DATA) << outside;
      EXPECT_EQ (std::string (refused.description ()),
                 fmt::format ("component index {} is out of range: the model has 5 components", outside));
    }
  EXPECT_EQ (component_well_parameter (simulation, 0, ORVN_API_COMPONENT_WELL_PARAMETER__INVALID, 1, value).code,
             RMT_ERROR_INVALID_PARAMETER_REQUESTED);

  std::vector<double> fractions;
  ASSERT_TRUE (max_rate_composition (simulation, 0, ORVN_API_PHASE__OIL, fractions).ok ());
  ASSERT_TRUE (max_rate_composition (simulation, 0, ORVN_API_PHASE__WATER, fractions).ok ());
  ASSERT_TRUE (max_rate_composition (simulation, 1, ORVN_API_PHASE__GAS, fractions).ok ());
  // Each call appends four fractions instead of replacing them. The 12 values are the producer's
  // oil stream, its water stream (all zero) and the injector's gas stream, in that order.
  EXPECT_EQ (fractions, (std::vector<double>{0.25, 0.15, 0.25, 0.35, 0, 0, 0, 0, 0.95, 0.05, 0, 0}));
}

// Moles of each hydrocarbon component in a well's gas stream over the last
// step (they follow the water components).
std::vector<double> gas_moles (const tank_simulation_t &simulation, int well, bool total)
{
  // Hydrocarbon c is queried at index water + c. total switches the query to the accumulated
  // parameter, and each value starts at -1 so a missing write shows.
  std::vector<double> moles;
  const int water = int (simulation.model ().water_components.size ());
  for (int c = 0; c < int (simulation.model ().components.size ()); c++)
    {
      double value = -1;
      EXPECT_TRUE (component_well_parameter (simulation, well,
                                             total ? ORVN_API_COMPONENT_WELL_PARAMETER__GAS_MOLAR_ACCUM_RATE
                                                   : ORVN_API_COMPONENT_WELL_PARAMETER__GAS_MOLAR_RATE,
                                             water + c, value)
                     .ok ());
      moles.push_back (value);
    }
  return moles;
}

TEST (well_performance, a_new_injected_gas_composition_changes_the_injected_components)
{
  tank_simulation_t simulation (load_example ("compositional.data"));
  const stand_in_model_t &model = simulation.model ();
  // Molecular weight of hydrocarbon c, indexed as in model.components.
  auto weight = [&] (int c) { return model.components[c].properties[ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT]; };
  // The gas stream's mass is its surface volume x the gas density.
  auto expect_stream = [&] (const std::vector<double> &fractions) {
    // Checks both the well-1 gas stream's mole fractions and its mass against the injected gas
    // surface rate × gas density of PVT region 0.
    std::vector<double> moles = gas_moles (simulation, 1, false);
    double total = 0, mass = 0;
    for (std::size_t c = 0; c < moles.size (); c++)
      {
        total += moles[c];
        mass += moles[c] * weight (int (c));
      }
    // This ASSERT leaves only the lambda, not the test.
    ASSERT_GT (total, 0);
    for (std::size_t c = 0; c < moles.size (); c++)
      EXPECT_NEAR (moles[c] / total, fractions[c], 1e-12) << c;
    double gas = simulation.well (1).injection_rates[ORVN_API_PHASE__GAS];
    EXPECT_NEAR (mass, gas * model.pvt_regions[0][ORVN_API_PHASE__GAS], 1e-9 * mass);
  };

  simulation.advance_one_step ();
  expect_stream ({0.95, 0.05, 0, 0});
  const std::vector<double> first_step = gas_moles (simulation, 1, false);
  // The first step's length in days, used below to turn rates into accumulated moles.
  double days = model.step_days[0];

  // A new composition is what the next step puts in; the totals add up.
  const double richer[] = {0.6, 0.3, 0.1, 0};
  ASSERT_TRUE (simulation.set_injected_gas (1, richer).ok ());
  // Setting a composition leaves the stream already computed for the finished step unchanged.
  expect_stream ({0.95, 0.05, 0, 0});
  simulation.advance_one_step ();
  expect_stream ({0.6, 0.3, 0.1, 0});
  std::vector<double> totals = gas_moles (simulation, 1, true);
  std::vector<double> second_step = gas_moles (simulation, 1, false);
  for (std::size_t c = 0; c < totals.size (); c++)
    EXPECT_NEAR (totals[c], (first_step[c] + second_step[c]) * days, 1e-9 * std::max (1.0, totals[c])) << c;
  std::vector<double> fractions;
  ASSERT_TRUE (max_rate_composition (simulation, 1, ORVN_API_PHASE__GAS, fractions).ok ());
  // The injector's maximal-rate composition now reports the new gas.
  EXPECT_EQ (fractions, (std::vector<double> {0.6, 0.3, 0.1, 0}));

  // The producer's gas keeps the model's stream.
  std::vector<double> produced = gas_moles (simulation, 0, false);
  double produced_total = 0;
  for (double moles : produced)
    produced_total += moles;
  ASSERT_GT (produced_total, 0);
  for (std::size_t c = 0; c < produced.size (); c++)
    EXPECT_NEAR (produced[c] / produced_total, model.components[c].gas_fraction, 1e-12) << c;

  // Each of these compositions is refused: the first sums to 1.5, and the second has a negative
  // entry.
  const double bad[][4] = {{0.5, 0.5, 0.5, 0}, {1.2, -0.2, 0, 0}, {1, 1e-40, 0, 0}};
  for (const auto &composition : bad)
    EXPECT_EQ (simulation.set_injected_gas (1, composition).code, RMT_ERROR_WRONG_REQUEST_DATA);
  const double three[] = {0.5, 0.25, 0.25};
  // Three fractions for four hydrocarbon components fail on length, not on content.
  EXPECT_EQ (simulation.set_injected_gas (1, three).code, RMT_ERROR_ARRAY_LENGHT_MISMATCH);
}

// One calendar case: adding seconds to from must give to.
struct date_case
{
  const char *from;
  std::int64_t seconds;
  const char *to;
};

// Parses "YYYY-MM-DD hh:mm:ss" into a record with years counted from 1900 and zero-based month and
// day. For example, "2024-02-28 00:00:00" becomes year 124, month 1, day 27.
time_moment_record date (const char *text)
{
  time_moment_record moment;
  std::sscanf (text, "%d-%d-%d %d:%d:%d", &moment.year, &moment.month, &moment.day, &moment.hour, &moment.minute,
               &moment.second);
  moment.year -= 1900;
  moment.month -= 1;
  moment.day -= 1;
  return moment;
}

TEST (calendar, add_seconds)
{
  // The cases cover a leap day in 2024, a non-leap February in 2023, a year rollover, and zero
  // seconds. In the fifth case, 366 days span leap year 2024 and 3661 s add 1 h 1 min 1 s, so
  // 06:00:00 becomes 07:01:01.
  const date_case cases[] = {
    {"2024-02-28 00:00:00", seconds_per_day, "2024-02-29 00:00:00"},
    {"2024-02-28 00:00:00", 2 * seconds_per_day, "2024-03-01 00:00:00"},
    {"2023-02-28 12:00:00", seconds_per_day, "2023-03-01 12:00:00"},
    {"1999-12-31 23:59:59", 1, "2000-01-01 00:00:00"},
    {"2024-01-01 06:00:00", 366 * seconds_per_day + 3661, "2025-01-01 07:01:01"},
    {"2024-05-17 10:20:30", 0, "2024-05-17 10:20:30"},
  };
  for (const date_case &c : cases)
    {
      time_moment_record result = add_seconds (date (c.from), c.seconds);
      time_moment_record expected = date (c.to);
      // Each result must be a valid moment, zero seconds from the expected one, and on the same
      // day field.
      EXPECT_EQ (time_moment_check (result), 0) << c.from;
      EXPECT_EQ (seconds_between (result, expected), 0) << c.from << " + " << c.seconds;
      EXPECT_EQ (result.day, expected.day) << c.from;
    }
}

}
