// A change of well controls that the job's check refuses, through Orvapi.h
// alone, on stand-in jobs of the examples: the job keeps the controls in
// force (they read back as before and the next step runs on them), says
// so, and a later sound change of another well is accepted. The controls in
// force are those a step last ran with, unchecked changes included, or
// those of a later passed check.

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
using example_models::black_oil;
using example_models::compositional;
using example_models::model_t;
using requester_table::guarded;

constexpr int prod = 0, ginj = 1;

// A dispatcher of its own, connected; open () starts a job of an example
// and waits until it is paused. The job is stopped and everything freed at
// the end.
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
  }
  void open (const model_t &model)
  {
    Orvapi_start_params_t params (example (model.file.c_str ()).c_str ());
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

  // A producer's target, and its enabled flags and values of the kinds.
  struct producer_controls
  {
    std::vector<Orvapi_producer_limit_t> target;
    std::vector<bool> enabled;
    std::vector<double> values;
  };
  producer_controls read_producer (int well, const std::vector<Orvapi_producer_limit_t> &kinds)
  {
    const int n = int (kinds.size ());
    guarded<bool> enabled (kinds.size ());
    guarded<double> values (kinds.size ());
    EXPECT_TRUE (wells->get_producer_enabled_limits (&well, 1, kinds.data (), n, enabled.data ()).ok ());
    EXPECT_TRUE (wells->get_producer_limit_values (&well, 1, kinds.data (), n, values.data ()).ok ());
    EXPECT_TRUE (enabled.guards_intact () && values.guards_intact ());
    return {requester_controls::one_value (&Orvapi_well_data_requester_t::get_producer_targets, wells, well),
            enabled.values (), values.values ()};
  }

  dispatcher_host_process host {dispatcher_host_process::kind_t::tcp};
  Orvapi_manager_t *manager = nullptr;
  Orvapi_job_t *job = nullptr;
  Orvapi_well_data_requester_t *wells = nullptr;
};

TEST_F (refused_controls, leave_the_job_as_it_was_and_later_changes_go_through)
{
  ASSERT_NO_FATAL_FAILURE (open (compositional));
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

  const producer_controls after_refusal =
    read_producer (prod, {ORVN_API_PRODUCER_LIMIT__GRAT, ORVN_API_PRODUCER_LIMIT__BHP, ORVN_API_PRODUCER_LIMIT__ORAT});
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

// Black oil: P1's ORAT limit down to 500 and P2's efficiency factor to 0.5
// without a check, one step runs them; every limit of P1 off leaves its ORAT
// target without one, and the check's refusal keeps what the step ran, not
// the model file's ORAT 900 and 0.9.
TEST_F (refused_controls, keep_the_unchecked_changes_a_step_ran)
{
  ASSERT_NO_FATAL_FAILURE (open (black_oil));
  const int p1 = 0, p2 = 1;
  const Orvapi_producer_limit_t orat = ORVN_API_PRODUCER_LIMIT__ORAT;
  const double lower = 500, half = 0.5;
  ASSERT_TRUE (wells->enable_producer_limits (&p1, 1, &orat, 1, &lower).ok ());
  ASSERT_TRUE (wells->set_well_efficiency_factors (&p2, 1, &half).ok ());
  ASSERT_NO_FATAL_FAILURE (requester_controls::step (job));
  const parameter_table ran = requester_controls::read_parameters (wells, black_oil);
  ASSERT_NEAR (ran[p1][ORVN_API_WELL_PARAMETER__OIL_RATE], lower, 1e-9 * lower);

  ASSERT_TRUE (wells->disable_all_limits (&p1, 1).ok ());
  Orvapi_error_t refused = wells->check_new_controls ();
  EXPECT_EQ (refused.id (), 99);
  EXPECT_STREQ (refused.description (), "well 'P1': target ORAT has no enabled limit; the controls are as before");

  const producer_controls after_refusal = read_producer (p1, {orat, ORVN_API_PRODUCER_LIMIT__BHP});
  EXPECT_EQ (after_refusal.target, std::vector<Orvapi_producer_limit_t> {orat});
  EXPECT_EQ (after_refusal.enabled, (std::vector<bool> {true, true}));
  EXPECT_EQ (after_refusal.values, (std::vector<double> {lower, 60}));
  EXPECT_EQ (requester_controls::one_value (&Orvapi_well_data_requester_t::get_well_efficiency_factors, wells, p2),
             std::vector<double> {half});

  // The next step runs on them too.
  ASSERT_NO_FATAL_FAILURE (requester_controls::step (job));
  const parameter_table next = requester_controls::read_parameters (wells, black_oil);
  EXPECT_NEAR (next[p1][ORVN_API_WELL_PARAMETER__OIL_RATE], lower, 1e-9 * lower);
  EXPECT_EQ (next[p2][ORVN_API_WELL_PARAMETER__EFAC], half);
  check_material_balance (black_oil, next);
}

}
