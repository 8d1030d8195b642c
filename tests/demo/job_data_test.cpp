// The open job's data over a hand-made job and wells: what the first pause
// and every pause read, in which order, where a failure stops them, and a
// job whose well table answers another count than its well list.
#include <gtest/gtest.h>

#include "core/checked_count.h"
#include "core/job_data.h"
#include "core/well_table_model.h"
#include "fake_job.h"
#include "fake_well_data.h"

namespace
{
using strings = std::vector<std::string>;

// Each constant is the entry the fake job logs for a get_time_moment request of that type, so the
// expected call lists are written in the same form the fakes record.
const std::string start_date = "get_time_moment " + std::to_string (ORVN_API_TIME_MOMENT_REQUEST_TYPE__START_DATE);
const std::string end_date = "get_time_moment " + std::to_string (ORVN_API_TIME_MOMENT_REQUEST_TYPE__END_DATE);
const std::string current_date =
  "get_time_moment " + std::to_string (ORVN_API_TIME_MOMENT_REQUEST_TYPE__CURRENT_SIM_DATE);
const std::string next_report_date =
  "get_time_moment " + std::to_string (ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE);

// Four different dates and a step count of 12 make every value traceable to the request that
// fetched it; the current and next report dates are expected only after load_pause_dates.
fake_job_t paused_job ()
{
  fake_job_t job;
  job.steps = 12;
  job.moments[ORVN_API_TIME_MOMENT_REQUEST_TYPE__START_DATE] = Orvapi_time_moment_t (2024, JAN, 1);
  job.moments[ORVN_API_TIME_MOMENT_REQUEST_TYPE__END_DATE] = Orvapi_time_moment_t (2025, JAN, 1);
  job.moments[ORVN_API_TIME_MOMENT_REQUEST_TYPE__CURRENT_SIM_DATE] = Orvapi_time_moment_t (2024, FEB, 1);
  job.moments[ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE] = Orvapi_time_moment_t (2024, MAR, 1);
  return job;
}

// Each well has its own status and phase, so a state taken from the wrong index shows up; the
// producer's phase is ORVN_API_PHASE__INVALID.
fake_well_data_t three_wells ()
{
  fake_well_data_t wells;
  wells.names = {"P1", "I1", "P3"};
  wells.statuses = {ORVN_WELL_STATUS__PRODUCER, ORVN_WELL_STATUS__INJECTOR, ORVN_WELL_STATUS__SHUT};
  wells.phases = {ORVN_API_PHASE__INVALID, ORVN_API_PHASE__WATER, ORVN_API_PHASE__GAS};
  wells.pvt_regions = {1, 1, 1};
  wells.eos_regions = {1, 1, 1};
  return wells;
}

// Turns the Orvapi_string names into std::string so the list compares with EXPECT_EQ against a
// strings literal.
std::vector<std::string> names_of (const job_data_t &data)
{
  std::vector<std::string> names;
  for (const Orvapi_string &name : data.well_names)
    names.emplace_back (name.c_str ());
  return names;
}
} // namespace

TEST (job_data, first_pause_reads_steps_dates_and_wells_in_order)
{
  job_data_t data;
  EXPECT_FALSE (data.start_date.is_valid ().ok ()) << "a placeholder until fetched";
  EXPECT_FALSE (data.next_report_date.is_valid ().ok ());
  fake_job_t job = paused_job ();
  fake_well_data_t wells = three_wells ();
  ASSERT_TRUE (data.load_set_up (&job, &wells).ok ());
  // Set up reads the step count, then the start date, then the end date, and asks the job nothing
  // more.
  EXPECT_EQ (job.calls, (strings {"total_steps", start_date, end_date}));
  EXPECT_EQ (wells.calls, (strings {"get_well_count", "get_well_names"}));
  EXPECT_EQ (data.total_steps, 12);
  EXPECT_EQ (data.start_date, Orvapi_time_moment_t (2024, JAN, 1));
  EXPECT_EQ (data.end_date, Orvapi_time_moment_t (2025, JAN, 1));
  EXPECT_FALSE (data.current_date.is_valid ().ok ()) << "read at the pauses only";
  EXPECT_EQ (data.well_count, 3);
  EXPECT_EQ (names_of (data), (strings {"P1", "I1", "P3"}));
  // Set up leaves every well's status and injector phase INVALID; only take_well_states fills
  // them.
  for (int well = 0; well < 3; ++well)
    {
      EXPECT_EQ (data.well_status (well), ORVN_WELL_STATUS__INVALID);
      EXPECT_EQ (data.well_injector_phase (well), ORVN_API_PHASE__INVALID);
    }

  // Cleared so that only the calls made by load_pause_dates are compared.
  job.calls.clear ();
  ASSERT_TRUE (data.load_pause_dates (&job).ok ());
  EXPECT_EQ (job.calls, (strings {current_date, next_report_date}));
  EXPECT_EQ (data.current_date, Orvapi_time_moment_t (2024, FEB, 1));
  EXPECT_EQ (data.next_report_date, Orvapi_time_moment_t (2024, MAR, 1));
}

TEST (job_data, a_failure_stops_the_reading_and_keeps_what_came_before)
{
  // One row per failing call, with the calls each fake should have logged up to and including that
  // one, and the step count left behind.
  struct case_t
  {
    const char *failing;
    strings job_calls;
    strings well_calls;
    int total_steps;
  } cases[] = {
    {"total_steps", {"total_steps"}, {}, 0},
    {"get_time_moment 0", {"total_steps", start_date}, {}, 12},
    {"get_time_moment 1", {"total_steps", start_date, end_date}, {}, 12},
    {"get_well_count", {"total_steps", start_date, end_date}, {"get_well_count"}, 12},
    {"get_well_names", {"total_steps", start_date, end_date}, {"get_well_count", "get_well_names"}, 12},
  };
  // Keeps the literal strings in the rows above in step with the constants.
  ASSERT_EQ (start_date, "get_time_moment 0");
  ASSERT_EQ (end_date, "get_time_moment 1");
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.failing);
      fake_job_t job = paused_job ();
      fake_well_data_t wells = three_wells ();
      // Both fakes are told to fail the same call name, so whichever fake makes that call fails
      // it.
      job.failing = wells.failing = {c.failing};
      // With both failure codes equal, every row expects error 5 whichever fake failed.
      wells.failure_code = 5; // as the job's
      job_data_t data;
      const Orvapi_error_t error = data.load_set_up (&job, &wells);
      EXPECT_EQ (error.id (), 5);
      EXPECT_EQ (job.calls, c.job_calls);
      EXPECT_EQ (wells.calls, c.well_calls);
      // A value read before the failure is kept: 0 when total_steps itself fails, 12 in every
      // later row.
      EXPECT_EQ (data.total_steps, c.total_steps);
      // The count is kept only together with the names: even when get_well_count succeeded and
      // get_well_names failed, well_count stays 0.
      EXPECT_EQ (data.well_count, 0);
      EXPECT_TRUE (data.well_names.empty ());
    }

  fake_job_t job = paused_job ();
  job.failing = {current_date};
  job_data_t data;
  // A failing current-date read stops load_pause_dates before the next report date is asked, so
  // that date stays invalid.
  EXPECT_EQ (data.load_pause_dates (&job).id (), 5);
  EXPECT_EQ (job.calls, (strings {current_date}));
  EXPECT_FALSE (data.next_report_date.is_valid ().ok ());
}

TEST (job_data, a_hostile_well_count_is_refused_before_the_names_are_asked)
{
  // One value below zero and one above max_well_count, each of which must be refused.
  for (const int count : {-1, max_well_count + 1})
    {
      SCOPED_TRACE (count);
      fake_job_t job = paused_job ();
      fake_well_data_t wells = three_wells ();
      // Only the answered count changes; the fake still holds three names.
      wells.answered_count = count;
      job_data_t data;
      const Orvapi_error_t error = data.load_set_up (&job, &wells);
      EXPECT_EQ (error.id (), demo_error_code);
      EXPECT_NE (std::string (error.description ()).find ("wells"), std::string::npos) << error.description ();
      // The bad count is refused before get_well_names, so the names are never requested.
      EXPECT_EQ (wells.calls, (strings {"get_well_count"}));
      EXPECT_EQ (data.well_count, 0);
    }
}

// The well table asks the count again; a job that answers it fewer wells
// than the window's list leaves the rest of the list without a status.
TEST (job_data, well_states_come_from_the_table_and_stay_bounded)
{
  fake_job_t job = paused_job ();
  fake_well_data_t wells = three_wells ();
  job_data_t data;
  ASSERT_TRUE (data.load_set_up (&job, &wells).ok ());
  well_table_model table (&wells, ORVN_API_MATH_MODEL_TYPE__BLACK_OIL, 0, nullptr);
  ASSERT_TRUE (table.load ().ok ());
  // Status and injector phase are copied from the table's rows by well index.
  data.take_well_states (table);
  EXPECT_EQ (data.well_status (1), ORVN_WELL_STATUS__INJECTOR);
  EXPECT_EQ (data.well_injector_phase (1), ORVN_API_PHASE__WATER);
  EXPECT_EQ (data.well_status (2), ORVN_WELL_STATUS__SHUT);
  EXPECT_EQ (data.well_injector_phase (2), ORVN_API_PHASE__GAS);
  // -1 and 3 lie just outside the three wells and read as INVALID instead of reaching past the
  // list.
  for (const int outside : {-1, 3})
    {
      EXPECT_EQ (data.well_status (outside), ORVN_WELL_STATUS__INVALID);
      EXPECT_EQ (data.well_injector_phase (outside), ORVN_API_PHASE__INVALID);
    }

  // Dropping the last name leaves this fake with two names, so the table built over it is smaller
  // than the well list.
  fake_well_data_t fewer = three_wells ();
  fewer.names.pop_back ();
  well_table_model smaller (&fewer, ORVN_API_MATH_MODEL_TYPE__BLACK_OIL, 0, nullptr);
  ASSERT_TRUE (smaller.load ().ok ());
  // Taking states from the two-row table keeps well_count at 3 and resets well 2, which was SHUT
  // before, to INVALID instead of keeping the stale state.
  data.take_well_states (smaller);
  EXPECT_EQ (data.well_count, 3);
  EXPECT_EQ (data.well_status (1), ORVN_WELL_STATUS__INJECTOR);
  EXPECT_EQ (data.well_status (2), ORVN_WELL_STATUS__INVALID);
  EXPECT_EQ (data.well_injector_phase (2), ORVN_API_PHASE__INVALID);
}
