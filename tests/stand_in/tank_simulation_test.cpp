/*
 * Unit tests of tank_simulation_t, a single-tank model with wells that covers material balance,
 * pressure response, rate controls, efficiency factors, step dates, control checks and rollback,
 * extreme inputs and thermal injection. Each test builds a simulation from the small model text or
 * from an example file, changes controls through its setters, advances steps, and reads results
 * through well_parameter or a well's state. expect_balance links each phase's change of tank
 * volume to the wells' net totals. check_new_controls either accepts the pending changes or puts
 * every well back to the controls last in force, which is either the last step run or the last
 * check passed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "foundation/vocabulary/rmt_error_codes.h"
#include "stand_in/calendar.h"
#include "stand_in/tank_simulation.h"
#include "stand_in/well_performance.h"

#include "stand_in_test_support.h"

namespace
{

// Tank volumes and well totals agree, phase by phase.
void expect_balance (const tank_simulation_t &simulation, const phase_values_t &initial)
{
  // The tolerance is 1e-9 of the phase's initial volume, but never below an absolute 1e-9, so it
  // also holds for tiny or empty phases.
  for (int phase = 0; phase < phase_count; phase++)
    {
      double moved = 0;
      for (int w = 0; w < simulation.well_count (); w++)
        moved += simulation.well (w).production_totals[phase] - simulation.well (w).injection_totals[phase];
      double scale = std::max (1.0, initial[phase]);
      EXPECT_NEAR (initial[phase] - simulation.in_place ()[phase], moved, 1e-9 * scale) << "phase " << phase;
    }
}

double parameter (const tank_simulation_t &simulation, int well, orvn_api_well_parameter_t which)
{
  // The -1 start value shows up if the lookup fails, in addition to the failed check.
  double value = -1;
  EXPECT_TRUE (well_parameter (simulation, well, which, value).ok ());
  return value;
}

TEST (tank_simulation, material_balance_holds_when_a_well_is_shut)
{
  tank_simulation_t simulation (load_example ("black_oil.data"));
  const phase_values_t initial = simulation.in_place ();
  // Four steps first, so that the well has non-zero totals before it is shut.
  for (int i = 0; i < 4; i++)
    simulation.advance_one_step ();
  expect_balance (simulation, initial);

  const well_state_t before = simulation.well (0);
  ASSERT_GT (before.production_rates[ORVN_API_PHASE__OIL], 0);
  ASSERT_TRUE (simulation.set_status (0, ORVN_WELL_STATUS__SHUT).ok ());
  for (int i = 0; i < 4; i++)
    simulation.advance_one_step ();
  expect_balance (simulation, initial);

  const well_state_t &shut = simulation.well (0);
  // Once shut, the well has zero rates, totals frozen at their earlier values and a BHP equal to
  // the tank pressure, and it still remembers that it was first active as a producer.
  EXPECT_EQ (shut.production_rates, phase_values_t{});
  EXPECT_EQ (shut.production_totals, before.production_totals);
  EXPECT_DOUBLE_EQ (shut.bottom_hole_pressure, simulation.pressure ());
  EXPECT_EQ (shut.first_active_status, ORVN_WELL_STATUS__PRODUCER);
}

TEST (tank_simulation, pressure_follows_the_wells)
{
  stand_in_model_t model = parse_or_fail (small_black_oil_model);
  tank_simulation_t simulation (model);
  double start = simulation.pressure ();
  // 200 is the second number of the model's TANK line.
  EXPECT_DOUBLE_EQ (start, 200);

  // Everything shut: nothing moves.
  tank_simulation_t idle (model);
  EXPECT_TRUE (idle.set_status (0, ORVN_WELL_STATUS__SHUT).ok ());
  // I1 is stopped with STOP rather than SHUT; with either status nothing flows, so the pressure
  // stays the same.
  EXPECT_TRUE (idle.set_status (1, ORVN_WELL_STATUS__STOP).ok ());
  idle.advance_one_step ();
  EXPECT_DOUBLE_EQ (idle.pressure (), start);

  // Production alone lowers it, injection alone raises it.
  tank_simulation_t producing (model);
  EXPECT_TRUE (producing.set_status (1, ORVN_WELL_STATUS__SHUT).ok ());
  producing.advance_one_step ();
  EXPECT_LT (producing.pressure (), start);
  tank_simulation_t injecting (model);
  EXPECT_TRUE (injecting.set_status (0, ORVN_WELL_STATUS__SHUT).ok ());
  injecting.advance_one_step ();
  EXPECT_GT (injecting.pressure (), start);
}

TEST (tank_simulation, rates_keep_the_controls)
{
  tank_simulation_t simulation (parse_or_fail (small_black_oil_model));
  simulation.advance_one_step ();
  // P1 on its oil rate limit above its BHP limit; I1 on its water rate.
  EXPECT_NEAR (parameter (simulation, 0, ORVN_API_WELL_PARAMETER__OIL_RATE), 400, 1e-9);
  EXPECT_GT (parameter (simulation, 0, ORVN_API_WELL_PARAMETER__BHP), 50);
  EXPECT_NEAR (parameter (simulation, 1, ORVN_API_WELL_PARAMETER__WATER_INJ), 300, 1e-9);

  // A lower oil limit lowers the rate to it; a disabled one leaves the
  // well on its BHP limit.
  ASSERT_TRUE (simulation.enable_producer_limit (0, ORVN_API_PRODUCER_LIMIT__ORAT, 100).ok ());
  simulation.advance_one_step ();
  EXPECT_NEAR (parameter (simulation, 0, ORVN_API_WELL_PARAMETER__OIL_RATE), 100, 1e-9);
  ASSERT_TRUE (simulation.disable_producer_limit (0, ORVN_API_PRODUCER_LIMIT__ORAT).ok ());
  // On a BHP target with no oil limit, P1 drops to the model's DEFAULT_BHP producer value of 50
  // and flows more than 400.
  ASSERT_TRUE (simulation.set_producer_target (0, ORVN_API_PRODUCER_LIMIT__BHP).ok ());
  simulation.advance_one_step ();
  EXPECT_NEAR (parameter (simulation, 0, ORVN_API_WELL_PARAMETER__BHP), 50, 1e-6);
  EXPECT_GT (parameter (simulation, 0, ORVN_API_WELL_PARAMETER__OIL_RATE), 400);

  // Reservoir liquid and totals follow from the surface rates.
  double water = parameter (simulation, 0, ORVN_API_WELL_PARAMETER__WATER_RATE);
  double oil = parameter (simulation, 0, ORVN_API_WELL_PARAMETER__OIL_RATE);
  // With FVF 1.0 for water and 1.2 for oil, the reservoir liquid rate is water times 1.0 plus oil
  // times 1.2.
  EXPECT_NEAR (parameter (simulation, 0, ORVN_API_WELL_PARAMETER__RC_LIQUID_RATE), water * 1.0 + oil * 1.2, 1e-9);
  // Steps are 10 days long (STEPS 10*10): 400 for step 1 and 100 for step 2 give 5000, plus 10
  // days at the current oil rate.
  EXPECT_NEAR (parameter (simulation, 0, ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE), (400 + 100) * 10 + oil * 10,
               1e-6);
}

TEST (tank_simulation, efficiency_factor_scales_totals_not_rates)
{
  tank_simulation_t simulation (parse_or_fail (small_black_oil_model));
  // The factor of 0.5 on I1 leaves its rate at 300 but counts only half of it: 300 × 0.5 × 10 days
  // = 1500 in total, and the tank balance must follow that total.
  ASSERT_TRUE (simulation.set_efficiency_factor (1, 0.5).ok ());
  const phase_values_t initial = simulation.in_place ();
  simulation.advance_one_step ();
  EXPECT_NEAR (parameter (simulation, 1, ORVN_API_WELL_PARAMETER__WATER_INJ), 300, 1e-9);
  EXPECT_NEAR (parameter (simulation, 1, ORVN_API_WELL_PARAMETER__ACCUM_WATER_INJ), 300 * 0.5 * 10, 1e-9);
  expect_balance (simulation, initial);
  // Only factors in the range (0, 1] are accepted: 0 and 1.01 are both refused.
  EXPECT_EQ (simulation.set_efficiency_factor (1, 0).code, RMT_ERROR_WRONG_REQUEST_DATA);
  EXPECT_EQ (simulation.set_efficiency_factor (1, 1.01).code, RMT_ERROR_WRONG_REQUEST_DATA);
}

TEST (tank_simulation, tank_never_gives_more_than_it_holds)
{
  // A tiny tank and a strong producer on a rate it cannot keep.
  std::string text = small_black_oil_model;
  // 21 is the length of "TANK 1.0e6 200 1.0e-4" and 5 the length of "PI=20", so each replace swaps
  // exactly that text.
  text.replace (text.find ("TANK 1.0e6 200 1.0e-4"), 21, "TANK 1000 200 0.5");
  text.replace (text.find ("PI=20"), 5, "PI=1e6");
  tank_simulation_t simulation (parse_or_fail (text));
  EXPECT_TRUE (simulation.set_status (1, ORVN_WELL_STATUS__SHUT).ok ());
  const phase_values_t initial = simulation.in_place ();
  while (!simulation.finished ())
    simulation.advance_one_step ();
  for (double volume : simulation.in_place ())
    EXPECT_GE (volume, 0);
  // The pressure never falls more than rounding below the BHP limit of 50, even though the
  // producer could take far more than the tank holds.
  EXPECT_GE (simulation.pressure (), 50 - 1e-6);
  expect_balance (simulation, initial);
}

TEST (tank_simulation, steps_and_dates)
{
  tank_simulation_t simulation (parse_or_fail (small_black_oil_model));
  EXPECT_EQ (simulation.total_steps (), 10);
  EXPECT_EQ (simulation.current_step (), 0);
  time_moment_record start = simulation.current_date ();
  // The first report date is one 10-day step ahead, and the end date is ten such steps, 100 days,
  // after the start.
  EXPECT_EQ (seconds_between (start, simulation.next_report_date ()), 10 * seconds_per_day);
  EXPECT_EQ (seconds_between (start, simulation.end_date ()), 100 * seconds_per_day);
  for (int i = 0; i < 10; i++)
    simulation.advance_one_step ();
  EXPECT_TRUE (simulation.finished ());
  EXPECT_EQ (seconds_between (simulation.current_date (), simulation.end_date ()), 0);
  EXPECT_EQ (seconds_between (simulation.next_report_date (), simulation.end_date ()), 0);
  double pressure = simulation.pressure ();
  // Once the simulation is finished, a further advance does nothing: the step stays at 10 and the
  // pressure does not change.
  simulation.advance_one_step ();
  EXPECT_EQ (simulation.current_step (), 10);
  EXPECT_EQ (simulation.pressure (), pressure);
}

TEST (tank_simulation, control_changes_are_checked)
{
  tank_simulation_t simulation (parse_or_fail (small_black_oil_model));
  // The small model has two wells, so 2 and -1 are both out of range.
  EXPECT_EQ (simulation.check_well_index (2).code, RMT_ERROR_WRONG_WELL_ID);
  EXPECT_EQ (simulation.check_well_index (-1).code, RMT_ERROR_WRONG_WELL_ID);
  EXPECT_EQ (simulation.set_status (0, ORVN_WELL_STATUS__NONE).code, RMT_ERROR_WRONG_WELL_STATUS);
  EXPECT_EQ (simulation.set_producer_target (0, ORVN_API_PRODUCER_LIMIT__THP).code,
             RMT_ERROR_WELL_CANNOT_WORK_UNDER_SPECIFIED_CONTROL);
  EXPECT_EQ (simulation.set_injector_target (1, ORVN_API_INJECTOR_LIMIT__PFVR).code,
             RMT_ERROR_WELL_CANNOT_WORK_UNDER_SPECIFIED_CONTROL);
  EXPECT_EQ (simulation.enable_producer_limit (0, ORVN_API_PRODUCER_LIMIT__INVALID, 1).code,
             RMT_ERROR_WRONG_REQUEST_DATA);
  EXPECT_EQ (simulation.enable_producer_limit (0, ORVN_API_PRODUCER_LIMIT__ORAT, -1).code,
             RMT_ERROR_WRONG_REQUEST_DATA);
  EXPECT_EQ (simulation.enable_producer_limit (0, ORVN_API_PRODUCER_LIMIT__ORAT, NAN).code,
             RMT_ERROR_WRONG_REQUEST_DATA);
  EXPECT_EQ (simulation.set_injection_phase (0, ORVN_API_PHASE__INVALID).code, RMT_ERROR_WRONG_REQUEST_DATA);
  // The number of IPR points must lie between 1 and max_ipr_points.
  EXPECT_EQ (simulation.set_ipr_points (0).code, RMT_ERROR_WRONG_REQUEST_DATA);
  EXPECT_EQ (simulation.set_ipr_points (tank_simulation_t::max_ipr_points + 1).code, RMT_ERROR_WRONG_REQUEST_DATA);
  const double gas[] = {1.0};
  // Injected gas composition is refused for a black-oil model.
  EXPECT_EQ (simulation.set_injected_gas (0, gas).code, RMT_ERROR_WRONG_MODEL_TYPE);
  EXPECT_TRUE (simulation.check_controls ().ok ());

  // A rate target needs its limit.
  ASSERT_TRUE (simulation.disable_producer_limit (0, ORVN_API_PRODUCER_LIMIT__ORAT).ok ());
  rmt_error_t error = simulation.check_controls ();
  // P1 still has ORAT as its target, so disabling that limit leaves the target with no limit, and
  // the description names the well.
  EXPECT_EQ (error.code, RMT_ERROR_INCONSISTENT_NEW_CONTROLS);
  EXPECT_STREQ (error.description (), "well 'P1': target ORAT has no enabled limit");
  // Clearing all of I1's limits leaves its RATE target without a limit, so the check fails again
  // even though P1 is sound.
  simulation.disable_all_limits (1);
  ASSERT_TRUE (simulation.enable_producer_limit (0, ORVN_API_PRODUCER_LIMIT__ORAT, 5).ok ());
  EXPECT_EQ (simulation.check_controls ().code, RMT_ERROR_INCONSISTENT_NEW_CONTROLS);

  // A producer turns into an injector with its status first and its phase after, as a client sends
  // them; the controls hold together only once the phase is there.
  ASSERT_TRUE (simulation.enable_injector_limit (1, ORVN_API_INJECTOR_LIMIT__RATE, 100).ok ());
  ASSERT_TRUE (simulation.set_injector_target (0, ORVN_API_INJECTOR_LIMIT__BHP).ok ());
  ASSERT_TRUE (simulation.set_status (0, ORVN_WELL_STATUS__INJECTOR).ok ());
  error = simulation.check_controls ();
  EXPECT_EQ (error.code, RMT_ERROR_INCONSISTENT_NEW_CONTROLS);
  EXPECT_STREQ (error.description (), "well 'P1': an injector needs an injection phase that the model has");
  ASSERT_TRUE (simulation.set_injection_phase (0, ORVN_API_PHASE__GAS).ok ());
  EXPECT_TRUE (simulation.check_controls ().ok ());
  // The first active status keeps the well's first role and does not follow a later change of
  // status.
  EXPECT_EQ (simulation.well (0).first_active_status, ORVN_WELL_STATUS__PRODUCER);
}

TEST (tank_simulation, first_active_status_of_a_well_opened_later)
{
  tank_simulation_t simulation (load_example ("black_oil.data"));
  // Well 3 of the example starts shut, so it has no first active status until it is opened.
  EXPECT_EQ (simulation.well (3).first_active_status, ORVN_WELL_STATUS__NONE);
  ASSERT_TRUE (simulation.set_status (3, ORVN_WELL_STATUS__PRODUCER).ok ());
  EXPECT_EQ (simulation.well (3).first_active_status, ORVN_WELL_STATUS__PRODUCER);
}

// Every control a client can change, compared whole.
void expect_same_controls (const well_description_t &actual, const well_description_t &expected)
{
  EXPECT_EQ (actual.status, expected.status);
  EXPECT_EQ (actual.producer_target, expected.producer_target);
  EXPECT_EQ (actual.injector_target, expected.injector_target);
  EXPECT_EQ (actual.producer_limits.enabled, expected.producer_limits.enabled);
  EXPECT_EQ (actual.producer_limits.values, expected.producer_limits.values);
  EXPECT_EQ (actual.injector_limits.enabled, expected.injector_limits.enabled);
  EXPECT_EQ (actual.injector_limits.values, expected.injector_limits.values);
  EXPECT_EQ (actual.injection_phase, expected.injection_phase);
  EXPECT_EQ (actual.efficiency_factor, expected.efficiency_factor);
  EXPECT_EQ (actual.thermal_parameters.enabled, expected.thermal_parameters.enabled);
  EXPECT_EQ (actual.injected_gas, expected.injected_gas);
}

// A producer on GRAT left with its BHP limit alone: the check refuses it,
// and the refused changes are gone (the step runs as if they never came),
// so a later sound change of another well is accepted. A refusal after an
// accepted check goes back to that check, not to the model file.
TEST (tank_simulation, a_refused_check_puts_the_controls_back)
{
  tank_simulation_t untouched (load_example ("compositional.data"));
  // A copy is made, so both simulations start alike and untouched can serve as the reference.
  tank_simulation_t simulation = untouched;
  const int prod = 0, ginj = 1;
  simulation.disable_all_limits (prod);
  ASSERT_TRUE (simulation.enable_producer_limit (prod, ORVN_API_PRODUCER_LIMIT__BHP, 90).ok ());
  // The efficiency factor is a sound change, yet it is undone together with the faulty limits: a
  // refused check drops every pending change.
  ASSERT_TRUE (simulation.set_efficiency_factor (prod, 0.5).ok ());
  rmt_error_t refused = simulation.check_new_controls ();
  EXPECT_EQ (refused.code, RMT_ERROR_INCONSISTENT_NEW_CONTROLS);
  EXPECT_STREQ (refused.description (), "well 'PROD': target GRAT has no enabled limit; the controls are as before");
  for (int well : {prod, ginj})
    expect_same_controls (simulation.well (well).controls, untouched.well (well).controls);

  untouched.advance_one_step ();
  simulation.advance_one_step ();
  // Equal rates and an equal pressure after one step show that the rollback left nothing of the
  // refused changes.
  EXPECT_EQ (simulation.well (prod).production_rates, untouched.well (prod).production_rates);
  EXPECT_GT (simulation.well (prod).production_rates[ORVN_API_PHASE__GAS], 0);
  EXPECT_EQ (simulation.pressure (), untouched.pressure ());

  ASSERT_TRUE (simulation.enable_injector_limit (ginj, ORVN_API_INJECTOR_LIMIT__RATE, 50000).ok ());
  EXPECT_TRUE (simulation.check_new_controls ().ok ());
  const well_description_t accepted = simulation.well (ginj).controls;
  ASSERT_TRUE (simulation.set_injector_target (ginj, ORVN_API_INJECTOR_LIMIT__RESV).ok ());
  // The RESV target is refused, and the controls go back to those accepted by the check just
  // before, including the new rate limit of 50000.
  EXPECT_EQ (simulation.check_new_controls ().code, RMT_ERROR_INCONSISTENT_NEW_CONTROLS);
  expect_same_controls (simulation.well (ginj).controls, accepted);
  EXPECT_EQ (simulation.well (ginj).controls.injector_limits.values[ORVN_API_INJECTOR_LIMIT__RATE], 50000);
  // After a refusal nothing is pending, so the next check passes.
  EXPECT_TRUE (simulation.check_new_controls ().ok ());
}

// A well opened by a refused change was never active; one that a step ran
// open stays open and active.
TEST (tank_simulation, a_refused_check_puts_back_the_first_active_status_of_a_well_never_run_open)
{
  tank_simulation_t simulation (load_example ("black_oil.data"));
  const int shut = 3;
  // The well is opened together with an ORAT target that has no enabled limit, so the check
  // refuses both changes and the well is shut and never active again.
  ASSERT_TRUE (simulation.set_status (shut, ORVN_WELL_STATUS__PRODUCER).ok ());
  ASSERT_TRUE (simulation.set_producer_target (shut, ORVN_API_PRODUCER_LIMIT__ORAT).ok ());
  EXPECT_EQ (simulation.check_new_controls ().code, RMT_ERROR_INCONSISTENT_NEW_CONTROLS);
  EXPECT_EQ (simulation.well (shut).controls.status, ORVN_WELL_STATUS__SHUT);
  EXPECT_EQ (simulation.well (shut).first_active_status, ORVN_WELL_STATUS__NONE);

  ASSERT_TRUE (simulation.set_status (shut, ORVN_WELL_STATUS__PRODUCER).ok ());
  // This time the step runs the well open with the target it had in force, BHP.
  simulation.advance_one_step ();
  ASSERT_GT (simulation.well (shut).production_rates[ORVN_API_PHASE__OIL], 0);
  ASSERT_TRUE (simulation.set_producer_target (shut, ORVN_API_PRODUCER_LIMIT__ORAT).ok ());
  // A refusal after that step keeps the well a producer on BHP, because those controls were in
  // force.
  EXPECT_EQ (simulation.check_new_controls ().code, RMT_ERROR_INCONSISTENT_NEW_CONTROLS);
  EXPECT_EQ (simulation.well (shut).controls.status, ORVN_WELL_STATUS__PRODUCER);
  EXPECT_EQ (simulation.well (shut).controls.producer_target, ORVN_API_PRODUCER_LIMIT__BHP);
  EXPECT_EQ (simulation.well (shut).first_active_status, ORVN_WELL_STATUS__PRODUCER);
}

// A refused check goes back to the controls of the last step run or the last
// passed check, whichever came later: unchecked changes that a step ran
// stay, and so do the changes of a passed check after that step.
TEST (tank_simulation, a_refused_check_keeps_the_controls_in_force)
{
  tank_simulation_t simulation (load_example ("black_oil.data"));
  const int p1 = 0, p2 = 1, i1 = 2;
  // A first check passes here; the two unchecked changes that follow are then made part of the
  // controls in force by the step.
  ASSERT_TRUE (simulation.check_new_controls ().ok ());
  ASSERT_TRUE (simulation.enable_producer_limit (p1, ORVN_API_PRODUCER_LIMIT__ORAT, 500).ok ());
  ASSERT_TRUE (simulation.set_efficiency_factor (p2, 0.5).ok ());
  simulation.advance_one_step ();
  ASSERT_DOUBLE_EQ (simulation.well (p1).production_rates[ORVN_API_PHASE__OIL], 500);
  const well_description_t ran_p1 = simulation.well (p1).controls;
  const well_description_t ran_p2 = simulation.well (p2).controls;

  // Removing every limit of P1 leaves its ORAT target with none; the refusal restores what the
  // step ran, including the 500 limit and p2's factor of 0.5.
  simulation.disable_all_limits (p1);
  rmt_error_t refused = simulation.check_new_controls ();
  EXPECT_STREQ (refused.description (), "well 'P1': target ORAT has no enabled limit; the controls are as before");
  expect_same_controls (simulation.well (p1).controls, ran_p1);
  expect_same_controls (simulation.well (p2).controls, ran_p2);
  EXPECT_EQ (simulation.well (p1).controls.producer_limits.values[ORVN_API_PRODUCER_LIMIT__ORAT], 500);
  EXPECT_EQ (simulation.well (p2).controls.efficiency_factor, 0.5);
  simulation.advance_one_step ();
  EXPECT_DOUBLE_EQ (simulation.well (p1).production_rates[ORVN_API_PHASE__OIL], 500);

  // A passed check after the step: a refusal goes back to it.
  ASSERT_TRUE (simulation.enable_injector_limit (i1, ORVN_API_INJECTOR_LIMIT__RATE, 800).ok ());
  ASSERT_TRUE (simulation.set_efficiency_factor (p2, 0.25).ok ());
  // This passed check comes after the step, so it becomes the point that a later refusal returns
  // to.
  ASSERT_TRUE (simulation.check_new_controls ().ok ());
  const well_description_t checked_i1 = simulation.well (i1).controls;
  ASSERT_TRUE (simulation.set_injector_target (i1, ORVN_API_INJECTOR_LIMIT__RESV).ok ());
  ASSERT_TRUE (simulation.set_efficiency_factor (p2, 1).ok ());
  EXPECT_EQ (simulation.check_new_controls ().code, RMT_ERROR_INCONSISTENT_NEW_CONTROLS);
  // The refused RESV target and the factor of 1 are both dropped; i1 and p2 keep their checked
  // controls, and p1 keeps the limit that the step ran.
  expect_same_controls (simulation.well (i1).controls, checked_i1);
  EXPECT_EQ (simulation.well (p2).controls.efficiency_factor, 0.25);
  EXPECT_EQ (simulation.well (p1).controls.producer_limits.values[ORVN_API_PRODUCER_LIMIT__ORAT], 500);
}

}

namespace
{

// A named model variant: text replacements applied to the small model in order.
struct extreme_case
{
  const char *name;
  // Replacements in the small model: what, by what.
  std::vector<std::pair<std::string, std::string>> changes;
};

// Every text to be replaced must occur in the small model, which the test asserts before it
// replaces anything.
const extreme_case extreme_cases[] = {
  {"tiny_gas_volume_factor", {{"FVF 1.0 1.2 0.005", "FVF 1.0 1.2 1e-30"}}},
  {"tiny_tank", {{"TANK 1.0e6 200 1.0e-4", "TANK 1e-30 200 1e-30"}}},
  {"huge_tank", {{"TANK 1.0e6 200 1.0e-4", "TANK 1e30 1e30 1e30"}, {"DEFAULT_BHP 50 300", "DEFAULT_BHP 1e29 1e30"}}},
  {"huge_productivity", {{"PI=20", "PI=1e30"}, {"PI=10", "PI=1e30"}, {"DEFAULT_BHP 50 300", "DEFAULT_BHP 0 1e30"}}},
  {"tiny_productivity", {{"PI=20", "PI=1e-30"}, {"PI=10", "PI=1e-30"}}},
  {"tiny_limits", {{"LIMIT P1 ORAT 400", "LIMIT P1 ORAT 1e-30"}, {"LIMIT I1 RATE 300", "LIMIT I1 RATE 1e-30"}}},
  // About a second each: the shortest step that moves the date.
  {"tiny_steps", {{"STEPS 10*10", "STEPS 10*1.16e-5"}}},
};

class extreme_model : public testing::TestWithParam<extreme_case>
{
};

// Numbers at the ends of the range a model file accepts keep every answer
// finite and the tank balanced, step after step.
TEST_P (extreme_model, stays_finite_and_balanced)
{
  std::string text = small_black_oil_model;
  // Only the first occurrence of each text is replaced.
  for (const auto &[what, by] : GetParam ().changes)
    {
      ASSERT_NE (text.find (what), std::string::npos) << what;
      text.replace (text.find (what), what.size (), by);
    }
  tank_simulation_t simulation (parse_or_fail (text));
  const phase_values_t initial = simulation.in_place ();
  while (!simulation.finished ())
    {
      simulation.advance_one_step ();
      ASSERT_TRUE (std::isfinite (simulation.pressure ())) << "step " << simulation.current_step ();
      // Every parameter kind below ORVN_API_WELL_PARAMETER__INVALID is read for every well after
      // every step, so none of them may fail or turn out infinite or NaN.
      for (int well = 0; well < simulation.well_count (); well++)
        for (int32_t kind = 0; kind < ORVN_API_WELL_PARAMETER__INVALID; kind++)
          ASSERT_TRUE (std::isfinite (parameter (simulation, well, orvn_api_well_parameter_t (kind))))
            << "well " << well << " parameter " << kind << " step " << simulation.current_step ();
    }
  // As exact as the sums allow: rounding grows with the volumes moved
  // either way, not with the net.
  for (int phase = 0; phase < phase_count; phase++)
    {
      double moved = 0, gross = 0;
      for (int w = 0; w < simulation.well_count (); w++)
        {
          const well_state_t &state = simulation.well (w);
          moved += state.production_totals[phase] - state.injection_totals[phase];
          gross += state.production_totals[phase] + state.injection_totals[phase];
        }
      // The tolerance is 1e-12 of the largest of the initial volume and the gross volume moved,
      // with a 1e-300 floor so that an empty phase still gets a positive margin.
      EXPECT_NEAR (initial[phase] - simulation.in_place ()[phase], moved,
                   1e-12 * std::max ({1e-300, initial[phase], gross}))
        << "phase " << phase;
    }
}

INSTANTIATE_TEST_SUITE_P (tank_simulation, extreme_model, testing::ValuesIn (extreme_cases),
                          [] (const auto &info) { return std::string (info.param.name); });

TEST (tank_simulation, a_drawdown_limit_caps_the_rate_at_pi_times_drawdown)
{
  tank_simulation_t simulation (parse_or_fail (small_black_oil_model));
  // I1 is shut, and P1 is left on a BHP target whose only rate cap is a drawdown of 12.5.
  EXPECT_TRUE (simulation.set_status (1, ORVN_WELL_STATUS__SHUT).ok ());
  ASSERT_TRUE (simulation.set_producer_target (0, ORVN_API_PRODUCER_LIMIT__BHP).ok ());
  ASSERT_TRUE (simulation.disable_producer_limit (0, ORVN_API_PRODUCER_LIMIT__ORAT).ok ());
  ASSERT_TRUE (simulation.enable_producer_limit (0, ORVN_API_PRODUCER_LIMIT__DRAW, 12.5).ok ());
  const phase_values_t start_fractions = simulation.fluid_fractions ();
  simulation.advance_one_step ();
  // 20 reservoir volume per day and pressure x 12.5, in the tank's shares.
  EXPECT_NEAR (parameter (simulation, 0, ORVN_API_WELL_PARAMETER__RC_LIQUID_RATE)
                 + parameter (simulation, 0, ORVN_API_WELL_PARAMETER__GAS_RATE) * 0.005,
               20 * 12.5, 1e-9);
  // Oil is the oil share of those 250 reservoir volumes, taken from the tank's fluid fractions at
  // the start, divided by the oil FVF of 1.2.
  EXPECT_NEAR (parameter (simulation, 0, ORVN_API_WELL_PARAMETER__OIL_RATE),
               20 * 12.5 * start_fractions[ORVN_API_PHASE__OIL] / 1.2, 1e-9);
  // The BHP sits 12.5 below the tank pressure after the step.
  EXPECT_NEAR (parameter (simulation, 0, ORVN_API_WELL_PARAMETER__BHP), simulation.pressure () - 12.5, 1e-6);

  // Without it the well goes down to its BHP limit and draws more.
  ASSERT_TRUE (simulation.disable_producer_limit (0, ORVN_API_PRODUCER_LIMIT__DRAW).ok ());
  simulation.advance_one_step ();
  EXPECT_NEAR (parameter (simulation, 0, ORVN_API_WELL_PARAMETER__BHP), 50, 1e-6);
  // Without the drawdown cap, the BHP goes down to the limit of 50 and the reservoir rate rises
  // above 250.
  EXPECT_GT (parameter (simulation, 0, ORVN_API_WELL_PARAMETER__RC_LIQUID_RATE), 20 * 12.5);
}

TEST (tank_simulation, injection_temperature_reaches_the_bottom_hole_of_a_thermal_injector)
{
  tank_simulation_t simulation (load_example ("thermal_compositional.data"));
  // Before any step runs, the injector's bottom-hole temperature is the tank's 120.
  EXPECT_EQ (parameter (simulation, 1, ORVN_API_WELL_PARAMETER__BH_TEMPERATURE), 120);
  simulation.advance_one_step ();
  // STM1 injects at the TEMPERATURE of the model file, HP1 sees the tank's.
  EXPECT_EQ (parameter (simulation, 1, ORVN_API_WELL_PARAMETER__BH_TEMPERATURE), 450);
  EXPECT_EQ (parameter (simulation, 0, ORVN_API_WELL_PARAMETER__BH_TEMPERATURE), 120);
  ASSERT_TRUE (simulation.set_thermal_parameter (1, ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE, 520).ok ());
  // A new injection temperature does not act at once: the bottom hole still shows 450 until the
  // next step runs.
  EXPECT_EQ (parameter (simulation, 1, ORVN_API_WELL_PARAMETER__BH_TEMPERATURE), 450);
  simulation.advance_one_step ();
  EXPECT_EQ (parameter (simulation, 1, ORVN_API_WELL_PARAMETER__BH_TEMPERATURE), 520);
  ASSERT_TRUE (simulation.set_status (1, ORVN_WELL_STATUS__SHUT).ok ());
  simulation.advance_one_step ();
  // Once shut, the injector's bottom hole shows the tank temperature again.
  EXPECT_EQ (parameter (simulation, 1, ORVN_API_WELL_PARAMETER__BH_TEMPERATURE), 120);

  // Values that are refused: a steam quality outside 0 to 1, a negative pressure, a huge or NaN
  // temperature, and an invalid parameter kind.
  struct
  {
    int32_t parameter;
    double value;
  } refused[] = {
    {ORVN_API_THERMAL_INJECTION_PARAMETER__STEAM_QUALITY, 1.5},
    {ORVN_API_THERMAL_INJECTION_PARAMETER__STEAM_QUALITY, -0.1},
    {ORVN_API_THERMAL_INJECTION_PARAMETER__PRESSURE, -1},
    {ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE, 1e31},
    {ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE, NAN},
    {ORVN_API_THERMAL_INJECTION_PARAMETER__INVALID, 1},
  };
  for (const auto &[kind, value] : refused)
    EXPECT_EQ (simulation.set_thermal_parameter (1, kind, value).code, RMT_ERROR_WRONG_REQUEST_DATA) << kind;
  // A temperature of -40 is accepted, so a temperature below zero counts as valid.
  EXPECT_TRUE (simulation.set_thermal_parameter (1, ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE, -40).ok ());

  tank_simulation_t black_oil (parse_or_fail (small_black_oil_model));
  // A black-oil model has no thermal parameters, so setting one is refused as the wrong model
  // type.
  EXPECT_EQ (black_oil.set_thermal_parameter (1, ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE, 300).code,
             RMT_ERROR_WRONG_MODEL_TYPE);
}

}
