#include <gtest/gtest.h>

#include "control_cases.h"
#include "stand_in_process_support.h"

using namespace stand_in_test;
using namespace control_cases;

namespace
{

// A stand-in job as a real process on an example model, paused at its
// start, and a client that reaches it through a dispatcher.
class job_on_the_wire
{
public:
  job_on_the_wire (running_dispatcher &dispatcher_, const std::string &model, int32_t queue_id_)
    : dispatcher (dispatcher_), queue_id (queue_id_),
      job (dispatcher.folder, STAND_IN_CONSOLE_PATH, job_arguments (dispatcher, queue_id, example (model)))
  {
  }

  // False (with a failure) when the job did not come up paused.
  bool start ()
  {
    bool registered = eventually ([&] {
      std::vector<rmt_actor_id_t> ids = dispatcher.engine->registered_ids ();
      return std::find (ids.begin (), ids.end (), queue_id) != ids.end ();
    });
    EXPECT_TRUE (registered) << job.output () << job.errors ();
    if (!registered)
      return false;
    client = std::make_unique<test_client> (dispatcher.connect ());
    bool paused = client->reaches_state (queue_id, ORVN_STATE_PAUSED);
    EXPECT_TRUE (paused) << job.output () << job.errors ();
    return paused;
  }

  request_asker_t asker ()
  {
    return [this] (rmt_event_t &request, int &error) { return client->ask_event (request, queue_id, &error); };
  }

  // Runs to the next report date and waits until the job is paused there.
  void step ()
  {
    int32_t before = client->current_step (queue_id);
    rmt_event_get_time_moment next;
    next.request_type = ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE;
    auto date = client->ask (next, queue_id);
    ASSERT_NE (date, nullptr);
    rmt_event_run_to_date run;
    run.date = date->tm;
    ASSERT_NE (client->ask (run, queue_id), nullptr);
    EXPECT_TRUE (eventually ([&] {
      return client->state_of (queue_id) == ORVN_STATE_PAUSED && client->current_step (queue_id) == before + 1;
    }));
  }

  void stop ()
  {
    rmt_event_stop stop;
    EXPECT_NE (client->ask (stop, queue_id), nullptr);
    EXPECT_EQ (job.wait_exit (), 0);
  }

  running_dispatcher &dispatcher;
  int32_t queue_id;
  stand_in_process job;
  std::unique_ptr<test_client> client;
};

struct wire_case
{
  loop_kind_t loop;
  const model_t *model;
};

class every_request_on_the_wire : public testing::TestWithParam<wire_case>
{
};

// Every answer travels: enumeration lists, bit sets, strings, flag classes
// and error answers read back as the model file says.
TEST_P (every_request_on_the_wire, is_answered_as_the_model_file_says)
{
  running_dispatcher dispatcher {GetParam ().loop};
  job_on_the_wire job (dispatcher, GetParam ().model->file, 3);
  ASSERT_TRUE (job.start ());
  check_every_read (job.asker (), *GetParam ().model);
  job.stop ();
}

std::vector<wire_case> wire_cases ()
{
  std::vector<wire_case> cases;
  for (const model_t *model : example_models::all)
    cases.push_back ({loop_kind_t::tcp, model});
  cases.push_back ({loop_kind_t::local_socket, &example_models::compositional});
  return cases;
}

INSTANTIATE_TEST_SUITE_P (stand_in, every_request_on_the_wire, testing::ValuesIn (wire_cases ()),
                          [] (const auto &info) {
                            std::string name = info.param.model->file;
                            return std::string (info.param.loop == loop_kind_t::tcp ? "tcp_" : "local_socket_")
                                   + name.substr (0, name.find ('.'));
                          });

class set_step_get_on_the_wire : public testing::TestWithParam<control_case>
{
};

TEST_P (set_step_get_on_the_wire, changes_what_the_next_step_computes)
{
  running_dispatcher dispatcher {loop_kind_t::tcp};
  job_on_the_wire job (dispatcher, GetParam ().model->file, 8);
  ASSERT_TRUE (job.start ());
  run_case (GetParam (), job.asker (), [&] { job.step (); });
  job.stop ();
}

INSTANTIATE_TEST_SUITE_P (stand_in, set_step_get_on_the_wire, testing::ValuesIn (cases ()),
                          [] (const auto &info) { return std::string (info.param.name); });

}

namespace
{

// The answer a benchmark of large answers asks: every parameter of 2000
// wells, after a step.
TEST (many_wells_on_the_wire, every_parameter_of_every_well_travels)
{
  running_dispatcher dispatcher {loop_kind_t::tcp};
  job_on_the_wire job (dispatcher, "many_wells.data", 11);
  ASSERT_TRUE (job.start ());
  job.step ();
  rmt_event_get_well_params params;
  for (int32_t well = 0; well < 2000; well++)
    params.well_ids.push_back (well);
  for (int kind = 0; kind < ORVN_API_WELL_PARAMETER__INVALID; kind++)
    params.params_to_ask.push_back (orvn_api_well_parameter_t (kind));
  auto answer = ask (job.asker (), params);
  ASSERT_NE (answer, nullptr);
  ASSERT_EQ (answer->param_values.size (), 2000u * ORVN_API_WELL_PARAMETER__INVALID);
  for (int32_t well = 0; well < 2000; well++)
    {
      const double *values = answer->param_values.data () + std::size_t (well) * ORVN_API_WELL_PARAMETER__INVALID;
      bool injector = (well + 1) % 4 == 0;
      EXPECT_GT (values[injector ? ORVN_API_WELL_PARAMETER__WATER_INJ : ORVN_API_WELL_PARAMETER__OIL_RATE], 0) << well;
      for (int kind = 0; kind < ORVN_API_WELL_PARAMETER__INVALID; kind++)
        ASSERT_TRUE (std::isfinite (values[kind])) << well << " " << kind;
    }

  // A short answer after the long one, then the long one again: each reads
  // as itself (the paused job's values do not change).
  rmt_event_get_well_params one;
  one.well_ids = {1999};
  one.params_to_ask = {ORVN_API_WELL_PARAMETER__BHP};
  auto short_answer = ask (job.asker (), one);
  ASSERT_NE (short_answer, nullptr);
  EXPECT_EQ (short_answer->param_values,
             std::vector<double> {answer->param_values[1999u * ORVN_API_WELL_PARAMETER__INVALID
                                                       + ORVN_API_WELL_PARAMETER__BHP]});
  auto again = ask (job.asker (), params);
  ASSERT_NE (again, nullptr);
  EXPECT_EQ (again->param_values, answer->param_values);
  job.stop ();
}

}
