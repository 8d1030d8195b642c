// A change of well controls that the job's check refuses, through Orvapi.h
// alone, on stand-in jobs of the examples: the job keeps the controls in
// force (they read back as before and the next step runs on them), says
// so, and a later sound change of another well is accepted. The controls in
// force are those a step last ran with, unchecked changes included, or
// those of a later passed check. A number that is not finite (NaN, either
// infinity) in any change or question that takes one is sent as it is, and
// the job refuses it with 102 and a text naming it, and then answers and
// runs on.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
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

// well_controls_si: PROD1 0, WINJ 1, GINJ 2, PROD2 3.
struct number_operation
{
  const char *name;
  std::function<Orvapi_error_t (Orvapi_well_data_requester_t *, double)> call;
  const char *words;
};

const number_operation number_operations[] = {
  {"producer_limit_value",
   [] (Orvapi_well_data_requester_t *wells, double value) {
     const int well = 0;
     const Orvapi_producer_limit_t kind = ORVN_API_PRODUCER_LIMIT__ORAT;
     return wells->enable_producer_limits (&well, 1, &kind, 1, &value);
   },
   "producer limit value"},
  {"injector_limit_value",
   [] (Orvapi_well_data_requester_t *wells, double value) {
     const int well = 1;
     const Orvapi_injector_limit_t kind = ORVN_API_INJECTOR_LIMIT__BHP;
     return wells->enable_injector_limits (&well, 1, &kind, 1, &value);
   },
   "injector limit value"},
  {"efficiency_factor",
   [] (Orvapi_well_data_requester_t *wells, double value) {
     const int well = 0;
     return wells->set_well_efficiency_factors (&well, 1, &value);
   },
   "efficiency factor"},
  {"temperature",
   [] (Orvapi_well_data_requester_t *wells, double value) {
     const int well = 1;
     const Orvapi_thermal_injection_parameter_t kind = ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE;
     return wells->set_injector_thermal_parameters (&well, 1, &kind, 1, &value);
   },
   "thermal parameter value"},
  {"injected_gas_fraction",
   [] (Orvapi_well_data_requester_t *wells, double value) {
     const int well = 2;
     const double fractions[] = {value, 0.3, 0.5};
     return wells->set_injected_gas_composition (&well, 1, fractions);
   },
   "injected gas mole fraction"},
  {"ipr_rate",
   [] (Orvapi_well_data_requester_t *wells, double value) {
     int points = 0;
     EXPECT_TRUE (wells->get_number_of_ipr_points (&points).ok ());
     const int well = 0;
     const Orvapi_phase_t phase = ORVN_API_PHASE__OIL;
     std::vector<double> rates (static_cast<size_t> (points), 100.0);
     std::vector<double> bhps (static_cast<size_t> (points));
     rates.back () = value;
     return wells->get_specific_rate_bhp_ipr (&well, 1, &phase, rates.data (), bhps.data ());
   },
   "IPR rate"},
};

struct non_finite_value
{
  double value;
  const char *word;
};

const non_finite_value non_finite_values[] = {
  {std::numeric_limits<double>::quiet_NaN (), "nan"},
  {std::numeric_limits<double>::infinity (), "inf"},
  {-std::numeric_limits<double>::infinity (), "-inf"},
};

class non_finite_controls : public refused_controls, public ::testing::WithParamInterface<number_operation>
{
};

TEST_P (non_finite_controls, are_refused_and_the_job_runs_on)
{
  ASSERT_NO_FATAL_FAILURE (open (example_models::well_controls_si));
  for (const non_finite_value &sent : non_finite_values)
    {
      SCOPED_TRACE (sent.word);
      Orvapi_error_t refused = GetParam ().call (wells, sent.value);
      EXPECT_EQ (refused.id (), 102);
      EXPECT_EQ (std::string (refused.description ()),
                 std::string (GetParam ().words) + " " + sent.word + " is not a number");
      Orvapi_job_state_t state = ORVN_STATE_INVALID;
      Orvapi_error_t asked = job->state (&state);
      ASSERT_TRUE (asked.ok ()) << asked.description ();
      EXPECT_EQ (state, ORVN_STATE_PAUSED);
      ASSERT_NO_FATAL_FAILURE (requester_controls::step (job));
    }
  Orvapi_error_t sound = GetParam ().call (wells, 0.2);
  EXPECT_TRUE (sound.ok ()) << sound.description ();
}

INSTANTIATE_TEST_SUITE_P (well_controls_si, non_finite_controls, ::testing::ValuesIn (number_operations),
                          [] (const auto &info) { return std::string (info.param.name); });

}
