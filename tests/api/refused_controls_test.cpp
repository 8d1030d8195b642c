// A change of well controls that the job's check refuses, through Orvapi.h
// alone, on a stand-in job of the compositional example: the job keeps the
// controls it had (they read back as before and the next step runs on
// them), says so, and a later sound change of another well is accepted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvapi.h"
#include "support/dispatcher_host_process.h"
#include "support/example_models.h"
#include "support/requester_controls.h"
#include "support/requester_table.h"

namespace
{

using namespace client_test;
using example_models::compositional;
using requester_table::guarded;

constexpr int prod = 0, ginj = 1;

// A paused job of the compositional example on its own dispatcher; the job
// is stopped and everything freed at the end.
class refused_controls : public ::testing::Test
{
protected:
  void SetUp () override
  {
    Orvapi::init ();
    ASSERT_GT (host.port, 0);
    ASSERT_TRUE (Orvapi::orvn_create_manager (&manager).ok ());
    Orvapi_connection_options_t options;
    options.set_remote_ip ("127.0.0.1");
    options.set_port (host.port);
    Orvapi_error_t connected = manager->connect_to_dispatcher (options);
    ASSERT_TRUE (connected.ok ()) << connected.description ();
    Orvapi_start_params_t params (example (compositional.file.c_str ()).c_str ());
    int id = -1;
    Orvapi_error_t launched = manager->launch_job (params, &id);
    ASSERT_TRUE (launched.ok ()) << launched.description ();
    ASSERT_TRUE (manager->get_job_by_id (id, job).ok ());
    ASSERT_NE (job, nullptr);
    ASSERT_TRUE (job->wait_for_start ().ok ());
    ASSERT_TRUE (job->wait_for_state (ORVN_STATE_PAUSED).ok ());
    wells = job->get_well_data_requester ();
  }
  void TearDown () override
  {
    if (job)
      {
        (void) job->stop (); // a job that already ended answers 33
        Orvapi::orvn_free_job (job);
      }
    Orvapi::orvn_free_manager (manager);
  }

  // PROD's target, and its enabled flags and values of GRAT, BHP and ORAT.
  struct producer_controls
  {
    std::vector<Orvapi_producer_limit_t> target;
    std::vector<bool> enabled;
    std::vector<double> values;
  };
  producer_controls read_prod ()
  {
    const int well = prod;
    const Orvapi_producer_limit_t kinds[] = {ORVN_API_PRODUCER_LIMIT__GRAT, ORVN_API_PRODUCER_LIMIT__BHP,
                                             ORVN_API_PRODUCER_LIMIT__ORAT};
    guarded<bool> enabled (3);
    guarded<double> values (3);
    EXPECT_TRUE (wells->get_producer_enabled_limits (&well, 1, kinds, 3, enabled.data ()).ok ());
    EXPECT_TRUE (wells->get_producer_limit_values (&well, 1, kinds, 3, values.data ()).ok ());
    EXPECT_TRUE (enabled.guards_intact () && values.guards_intact ());
    return {requester_controls::one_value (&Orvapi_well_data_requester_t::get_producer_targets, wells, prod),
            enabled.values (), values.values ()};
  }

  dispatcher_host_process host {dispatcher_host_process::kind_t::tcp};
  Orvapi_manager_t *manager = nullptr;
  Orvapi_job_t *job = nullptr;
  Orvapi_well_data_requester_t *wells = nullptr;
};

TEST_F (refused_controls, leave_the_job_as_it_was_and_later_changes_go_through)
{
  const double grat = compositional.wells[prod].producer_limits.at (ORVN_API_PRODUCER_LIMIT__GRAT);
  const double bhp = compositional.wells[prod].producer_limits.at (ORVN_API_PRODUCER_LIMIT__BHP);
  ASSERT_NO_FATAL_FAILURE (requester_controls::step (job));
  const parameter_table before = requester_controls::read_parameters (wells, compositional);
  ASSERT_NEAR (before[prod][ORVN_API_WELL_PARAMETER__GAS_RATE], grat, 1e-9 * grat);

  // Every limit of PROD off, its BHP limit alone on: its GRAT target has no
  // limit left.
  const int well = prod;
  const Orvapi_producer_limit_t bhp_kind = ORVN_API_PRODUCER_LIMIT__BHP;
  ASSERT_TRUE (wells->disable_all_limits (&well, 1).ok ());
  ASSERT_TRUE (wells->enable_producer_limits (&well, 1, &bhp_kind, 1, &bhp).ok ());
  Orvapi_error_t refused = wells->check_new_controls ();
  EXPECT_EQ (refused.id (), 99);
  EXPECT_STREQ (refused.description (), "well 'PROD': target GRAT has no enabled limit; the controls are as before");

  const producer_controls after_refusal = read_prod ();
  EXPECT_EQ (after_refusal.target, std::vector<Orvapi_producer_limit_t> {ORVN_API_PRODUCER_LIMIT__GRAT});
  EXPECT_EQ (after_refusal.enabled, (std::vector<bool> {true, true, false}));
  EXPECT_EQ (after_refusal.values, (std::vector<double> {grat, bhp, 0}));

  // The next step runs on GRAT as before, not on the BHP limit.
  ASSERT_NO_FATAL_FAILURE (requester_controls::step (job));
  const parameter_table next = requester_controls::read_parameters (wells, compositional);
  EXPECT_NEAR (next[prod][ORVN_API_WELL_PARAMETER__GAS_RATE], grat, 1e-9 * grat);
  EXPECT_GT (next[prod][ORVN_API_WELL_PARAMETER__BHP], bhp);
  check_material_balance (compositional, next);

  // A sound change of the injector is accepted and acts.
  const int injector = ginj;
  const Orvapi_injector_limit_t rate = ORVN_API_INJECTOR_LIMIT__RATE;
  const double lower = 50000;
  ASSERT_TRUE (wells->enable_injector_limits (&injector, 1, &rate, 1, &lower).ok ());
  Orvapi_error_t accepted = wells->check_new_controls ();
  EXPECT_TRUE (accepted.ok ()) << accepted.description ();
  ASSERT_NO_FATAL_FAILURE (requester_controls::step (job));
  const parameter_table last = requester_controls::read_parameters (wells, compositional);
  EXPECT_NEAR (last[ginj][ORVN_API_WELL_PARAMETER__GAS_INJ], lower, 1e-9 * lower);
  EXPECT_NEAR (last[prod][ORVN_API_WELL_PARAMETER__GAS_RATE], grat, 1e-9 * grat);
}

}
