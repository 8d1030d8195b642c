#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "control_cases.h"
#include "size_bound_cases.h"
#include "stand_in_process_support.h"

using namespace stand_in_test;
using namespace control_cases;

namespace
{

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

// Numbers that are not finite, as a careless or hostile client sends them
// (the signalling NaN raises even an equality test's floating-point
// exception).
struct non_finite_value
{
  const char *name;
  double value;
  const char *word;
};

double signalling_nan ()
{
  const std::uint64_t bits = 0x7FF0000000000001u;
  double value;
  std::memcpy (&value, &bits, sizeof value);
  return value;
}

const non_finite_value non_finite_values[] = {
  {"quiet NaN", std::numeric_limits<double>::quiet_NaN (), "nan"},
  {"signalling NaN", signalling_nan (), "nan"},
  {"infinity", std::numeric_limits<double>::infinity (), "inf"},
  {"minus infinity", -std::numeric_limits<double>::infinity (), "-inf"},
};

// A request of well_controls_si (PROD1 0, WINJ 1, GINJ 2, PROD2 3) that
// carries `value` in one of its numbers, and the words its refusal names
// that number by.
struct number_case
{
  const char *name;
  std::function<rmt_event_p (double value)> request;
  const char *words;
};

template <class Event>
rmt_event_p request_of (Event event)
{
  return std::make_unique<Event> (std::move (event));
}

const number_case number_cases[] = {
  {"producer_limit_value",
   [] (double value) {
     rmt_event_enable_producer_limits event;
     event.well_ids = {0};
     event.limits = {ORVN_API_PRODUCER_LIMIT__ORAT};
     event.limit_values = {value};
     return request_of (event);
   },
   "producer limit value"},
  {"last_of_two_wells_two_limits",
   [] (double value) {
     rmt_event_enable_producer_limits event;
     event.well_ids = {0, 3};
     event.limits = {ORVN_API_PRODUCER_LIMIT__ORAT, ORVN_API_PRODUCER_LIMIT__BHP};
     event.limit_values = {500, 1.1e7, 500, value};
     return request_of (event);
   },
   "producer limit value"},
  {"injector_limit_value",
   [] (double value) {
     rmt_event_enable_injector_limits event;
     event.well_ids = {1};
     event.limits = {ORVN_API_INJECTOR_LIMIT__RESV};
     event.limit_values = {value};
     return request_of (event);
   },
   "injector limit value"},
  {"efficiency_factor",
   [] (double value) {
     rmt_event_set_well_efficiency_factors event;
     event.well_ids = {0};
     event.wefac_values = {value};
     return request_of (event);
   },
   "efficiency factor"},
  {"thermal_value",
   [] (double value) {
     rmt_event_set_injector_thermal_parameters event;
     event.well_ids = {1};
     event.parameters = {ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE};
     event.values = {value};
     return request_of (event);
   },
   "thermal parameter value"},
  {"injected_gas_fraction",
   [] (double value) {
     rmt_event_set_injected_gas_composition event;
     event.well_ids = {2};
     event.component_mole_fractions = {0.2, value, 0.5};
     return request_of (event);
   },
   "injected gas mole fraction"},
  {"ipr_rate",
   [] (double value) {
     rmt_event_get_specific_rate_bhp_ipr event;
     event.well_ids = {0};
     event.phases = {ORVN_API_PHASE__OIL};
     event.rates = {100, value};
     return request_of (event);
   },
   "IPR rate"},
  // A question's answer slots travel with it too.
  {"answer_list_of_a_question",
   [] (double value) {
     rmt_event_get_well_params event;
     event.well_ids = {0};
     event.params_to_ask = {ORVN_API_WELL_PARAMETER__BHP};
     event.param_values = {value};
     return request_of (event);
   },
   "'param_values' value"},
  {"answer_value_of_a_question",
   [] (double value) {
     rmt_event_get_default_bhp_limits event;
     event.default_inj_bhp_limit = value;
     return request_of (event);
   },
   "'default_inj_bhp_limit' value"},
};

class non_finite_numbers_on_the_wire : public testing::TestWithParam<number_case>
{
};

// Sent raw, as a peer that skips every check would: each is refused with
// 102 and a text that names it, and the job goes on answering and running.
TEST_P (non_finite_numbers_on_the_wire, are_refused_and_the_job_runs_on)
{
  running_dispatcher dispatcher {loop_kind_t::tcp};
  job_on_the_wire job (dispatcher, "well_controls_si.data", 12);
  ASSERT_TRUE (job.start ());
  for (const non_finite_value &sent : non_finite_values)
    {
      SCOPED_TRACE (sent.name);
      rmt_event_p request = GetParam ().request (sent.value);
      rmt_error_t refused = job.client->refusal_of (*request, job.queue_id);
      EXPECT_EQ (refused.code, RMT_ERROR_WRONG_REQUEST_DATA);
      EXPECT_EQ (std::string (refused.description ()),
                 std::string (GetParam ().words) + " " + sent.word + " is not a number");
      EXPECT_EQ (job.client->state_of (job.queue_id), ORVN_STATE_PAUSED) << job.job.output () << job.job.errors ();
      ASSERT_NO_FATAL_FAILURE (job.step ());
    }
  // The same request with a finite number goes through.
  rmt_event_p sound = GetParam ().request (0.3);
  EXPECT_EQ (job.client->refusal_of (*sound, job.queue_id).code, 0);
  job.stop ();
  EXPECT_EQ (job.job.errors (), "");
}

INSTANTIATE_TEST_SUITE_P (stand_in, non_finite_numbers_on_the_wire, testing::ValuesIn (number_cases),
                          [] (const auto &info) { return std::string (info.param.name); });

// Finite rates whose BHP lies beyond every number the model uses (the
// quotient of the largest ones by the line's slope overflows) cannot be
// computed; a rate within reach still can, and the job runs on.
TEST (ipr_rates_on_the_wire, too_large_for_any_bhp_are_refused_and_the_job_runs_on)
{
  running_dispatcher dispatcher {loop_kind_t::tcp};
  job_on_the_wire job (dispatcher, "well_controls_si.data", 13);
  ASSERT_TRUE (job.start ());
  for (double rate : {std::numeric_limits<double>::max (), -1e300, 1e40})
    {
      SCOPED_TRACE (rate);
      rmt_event_get_specific_rate_bhp_ipr question;
      question.well_ids = {0};
      question.phases = {ORVN_API_PHASE__OIL};
      question.rates = {rate};
      rmt_error_t refused = job.client->refusal_of (question, job.queue_id);
      EXPECT_EQ (refused.code, RMT_ERROR_REQUESTED_DATA_CANNOT_BE_COMPUTED) << refused.description ();
      EXPECT_EQ (std::string (refused.description ()).rfind ("well 'PROD1' cannot flow oil at rate ", 0), 0u)
        << refused.description ();
      EXPECT_EQ (job.client->state_of (job.queue_id), ORVN_STATE_PAUSED) << job.job.output () << job.job.errors ();
    }
  rmt_event_get_specific_rate_bhp_ipr within;
  within.well_ids = {0};
  within.phases = {ORVN_API_PHASE__OIL};
  within.rates = {1e6};
  auto answer = job.client->ask (within, job.queue_id);
  ASSERT_NE (answer, nullptr);
  ASSERT_EQ (answer->bhps.size (), 1u);
  EXPECT_TRUE (std::isfinite (answer->bhps[0]));
  ASSERT_NO_FATAL_FAILURE (job.step ());
  job.stop ();
  EXPECT_EQ (job.job.errors (), "");
}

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

namespace
{

// The answers to several requests sent one right after the other, before
// any answer is read, in the order sent; notifications in between are
// skipped.
std::vector<rmt_event_p> answers_in_a_row (job_on_the_wire &job, const std::vector<rmt_event_t *> &requests)
{
  std::vector<int32_t> numbers;
  for (rmt_event_t *request : requests)
    numbers.push_back (job.client->actor->send (*request, job.queue_id));
  std::vector<rmt_event_p> answers;
  while (answers.size () < requests.size ())
    {
      rmt_event_p event = job.client->actor->receive_event ();
      if (!event)
        break;
      if (dynamic_cast<rmt_event_notification *> (event.get ()))
        continue;
      EXPECT_EQ (event->request_number, numbers[answers.size ()]);
      answers.push_back (std::move (event));
    }
  answers.resize (requests.size ());
  return answers;
}

rmt_error_t error_of_answer (const rmt_event_p &answer)
{
  if (!answer)
    return rmt_error_t (RMT_ERROR_CONNECTION_LOST);
  if (auto *error = dynamic_cast<rmt_event_error *> (answer.get ()))
    return error->error;
  return rmt_error_t ();
}

class request_size_on_the_wire : public testing::TestWithParam<size_bound_cases::size_case>
{
};

// Just under the bound the answer comes whole; just over it the job
// refuses with the count, and then answers its state and runs a step.
TEST_P (request_size_on_the_wire, is_answered_under_the_bound_and_refused_over_it)
{
  const size_bound_cases::size_case &c = GetParam ();
  running_dispatcher dispatcher {loop_kind_t::tcp};
  job_on_the_wire job (dispatcher, c.example, 14);
  ASSERT_TRUE (job.start ());
  if (c.ipr_points > 0)
    {
      rmt_event_set_number_of_ipr_points points;
      points.n_points = c.ipr_points;
      ASSERT_EQ (job.client->refusal_of (points, job.queue_id).code, 0);
    }
  rmt_event_p over = c.request (c.over);
  const rmt_error_t refused = job.client->refusal_of (*over, job.queue_id);
  EXPECT_EQ (refused.code, RMT_ERROR_INVALID_SIZE) << refused.description ();
  EXPECT_NE (std::string (refused.description ()).find (std::to_string (c.over_count)), std::string::npos)
    << refused.description ();
  EXPECT_EQ (job.client->state_of (job.queue_id), ORVN_STATE_PAUSED) << job.job.output () << job.job.errors ();
  ASSERT_NO_FATAL_FAILURE (job.step ());

  rmt_event_p under = c.request (c.under);
  rmt_event_p answer = job.client->ask_event (*under, job.queue_id);
  ASSERT_NE (answer, nullptr) << job.job.output () << job.job.errors ();
  EXPECT_EQ (c.answered (*answer), c.under_answered);
  EXPECT_EQ (job.client->state_of (job.queue_id), ORVN_STATE_PAUSED);
  job.stop ();
  EXPECT_EQ (job.job.errors (), "");
}

INSTANTIATE_TEST_SUITE_P (stand_in, request_size_on_the_wire, testing::ValuesIn (size_bound_cases::cases ()),
                          [] (const auto &info) { return size_bound_cases::case_name (info.param); });

// The processor time a process has used so far, in seconds (all its
// threads); -1 when /proc does not tell.
double processor_seconds (int32_t process)
{
  std::ifstream file ("/proc/" + std::to_string (process) + "/stat");
  std::string stat;
  std::getline (file, stat);
  // The fields after the program's name (which may hold spaces), from the
  // third on: user time is the 14th field, system time the 15th.
  const size_t name_end = stat.rfind (')');
  if (name_end == std::string::npos)
    return -1;
  std::istringstream fields (stat.substr (name_end + 1));
  std::string skipped;
  for (int field = 3; field < 14; ++field)
    fields >> skipped;
  long long user_ticks = -1;
  long long system_ticks = -1;
  fields >> user_ticks >> system_ticks;
  if (!fields)
    return -1;
  return double (user_ticks + system_ticks) / double (sysconf (_SC_CLK_TCK));
}

// A small request that would make the job change 10^10 limits is refused
// at once, without that work: the job spends less than a second of
// processor time on it and on the state question sent right behind it,
// whose answer comes next (10^10 changes take many seconds at any speed).
// Its processor time, not the time the answers take, tells: a loaded
// machine makes the job wait for the processor.
TEST (request_size_on_the_wire, a_change_of_every_kind_for_every_well_listed_is_refused_at_once)
{
  running_dispatcher dispatcher {loop_kind_t::tcp};
  job_on_the_wire job (dispatcher, "black_oil.data", 15);
  ASSERT_TRUE (job.start ());
  rmt_event_disable_producer_limits disable;
  disable.well_ids.assign (100000, 0);
  disable.limits.assign (100000, ORVN_API_PRODUCER_LIMIT__WRAT);
  rmt_event_state state;
  const int32_t process = get_process_id (&job.job.holder);
  const double used_before = processor_seconds (process);
  ASSERT_GE (used_before, 0);
  std::vector<rmt_event_p> answers = answers_in_a_row (job, {&disable, &state});
  const double used = processor_seconds (process) - used_before;
  EXPECT_EQ (error_of_answer (answers[0]).code, RMT_ERROR_INVALID_SIZE);
  EXPECT_NE (std::string (error_of_answer (answers[0]).description ()).find ("10000000000"), std::string::npos)
    << error_of_answer (answers[0]).description ();
  auto *paused = dynamic_cast<rmt_event_state *> (answers[1].get ());
  ASSERT_NE (paused, nullptr);
  EXPECT_EQ (paused->state, ORVN_STATE_PAUSED);
  EXPECT_LT (used, 1.0) << "seconds of processor time";
  job.stop ();
}

// A value of either sign below the smallest the job takes, but not 0
// (subnormal), in each value field that takes 0 or 1e-30 to 1e30 (an
// efficiency factor 1e-30 to 1): refused with 102 naming it, whether the
// job's receiver serves the request while the job waits or the job's own
// thread serves it right behind a run.
// The request of number_cases of that name.
std::function<rmt_event_p (double)> request_named (std::string_view name)
{
  for (const number_case &c : number_cases)
    if (name == c.name)
      return c.request;
  ADD_FAILURE () << "no number case " << name;
  return [] (double) { return rmt_event_p (); };
}

struct subnormal_case
{
  const char *name;
  const char *example;
  std::function<rmt_event_p (double value)> request;
  int32_t code;
};

const subnormal_case subnormal_cases[] = {
  {"producer_limit_value", "well_controls_si.data", request_named ("producer_limit_value"), RMT_ERROR_WRONG_REQUEST_DATA},
  {"injector_limit_value", "well_controls_si.data", request_named ("injector_limit_value"), RMT_ERROR_WRONG_REQUEST_DATA},
  {"efficiency_factor", "well_controls_si.data", request_named ("efficiency_factor"), RMT_ERROR_WRONG_REQUEST_DATA},
  {"thermal_value", "well_controls_si.data", request_named ("thermal_value"), RMT_ERROR_WRONG_REQUEST_DATA},
  {"injected_gas_fraction", "well_controls_si.data",
   [] (double value) {
     rmt_event_set_injected_gas_composition event;
     event.well_ids = {2};
     event.component_mole_fractions = {0.5, value, 0.5};
     return request_of (event);
   },
   RMT_ERROR_WRONG_REQUEST_DATA},
  // A rate other than 0 on a curve of rate 0 (HP1 produces no gas: the
  // model has none) cannot be computed, however small.
  {"ipr_rate_on_a_flat_curve", "thermal_compositional.data",
   [] (double value) {
     rmt_event_get_specific_rate_bhp_ipr event;
     event.well_ids = {0};
     event.phases = {ORVN_API_PHASE__GAS};
     event.rates = {value};
     return request_of (event);
   },
   RMT_ERROR_REQUESTED_DATA_CANNOT_BE_COMPUTED},
};

class subnormal_numbers_on_the_wire : public testing::TestWithParam<subnormal_case>
{
};

TEST_P (subnormal_numbers_on_the_wire, are_refused_alone_and_right_behind_a_run)
{
  running_dispatcher dispatcher {loop_kind_t::tcp};
  job_on_the_wire job (dispatcher, GetParam ().example, 16);
  ASSERT_TRUE (job.start ());
  for (double value : {1e-310, -1e-310, 4.9e-324, -4.9e-324})
    {
      SCOPED_TRACE (value);
      const std::string written = fmt::format ("{}", value);
      rmt_event_p alone = GetParam ().request (value);
      rmt_error_t refused = job.client->refusal_of (*alone, job.queue_id);
      EXPECT_EQ (refused.code, GetParam ().code) << refused.description ();
      EXPECT_NE (std::string (refused.description ()).find (written), std::string::npos) << refused.description ();

      rmt_event_get_time_moment next;
      next.request_type = ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE;
      auto date = job.client->ask (next, job.queue_id);
      ASSERT_NE (date, nullptr);
      rmt_event_run_to_date run;
      run.date = date->tm;
      rmt_event_p behind = GetParam ().request (value);
      std::vector<rmt_event_p> answers = answers_in_a_row (job, {&run, behind.get ()});
      EXPECT_EQ (error_of_answer (answers[0]).code, 0);
      refused = error_of_answer (answers[1]);
      EXPECT_EQ (refused.code, GetParam ().code) << refused.description ();
      EXPECT_NE (std::string (refused.description ()).find (written), std::string::npos) << refused.description ();
      EXPECT_TRUE (job.client->reaches_state (job.queue_id, ORVN_STATE_PAUSED));
    }
  job.stop ();
  EXPECT_EQ (job.job.errors (), "");
}

INSTANTIATE_TEST_SUITE_P (stand_in, subnormal_numbers_on_the_wire, testing::ValuesIn (subnormal_cases),
                          [] (const auto &info) { return std::string (info.param.name); });

}
