#include <gtest/gtest.h>

#include "events/gui_con_ext_api_group.h"
#include "stand_in/job_answers.h"

#include "control_cases.h"
#include "stand_in_test_support.h"

namespace
{

using namespace control_cases;

// Requests answered by the job's own answers, in the process.
request_asker_t asker_of (tank_simulation_t &simulation)
{
  // The simulation is captured by reference, so it must outlive the returned asker.
  return [&simulation] (rmt_event_t &request, int &error) -> rmt_event_p {
    // The answer is filled in a clone, leaving the caller's request unchanged.
    rmt_event_p answer = request.clone ();
    rmt_error_t result = answer_job_request (simulation, *answer);
    if (!result.ok ())
      {
        // A refusal is reported through the out parameter, with a null answer.
        error = result.code;
        return nullptr;
      }
    return answer;
  };
}

class every_request : public testing::TestWithParam<const model_t *>
{
};

TEST_P (every_request, is_answered_as_the_model_file_says)
{
  // Each model gets a freshly loaded simulation, so no state carries between cases.
  tank_simulation_t simulation (load_example (GetParam ()->file));
  check_every_read (asker_of (simulation), *GetParam ());
}

INSTANTIATE_TEST_SUITE_P (stand_in, every_request, testing::ValuesIn (example_models::all), [] (const auto &info) {
  std::string name = info.param->file;
  // The test name is the file name up to its first dot, so "black_oil.data" gives "black_oil".
  return name.substr (0, name.find ('.'));
});

// Every job request of the data group is served (the job control, version
// and run requests are the session's): a request with empty lists is
// answered, or refused for what it asks, never as an unknown event.
TEST (every_request, every_data_request_of_the_group_is_served)
{
  rmt_gui_con_ext_api_group_t group;
  std::vector<int32_t> ids {RMT_EVENT_CURRENT_STEP, RMT_EVENT_TOTAL_STEPS, RMT_EVENT_GET_TIME_MOMENT,
                            RMT_EVENT_GET_OBJECTS_COUNT, RMT_EVENT_GET_OBJECTS_NAMES};
  // Every integer id in this range is added, so the group must create a request for each one, as
  // asserted below.
  for (int32_t id = RMT_EVENT_GET_WELL_STATUSES; id <= RMT_EVENT_GET_DEFAULT_BHP_LIMITS; id++)
    ids.push_back (id);
  for (const model_t *model : example_models::all)
    {
      tank_simulation_t simulation (load_example (model->file));
      for (int32_t id : ids)
        {
          rmt_event_p request = group.create (id);
          ASSERT_NE (request, nullptr) << id;
          // Any answer other than unsupported passes, including a refusal of a request whose lists
          // are empty.
          EXPECT_NE (answer_job_request (simulation, *request).code, RMT_ERROR_UNSUPPORTED_EVENT)
            << model->file << " " << id;
        }
    }
}

class set_step_get : public testing::TestWithParam<control_case>
{
};

TEST_P (set_step_get, changes_what_the_next_step_computes)
{
  const control_case &c = GetParam ();
  tank_simulation_t simulation (load_example (c.model->file));
  // The step callback advances this in-process simulation by one step.
  run_case (c, asker_of (simulation), [&] { simulation.advance_one_step (); });
}

INSTANTIATE_TEST_SUITE_P (stand_in, set_step_get, testing::ValuesIn (cases ()),
                          [] (const auto &info) { return std::string (info.param.name); });

}

namespace
{

// What a well control dialog shows of a well: the status, the target and
// phase, the limit kinds it has rows for, thermal parameters and the
// efficiency factor; read and written back unchanged on an Ok without edits.
struct shown_controls
{
  orvn_api_well_status_t status;
  orvn_api_producer_limit_t producer_target;
  orvn_api_injector_limit_t injector_target;
  orvn_api_phase_t phase;
  // Each vector is indexed like the matching rows list below: entry i belongs to row i.
  std::vector<bool> producer_enabled, injector_enabled, thermal_set;
  std::vector<double> producer_values, injector_values, thermal_values;
  double efficiency_factor;
};

// The producer rows the dialog shows; DRAW and RESV are not among them, which the round trip test
// relies on.
const std::vector<orvn_api_producer_limit_t> producer_rows {
  ORVN_API_PRODUCER_LIMIT__ORAT, ORVN_API_PRODUCER_LIMIT__WRAT, ORVN_API_PRODUCER_LIMIT__GRAT,
  ORVN_API_PRODUCER_LIMIT__LRAT, ORVN_API_PRODUCER_LIMIT__BHP,  ORVN_API_PRODUCER_LIMIT__THP};
const std::vector<orvn_api_injector_limit_t> injector_rows {ORVN_API_INJECTOR_LIMIT__RATE, ORVN_API_INJECTOR_LIMIT__BHP,
                                                            ORVN_API_INJECTOR_LIMIT__THP};
const std::vector<orvn_api_thermal_injection_parameter_t> thermal_rows {
  ORVN_API_THERMAL_INJECTION_PARAMETER__STEAM_QUALITY, ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE,
  ORVN_API_THERMAL_INJECTION_PARAMETER__PRESSURE, ORVN_API_THERMAL_INJECTION_PARAMETER__ENTHALPY};

// Copies the bits into a vector<bool> so loaded and reloaded rows compare with EXPECT_EQ.
std::vector<bool> bits (const bit_array &set)
{
  std::vector<bool> flags;
  for (std::size_t i = 0; i < set.size (); i++)
    flags.push_back (set.test (i));
  return flags;
}

shown_controls load (const request_asker_t &asker, int32_t well)
{
  // Value-initialised, so every field starts at zero or empty before it is read.
  shown_controls shown {};
  rmt_event_get_well_statuses status;
  status.well_ids = {well};
  // Each request asks for one well, so the first entry of each answer is that well's.
  shown.status = ask (asker, status)->well_statues.at (0);
  rmt_event_get_producer_targets producer;
  producer.well_ids = {well};
  shown.producer_target = ask (asker, producer)->producer_targets.at (0);
  rmt_event_get_injector_targets injector;
  injector.well_ids = {well};
  shown.injector_target = ask (asker, injector)->injector_targets.at (0);
  rmt_event_get_injector_phases phase;
  phase.well_ids = {well};
  shown.phase = ask (asker, phase)->injector_phases.at (0);
  rmt_event_get_producer_enabled_limits producer_enabled;
  producer_enabled.well_ids = {well};
  producer_enabled.limits_to_ask = producer_rows;
  // The answer holds one bit per asked row, in the order of producer_rows.
  shown.producer_enabled = bits (ask (asker, producer_enabled)->limits_enabled);
  rmt_event_get_producer_limit_values producer_values;
  producer_values.well_ids = {well};
  producer_values.limits_to_ask = producer_rows;
  shown.producer_values = ask (asker, producer_values)->limit_values;
  rmt_event_get_injector_enabled_limits injector_enabled;
  injector_enabled.well_ids = {well};
  injector_enabled.limits_to_ask = injector_rows;
  shown.injector_enabled = bits (ask (asker, injector_enabled)->limits_enabled);
  rmt_event_get_injector_limit_values injector_values;
  injector_values.well_ids = {well};
  injector_values.limits_to_ask = injector_rows;
  shown.injector_values = ask (asker, injector_values)->limit_values;
  rmt_event_get_injector_set_thermal_parameters thermal_set;
  thermal_set.well_ids = {well};
  thermal_set.parameters = thermal_rows;
  shown.thermal_set = bits (ask (asker, thermal_set)->params_set);
  rmt_event_get_injector_thermal_parameter_values thermal_values;
  thermal_values.well_ids = {well};
  thermal_values.parameters = thermal_rows;
  shown.thermal_values = ask (asker, thermal_values)->values;
  rmt_event_get_well_efficiency_factors factor;
  factor.well_ids = {well};
  shown.efficiency_factor = ask (asker, factor)->wefac_values.at (0);
  return shown;
}

// The checked rows of a table: their kinds and values.
template <class K>
void checked (const std::vector<K> &rows, const std::vector<bool> &enabled, const std::vector<double> &values,
              std::vector<K> &kinds, std::vector<double> &chosen)
{
  // enabled and values must be at least as long as rows. For rows ORAT, WRAT, BHP with enabled
  // true, false, true, kinds gets ORAT and BHP and chosen their two values.
  for (std::size_t i = 0; i < rows.size (); i++)
    if (enabled[i])
      {
        kinds.push_back (rows[i]);
        chosen.push_back (values[i]);
      }
}

// An Ok without edits: every shown value sent back as it was loaded; a
// target the dialog has no item for is not sent, and only the limit kinds
// it has rows for are disabled before the checked ones are enabled again.
void write_back (const request_asker_t &asker, int32_t well, const shown_controls &shown)
{
  rmt_event_set_new_well_statuses status;
  status.well_ids = {well};
  status.new_well_statuses = {shown.status};
  send (asker, status);
  // The producer and injector blocks depend on the status, so a well of any other status gets only
  // its status and efficiency factor written.
  if (shown.status == ORVN_WELL_STATUS__PRODUCER)
    {
      // A target outside the rows, such as RESV, is not sent, so the well keeps it; the test
      // checks this for well 0.
      if (std::find (producer_rows.begin (), producer_rows.end (), shown.producer_target) != producer_rows.end ())
        set_producer_target (asker, well, shown.producer_target);
      // Only the row kinds are disabled, so kinds without rows such as DRAW stay enabled; the
      // enable request then restores the checked rows with their loaded values.
      rmt_event_disable_producer_limits off;
      off.well_ids = {well};
      off.limits = producer_rows;
      send (asker, off);
      rmt_event_enable_producer_limits on;
      on.well_ids = {well};
      checked (producer_rows, shown.producer_enabled, shown.producer_values, on.limits, on.limit_values);
      send (asker, on);
    }
  if (shown.status == ORVN_WELL_STATUS__INJECTOR)
    {
      rmt_event_set_injector_phases phase;
      phase.well_ids = {well};
      phase.phases = {shown.phase};
      send (asker, phase);
      if (std::find (injector_rows.begin (), injector_rows.end (), shown.injector_target) != injector_rows.end ())
        set_injector_target (asker, well, shown.injector_target);
      rmt_event_disable_injector_limits off;
      off.well_ids = {well};
      off.limits = injector_rows;
      send (asker, off);
      rmt_event_enable_injector_limits on;
      on.well_ids = {well};
      checked (injector_rows, shown.injector_enabled, shown.injector_values, on.limits, on.limit_values);
      send (asker, on);
      rmt_event_set_injector_thermal_parameters thermal;
      thermal.well_ids = {well};
      // Only thermal parameters that were set are sent back, with their loaded values.
      checked (thermal_rows, shown.thermal_set, shown.thermal_values, thermal.parameters, thermal.values);
      send (asker, thermal);
    }
  rmt_event_set_well_efficiency_factors factor;
  factor.well_ids = {well};
  factor.wefac_values = {shown.efficiency_factor};
  send (asker, factor);
  // Sent after every setter, once all controls of the well are written.
  rmt_event_check_new_controls check;
  send (asker, check);
}

// On the model of RESV targets, a DRAW limit and BHP limits in Pa: every
// control of every well reads back as it was, and the next step computes
// exactly what it computes without the round trip.
TEST (well_control_round_trip, an_ok_without_edits_changes_nothing)
{
  // Per the test's comment, this model has RESV targets, a DRAW limit and BHP limits in Pa.
  const model_t &model = example_models::well_controls_si;
  tank_simulation_t untouched (load_example (model.file));
  tank_simulation_t edited (load_example (model.file));
  request_asker_t asker = asker_of (edited);
  // Both simulations take one step before the round trip and one after it, so they stay in
  // lockstep.
  untouched.advance_one_step ();
  edited.advance_one_step ();
  for (int32_t well = 0; well < int32_t (model.wells.size ()); well++)
    {
      SCOPED_TRACE (model.wells[std::size_t (well)].name);
      shown_controls shown = load (asker, well);
      write_back (asker, well, shown);
      // Reread after the write, to compare every shown control with what was loaded.
      shown_controls again = load (asker, well);
      EXPECT_EQ (again.status, shown.status);
      EXPECT_EQ (again.producer_target, shown.producer_target);
      EXPECT_EQ (again.injector_target, shown.injector_target);
      EXPECT_EQ (again.phase, shown.phase);
      EXPECT_EQ (again.producer_enabled, shown.producer_enabled);
      EXPECT_EQ (again.injector_enabled, shown.injector_enabled);
      EXPECT_EQ (again.thermal_set, shown.thermal_set);
      EXPECT_EQ (again.producer_values, shown.producer_values);
      EXPECT_EQ (again.injector_values, shown.injector_values);
      EXPECT_EQ (again.thermal_values, shown.thermal_values);
      EXPECT_EQ (again.efficiency_factor, shown.efficiency_factor);
    }
  // Kinds the dialog has no rows for are still there.
  EXPECT_TRUE (edited.well (0).controls.producer_limits.enabled[ORVN_API_PRODUCER_LIMIT__DRAW]);
  EXPECT_TRUE (edited.well (0).controls.producer_limits.enabled[ORVN_API_PRODUCER_LIMIT__RESV]);
  EXPECT_EQ (edited.well (0).controls.producer_target, ORVN_API_PRODUCER_LIMIT__RESV);
  // Well 1 keeps its injector RESV limit, which has no row either.
  EXPECT_TRUE (edited.well (1).controls.injector_limits.enabled[ORVN_API_INJECTOR_LIMIT__RESV]);

  untouched.advance_one_step ();
  edited.advance_one_step ();
  // The stepped results must match the untouched simulation exactly, not just within a tolerance.
  parameter_table expected = read_parameters (asker_of (untouched), model);
  EXPECT_EQ (read_parameters (asker, model), expected);
}

}
