#pragma once

// The road of one job through Orvapi.h alone, on a manager that is already
// connected to the library's dispatcher with the stand-in as its simulator:
// launch the black-oil example, wait for its start, check it, follow its
// state, steps and dates, run it two steps ahead, stop it and free it. Used
// by the client tests over TCP and by the internal ones over the local
// socket. Only Orvapi.h, POSIX and gtest.

#include <string>

#include <gtest/gtest.h>

#include "Orvapi.h"
#include "support/client_test_support.h"

namespace client_test
{

inline void run_job_to_a_date (Orvapi_manager_t *manager)
{
  Orvapi_string version;
  EXPECT_TRUE (manager->get_dispatcher_version (&version).ok ());
  EXPECT_STRNE (version.c_str (), "");

  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int job_id = -1;
  Orvapi_string std_out ("unset");
  Orvapi_string std_err ("unset");
  Orvapi_error_t launched = manager->launch_job__get_std_out_err (params, &job_id, &std_out, &std_err);
  ASSERT_TRUE (launched.ok ()) << launched.description ();
  // The dispatcher's first job; its events go to actor -2.
  EXPECT_EQ (job_id, 0);
  EXPECT_NE (std::string (std_out.c_str ()).find (".log"), std::string::npos) << std_out.c_str ();
  EXPECT_NE (std::string (std_err.c_str ()).find (".err"), std::string::npos) << std_err.c_str ();

  Orvapi_job_t *job = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (job_id, job).ok ());
  ASSERT_TRUE (job->wait_for_start ().ok ());
  EXPECT_EQ (job->is_job_started (), 1);
  EXPECT_EQ (job->is_job_ended (), 0);
  Orvapi_error_t compatible = job->check_compatibility ();
  EXPECT_TRUE (compatible.ok ()) << compatible.description ();
  ASSERT_TRUE (job->wait_for_state (ORVN_STATE_PAUSED).ok ());

  // examples/black_oil.data: 16 steps from 2024-01-01, the first twelve of
  // 30.5 days each, the last four of 91.25.
  int total = 0;
  int current = -1;
  ASSERT_TRUE (job->total_steps (&total).ok ());
  ASSERT_TRUE (job->current_step (&current).ok ());
  EXPECT_EQ (total, 16);
  EXPECT_EQ (current, 0);
  const struct
  {
    Orvapi_time_moment_request_type_t which;
    const char *date;
  } dates[] = {
    {ORVN_API_TIME_MOMENT_REQUEST_TYPE__START_DATE, "2024-01-01 00:00:00"},
    {ORVN_API_TIME_MOMENT_REQUEST_TYPE__END_DATE, "2026-01-01 00:00:00"},
    {ORVN_API_TIME_MOMENT_REQUEST_TYPE__CURRENT_SIM_DATE, "2024-01-01 00:00:00"},
    {ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE, "2024-01-31 12:00:00"},
  };
  for (const auto &date : dates)
    {
      Orvapi_time_moment_t moment;
      ASSERT_TRUE (job->get_time_moment (date.which, &moment).ok ());
      EXPECT_EQ (text_of (moment), date.date) << date.which;
    }

  // Two steps ahead.
  Orvapi_time_moment_t target (2024, MAR, 2);
  Orvapi_error_t ran = job->run (target);
  ASSERT_TRUE (ran.ok ()) << ran.description ();
  ASSERT_TRUE (job->wait_for_state (ORVN_STATE_PAUSED).ok ());
  ASSERT_TRUE (job->current_step (&current).ok ());
  EXPECT_EQ (current, 2);
  Orvapi_time_moment_t now;
  ASSERT_TRUE (job->get_time_moment (ORVN_API_TIME_MOMENT_REQUEST_TYPE__CURRENT_SIM_DATE, &now).ok ());
  EXPECT_EQ (text_of (now), "2024-03-02 00:00:00");

  ASSERT_TRUE (job->stop ().ok ());
  EXPECT_TRUE (eventually ([&] { return job->is_job_ended () == 1; }));
  EXPECT_EQ (job->current_step (&current).id (), 33);
  Orvapi::orvn_free_job (job);
}

}
