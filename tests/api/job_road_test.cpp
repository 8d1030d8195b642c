// A client program's road through Orvapi.h alone, against the library's
// dispatcher (in the dispatcher_host helper process) and the stand-in
// console job: connect, launch, wait for the start, follow the state and
// dates, run to a date, stop, free; then the error codes a client meets,
// jobs that die or never start, requests, and what freeing leaves behind.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Orvapi.h"
#include "support/dispatcher_host_process.h"
#include "support/held_port.h"
#include "support/job_road_scenario.h"
#include "support/unread_bytes.h"

namespace
{

using namespace client_test;
using host_kind = dispatcher_host_process::kind_t;

constexpr auto watchdog = std::chrono::seconds (60);

// A manager made with the library's entry points, freed at the end.
struct manager_holder
{
  Orvapi_manager_t *manager = nullptr;

  manager_holder () { EXPECT_TRUE (Orvapi::orvn_create_manager (&manager).ok ()); }
  manager_holder (const manager_holder &) = delete;
  manager_holder &operator= (const manager_holder &) = delete;
  ~manager_holder () { Orvapi::orvn_free_manager (manager); }

  Orvapi_manager_t *operator->() const { return manager; }

  Orvapi_error_t connect (const dispatcher_host_process &host)
  {
    Orvapi_connection_options_t options;
    options.set_remote_ip ("127.0.0.1");
    options.set_port (host.port);
    return manager->connect_to_dispatcher (options);
  }
};

// A launched job of the black-oil example, started and paused; the file of
// its standard output (where the stand-in notes every request it answers)
// goes to job_output when given.
Orvapi_job_t *launch_paused_job (Orvapi_manager_t *manager, int *job_id = nullptr, std::string *job_output = nullptr)
{
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int id = -1;
  Orvapi_string std_out;
  Orvapi_error_t launched = manager->launch_job__get_std_out_err (params, &id, &std_out, nullptr);
  EXPECT_TRUE (launched.ok ()) << launched.description ();
  if (job_output)
    *job_output = std_out.c_str ();
  Orvapi_job_t *job = nullptr;
  EXPECT_TRUE (manager->get_job_by_id (id, job).ok ());
  Orvapi_error_t started = job->wait_for_start ();
  EXPECT_TRUE (started.ok ()) << started.description ();
  Orvapi_error_t paused = job->wait_for_state (ORVN_STATE_PAUSED);
  EXPECT_TRUE (paused.ok ()) << paused.description ();
  if (job_id)
    *job_id = id;
  return job;
}

// Runs `work` on another thread; its result, or a failure after the
// watchdog's time.
template <class Work>
auto on_thread (Work work)
{
  return std::async (std::launch::async, std::move (work));
}

template <class T>
bool finished (std::future<T> &future, std::chrono::milliseconds limit = watchdog)
{
  return future.wait_for (limit) == std::future_status::ready;
}

// How many times the stand-in job noted that it answered a request of that
// event id (its standard output has a line "request <id> answered: ...").
int answered_requests (const std::string &job_output, int event_id)
{
  std::ifstream file (job_output);
  const std::string wanted = "request " + std::to_string (event_id) + " answered";
  int count = 0;
  for (std::string line; std::getline (file, line);)
    count += line.rfind (wanted, 0) == 0 ? 1 : 0;
  return count;
}

constexpr int run_to_date_event_id = 11;
constexpr int current_step_event_id = 14;
constexpr int state_event_id = 17;

// answered_requests once the job's output has caught up with what it
// answered: it writes its lines a little after its answers, in order, so
// one more question (the current step) and a wait for its line make the
// count current up to here.
int settled_answered_requests (Orvapi_job_t &job, const std::string &job_output, int event_id)
{
  const int steps_before = answered_requests (job_output, current_step_event_id);
  int step = -1;
  EXPECT_TRUE (job.current_step (&step).ok ());
  EXPECT_TRUE (eventually ([&] { return answered_requests (job_output, current_step_event_id) > steps_before; }, 5000))
    << "the job's output stays behind";
  return answered_requests (job_output, event_id);
}

// One call of a job operation, blocking (null request) or through a request.
using job_call_t = std::function<Orvapi_error_t (Orvapi_job_t &, Orvapi_request_t *)>;

class job_road : public ::testing::Test
{
protected:
  void SetUp () override { Orvapi::init (); }
};

TEST_F (job_road, a_job_runs_to_a_date_and_nothing_is_left_behind)
{
  dispatcher_host_process host (host_kind::tcp);
  ASSERT_GT (host.port, 0);
  const int threads_before = thread_count ();
  const int descriptors_before = descriptor_count ();
  {
    manager_holder manager;
    Orvapi_error_t connected = manager.connect (host);
    ASSERT_TRUE (connected.ok ()) << connected.description ();
    EXPECT_EQ (manager->is_connected (), 1);
    EXPECT_FALSE (manager->is_local_dispatcher ());
    EXPECT_FALSE (manager->is_connected_to_main_window ());

    run_job_to_a_date (manager.manager);
    manager->disconnect ();
    EXPECT_EQ (manager->is_connected (), 0);
  }
  EXPECT_EQ (thread_count (), threads_before);
  EXPECT_EQ (descriptor_count (), descriptors_before);
}

TEST_F (job_road, errors_a_client_meets)
{
  dispatcher_host_process host (host_kind::tcp);
  dispatcher_host_process refusing (host_kind::tcp, {"ORVANE_STAND_IN_FAULT=refuse_version_check"});
  manager_holder manager;
  int value = 0;
  Orvapi_string text;

  // Not connected.
  EXPECT_EQ (manager->get_dispatcher_version (&text).id (), 83);
  Orvapi_job_t *unconnected = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (3, unconnected).ok ());
  EXPECT_EQ (unconnected->current_step (&value).id (), 83);
  EXPECT_EQ (unconnected->wait_for_start ().id (), 6);
  EXPECT_EQ (unconnected->is_job_started (), 0);
  EXPECT_EQ (unconnected->reset_model_end_date (Orvapi_time_moment_t (2024, JAN, 1)).id (), 110);
  Orvapi::orvn_free_job (unconnected);

  ASSERT_TRUE (manager.connect (host).ok ());
  // A job the connection has never heard of.
  Orvapi_job_t *unknown = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (99, unknown).ok ());
  EXPECT_EQ (unknown->current_step (&value).id (), 35);
  EXPECT_EQ (unknown->reset_model_end_date (Orvapi_time_moment_t (2024, JAN, 1)).id (), 110);
  Orvapi::orvn_free_job (unknown);

  // An error answer (our dispatcher has no default queue) writes no output,
  // blocking or through a request.
  Orvapi_string queue ("unset");
  const int no_queue = manager->get_default_cluster_queue (&queue).id ();
  EXPECT_NE (no_queue, 0);
  EXPECT_STREQ (queue.c_str (), "unset");
  Orvapi_request_t asked;
  ASSERT_TRUE (manager->get_default_cluster_queue (&queue, &asked).ok ());
  EXPECT_EQ (asked.wait ().id (), no_queue);
  EXPECT_STREQ (queue.c_str (), "unset");

  // A launch without a model.
  Orvapi_start_params_t no_model ("");
  int job_id = -5;
  EXPECT_EQ (manager->launch_job (no_model, &job_id).id (), 75);
  EXPECT_EQ (job_id, -5);

  // Required outputs.
  int count = 0;
  Orvapi_string *names = nullptr;
  EXPECT_EQ (manager->get_cluster_queue_names (nullptr, &count).id (), 46);
  EXPECT_EQ (manager->get_cluster_queue_names (&names, nullptr).id (), 46);
  EXPECT_EQ (Orvapi::orvn_create_manager (nullptr).id (), 46);

  // An ended job.
  Orvapi_job_t *job = launch_paused_job (manager.manager);
  ASSERT_TRUE (job->stop ().ok ());
  ASSERT_TRUE (eventually ([&] { return job->is_job_ended () == 1; }));
  value = -3;
  EXPECT_EQ (job->current_step (&value).id (), 33);
  EXPECT_EQ (value, -3);
  EXPECT_EQ (job->wait_for_state (ORVN_STATE_PAUSED).id (), 33);
  EXPECT_TRUE (job->wait_for_start ().ok ());
  Orvapi::orvn_free_job (job);

  // A job that refuses this library's version.
  manager_holder second;
  ASSERT_TRUE (second.connect (refusing).ok ());
  Orvapi_job_t *refuser = launch_paused_job (second.manager);
  Orvapi_error_t refused = refuser->check_compatibility ();
  EXPECT_EQ (refused.id (), 62);
  EXPECT_STREQ (refused.description (), "Api version mismatch");
  ASSERT_TRUE (refuser->stop ().ok ());
  Orvapi::orvn_free_job (refuser);
}

// A connect that fails says what was tried and why; an address or a port
// that cannot be right is refused before anything is tried.
TEST_F (job_road, connect_failures_say_what_was_tried_and_why)
{
  held_port refusing (0, false);
  ASSERT_TRUE (refusing.held);
  const std::string port = std::to_string (refusing.port);
  const struct
  {
    const char *name;
    const char *address;
    int port;
    int code;
    std::vector<std::string> told;
  } cases[] = {
    {"nobody listens",
     "127.0.0.1",
     refusing.port,
     10,
     {"Could not connect to host 127.0.0.1:" + port + ": Connection refused"}},
    {"nobody listens at a name",
     "localhost",
     refusing.port,
     10,
     {"Could not connect to host localhost:" + port + " (", "127.0.0.1: Connection refused"}},
    {"port above 65535", "127.0.0.1", 70000, 9, {"port 70000 of 127.0.0.1 is outside 1-65535"}},
    {"port 0", "127.0.0.1", 0, 9, {"port 0 of 127.0.0.1 is outside 1-65535"}},
    {"no port set", "127.0.0.1", -1, 9, {"port -1 of 127.0.0.1 is outside 1-65535"}},
    {"empty address", "", 5555, 9, {"no dispatcher address given"}},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.name);
      manager_holder manager;
      Orvapi_connection_options_t options;
      options.set_remote_ip (c.address);
      options.set_port (c.port);
      Orvapi_error_t failed = manager->connect_to_dispatcher (options);
      EXPECT_EQ (failed.id (), c.code);
      const std::string text = failed.description ();
      for (const std::string &part : c.told)
        EXPECT_NE (text.find (part), std::string::npos) << text;
      EXPECT_EQ (manager->is_connected (), 0);
    }
}

TEST (job_road_before_init, every_exchange_fails_with_61)
{
  GTEST_FLAG_SET (death_test_style, "threadsafe");
  // A child process of its own, so that no other test has called init.
  EXPECT_EXIT (
    {
      Orvapi_manager_t *manager = nullptr;
      (void) Orvapi::orvn_create_manager (&manager); // creating needs no init; the call below does
      Orvapi_string version;
      Orvapi_error_t refused = manager->get_dispatcher_version (&version);
      // The text names the function to call.
      const bool told = std::strstr (refused.description (), "please call Orvapi::init") != nullptr;
      Orvapi::orvn_free_manager (manager);
      std::exit (refused.id () == 61 && told ? 0 : 1);
    },
    ::testing::ExitedWithCode (0), "");
}

TEST_F (job_road, a_remote_launch_completes_the_callers_parameters)
{
  dispatcher_host_process host (host_kind::tcp);
  manager_holder manager;
  ASSERT_TRUE (manager.connect (host).ok ());
  // Our dispatcher has no default queue: the question fails, the queue
  // stays empty, the node count 0 becomes 1 in the caller's parameters.
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  params.set_node_count (0);
  int job_id = -1;
  ASSERT_TRUE (manager->launch_job (params, &job_id).ok ());
  Orvapi_job_t *job = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (job_id, job).ok ());
  ASSERT_TRUE (job->wait_for_start ().ok ());
  ASSERT_TRUE (job->stop ().ok ());
  Orvapi::orvn_free_job (job);
  // A second launch with the same parameters works the same.
  ASSERT_TRUE (manager->launch_job (params, &job_id).ok ());
  EXPECT_EQ (job_id, 1);
}

TEST_F (job_road, a_job_that_dies_in_its_run_ends_the_wait_for_a_state)
{
  dispatcher_host_process host (host_kind::tcp,
                                {"ORVANE_STAND_IN_FAULT=die_in_run", "ORVANE_STAND_IN_STEP_MS=1000"});
  manager_holder manager;
  ASSERT_TRUE (manager.connect (host).ok ());
  Orvapi_job_t *job = launch_paused_job (manager.manager);
  ASSERT_TRUE (job->run (Orvapi_time_moment_t (2024, DEC, 1)).ok ());
  // The run's status change is still marked when the wait begins; the job
  // dies after its first step and never gets there.
  auto waited = on_thread ([job] { return job->wait_for_state (ORVN_STATE_CALCULATED).id (); });
  ASSERT_TRUE (finished (waited));
  EXPECT_EQ (waited.get (), 33);
  EXPECT_EQ (job->is_job_ended (), 1);
  Orvapi::orvn_free_job (job);
}

// A job whose connection closes while questions of the program's waits
// are on their way to it (the job stopped, so that it reads nothing, then
// killed): the dispatcher answers those with "connection lost", which is
// the job's and says so, not the program's, whose connection holds. The
// waits end with 33 at the job's end; a call whose question was on its way
// too gets the job's "connection lost".
TEST_F (job_road, waits_whose_questions_the_job_leaves_unanswered_end_with_33)
{
  dispatcher_host_process host (host_kind::tcp);
  manager_holder manager;
  ASSERT_TRUE (manager.connect (host).ok ());
  int id = -1;
  Orvapi_job_t *job = launch_paused_job (manager.manager, &id);
  const std::vector<int> processes = host.job_processes ();
  ASSERT_EQ (processes.size (), 1u);
  const int process = processes.front ();
  ASSERT_TRUE (stop_process (process, 60000));
  constexpr int waits = 4;
  std::vector<Orvapi_job_t *> objects;
  std::vector<std::future<int>> waited;
  for (int i = 0; i < waits; ++i)
    {
      Orvapi_job_t *object = nullptr;
      ASSERT_TRUE (manager->get_job_by_id (id, object).ok ());
      objects.push_back (object);
      waited.push_back (on_thread ([object] { return object->wait_for_state (ORVN_STATE_CALCULATING).id (); }));
    }
  Orvapi_request_t state_asked;
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  ASSERT_TRUE (job->state (&state, &state_asked).ok ());
  // What the dispatcher passed on has reached the stopped job.
  ASSERT_TRUE (eventually ([&] { return unread_at_the_client_of (host.port, process) > 0; }, 60000));
  ASSERT_EQ (kill (process, SIGKILL), 0);
  const Orvapi_error_t lost = state_asked.wait ();
  EXPECT_EQ (lost.id (), 5);
  EXPECT_NE (std::string (lost.description ()).find ("the connection of the job with id " + std::to_string (id)),
             std::string::npos)
    << lost.description ();
  for (std::future<int> &wait : waited)
    {
      ASSERT_TRUE (finished (wait));
      EXPECT_EQ (wait.get (), 33);
    }
  EXPECT_EQ (job->is_job_ended (), 1);
  for (Orvapi_job_t *object : objects)
    Orvapi::orvn_free_job (object);
  Orvapi::orvn_free_job (job);
}

TEST_F (job_road, a_job_that_ends_before_it_registers_ends_the_wait_for_its_start)
{
  dispatcher_host_process host (host_kind::tcp, {"ORVANE_STAND_IN_FAULT=exit_before_register"});
  manager_holder manager;
  ASSERT_TRUE (manager.connect (host).ok ());
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int job_id = -1;
  ASSERT_TRUE (manager->launch_job (params, &job_id).ok ());
  Orvapi_job_t *job = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (job_id, job).ok ());
  auto waited = on_thread ([job] { return job->wait_for_start ().id (); });
  ASSERT_TRUE (finished (waited));
  EXPECT_EQ (waited.get (), 0);
  EXPECT_EQ (job->is_job_ended (), 1);
  int step = 0;
  EXPECT_EQ (job->current_step (&step).id (), 33);
  Orvapi::orvn_free_job (job);
}

TEST_F (job_road, the_dispatcher_going_away_ends_the_wait_for_a_start)
{
  dispatcher_host_process host (host_kind::tcp, {"ORVANE_STAND_IN_FAULT=never_register"});
  manager_holder manager;
  ASSERT_TRUE (manager.connect (host).ok ());
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int job_id = -1;
  ASSERT_TRUE (manager->launch_job (params, &job_id).ok ());
  Orvapi_job_t *job = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (job_id, job).ok ());
  auto waited = on_thread ([job] { return job->wait_for_start ().id (); });
  EXPECT_FALSE (finished (waited, std::chrono::milliseconds (200)));
  host.shut_down ();
  ASSERT_TRUE (finished (waited));
  EXPECT_EQ (waited.get (), 5);
  EXPECT_TRUE (eventually ([&] { return manager->is_connected () == 0; }));
  EXPECT_EQ (job->wait_for_start ().id (), 6);
  Orvapi::orvn_free_job (job);
}

TEST_F (job_road, a_launch_with_a_request_writes_its_outputs_at_the_wait)
{
  dispatcher_host_process host (host_kind::tcp);
  manager_holder manager;
  ASSERT_TRUE (manager.connect (host).ok ());
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int job_id = -77;
  Orvapi_string std_out ("unset");
  Orvapi_request_t request;
  ASSERT_TRUE (manager->launch_job__get_std_out_err (params, &job_id, &std_out, nullptr, &request).ok ());
  int answered = 0;
  ASSERT_TRUE (eventually ([&] { return request.test (answered).ok () && answered == 1; }));
  EXPECT_EQ (job_id, -77);
  EXPECT_STREQ (std_out.c_str (), "unset");
  ASSERT_TRUE (request.wait ().ok ());
  EXPECT_EQ (job_id, 0);
  EXPECT_STRNE (std_out.c_str (), "unset");

  Orvapi_job_t *job = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (job_id, job).ok ());
  ASSERT_TRUE (job->wait_for_start ().ok ());
  ASSERT_TRUE (job->stop ().ok ());
  Orvapi::orvn_free_job (job);
}

TEST_F (job_road, sixty_four_requests_outstanding_on_one_job)
{
  dispatcher_host_process host (host_kind::tcp);
  manager_holder manager;
  ASSERT_TRUE (manager.connect (host).ok ());
  Orvapi_job_t *job = launch_paused_job (manager.manager);
  Orvapi_time_moment_t target (2024, MAR, 2);
  ASSERT_TRUE (job->run (target).ok ());
  ASSERT_TRUE (job->wait_for_state (ORVN_STATE_PAUSED).ok ());

  constexpr int count = 64;
  std::vector<std::unique_ptr<Orvapi_request_t>> owned;
  std::vector<Orvapi_request_t *> requests;
  std::vector<int> values (count, -1);
  std::vector<Orvapi_time_moment_t> moments (count);
  for (int i = 0; i < count; i++)
    {
      owned.push_back (std::make_unique<Orvapi_request_t> ());
      requests.push_back (owned.back ().get ());
      Orvapi_error_t sent;
      switch (i % 3)
        {
        case 0:
          sent = job->current_step (&values[i], requests[i]);
          break;
        case 1:
          sent = job->total_steps (&values[i], requests[i]);
          break;
        default:
          sent = job->get_time_moment (ORVN_API_TIME_MOMENT_REQUEST_TYPE__START_DATE, &moments[i], requests[i]);
          break;
        }
      ASSERT_TRUE (sent.ok ()) << i;
    }
  std::vector<Orvapi_error_t> errors (count);
  ASSERT_TRUE (Orvapi_request_t::wait_all (requests.data (), count, errors.data ()).ok ());
  for (int i = 0; i < count; i++)
    {
      EXPECT_TRUE (errors[i].ok ()) << i;
      if (i % 3 == 0)
        EXPECT_EQ (values[i], 2) << i;
      else if (i % 3 == 1)
        EXPECT_EQ (values[i], 16) << i;
      else
        EXPECT_EQ (text_of (moments[i]), "2024-01-01 00:00:00") << i;
    }
  ASSERT_TRUE (job->stop ().ok ());
  Orvapi::orvn_free_job (job);
}

TEST_F (job_road, freeing_a_running_job_waits_until_another_thread_stops_it)
{
  dispatcher_host_process host (host_kind::tcp);
  manager_holder manager;
  ASSERT_TRUE (manager.connect (host).ok ());
  int job_id = -1;
  Orvapi_job_t *job = launch_paused_job (manager.manager, &job_id);
  auto freed = on_thread ([job] { Orvapi::orvn_free_job (job); });
  EXPECT_FALSE (finished (freed, std::chrono::milliseconds (300)));

  Orvapi_job_t *other = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (job_id, other).ok ());
  ASSERT_TRUE (other->stop ().ok ());
  ASSERT_TRUE (finished (freed));
  Orvapi::orvn_free_job (other);
}

TEST_F (job_road, jobs_and_requests_used_after_their_manager_was_freed_fail_without_harm)
{
  dispatcher_host_process host (host_kind::tcp);
  Orvapi_manager_t *manager = nullptr;
  ASSERT_TRUE (Orvapi::orvn_create_manager (&manager).ok ());
  Orvapi_connection_options_t options;
  options.set_remote_ip ("127.0.0.1");
  options.set_port (host.port);
  ASSERT_TRUE (manager->connect_to_dispatcher (options).ok ());
  Orvapi_job_t *job = launch_paused_job (manager);
  // Requests still held: one whose answer has arrived and waits to be
  // applied, one launch (whose answer step fills the caller's outputs).
  int asked_step = -7;
  Orvapi_request_t arrived;
  ASSERT_TRUE (job->current_step (&asked_step, &arrived).ok ());
  int answered = 0;
  ASSERT_TRUE (eventually ([&] { return arrived.test (answered).ok () && answered == 1; }));
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int launched_id = -7;
  auto launch = std::make_unique<Orvapi_request_t> ();
  ASSERT_TRUE (manager->launch_job (params, &launched_id, launch.get ()).ok ());

  // Freeing the manager with a job still held: the connection goes, the job
  // object stays usable as a handle that reports errors.
  Orvapi::orvn_free_manager (manager);
  EXPECT_EQ (arrived.wait ().id (), 11);
  EXPECT_EQ (arrived.test (answered).id (), 11);
  Orvapi_request_t *both[] = {&arrived, launch.get ()};
  Orvapi_error_t errors[2];
  EXPECT_EQ (Orvapi_request_t::wait_all (both, 2, errors).id (), 11);
  launch.reset ();
  EXPECT_EQ (asked_step, -7);
  EXPECT_EQ (launched_id, -7);
  int step = 0;
  EXPECT_EQ (job->current_step (&step).id (), 83);
  EXPECT_EQ (job->wait_for_start ().id (), 6);
  EXPECT_EQ (job->wait_for_state (ORVN_STATE_PAUSED).id (), 83);
  EXPECT_EQ (job->is_job_started (), 0);
  EXPECT_EQ (job->is_job_ended (), 0);
  EXPECT_NE (job->get_well_data_requester (), nullptr);
  Orvapi::orvn_free_job (job);
}

// A date that is no real date never reaches the job (which could not read
// it and would never answer): every operation that takes a date refuses it
// at once with the code of is_valid, blocking or through a request. A wait
// for a state no job can be in is refused as well (it would last until the
// job ends, which a paused job never does).
TEST_F (job_road, values_no_job_can_take_are_refused_before_anything_is_sent)
{
  dispatcher_host_process host (host_kind::tcp);
  manager_holder manager;
  ASSERT_TRUE (manager.connect (host).ok ());
  std::string job_output;
  Orvapi_job_t *job = launch_paused_job (manager.manager, nullptr, &job_output);

  const auto date = [] (int year, int month, int day, int hour = 0) {
    Orvapi_time_moment_t moment (year, Orvapi_month_t (month), day);
    moment.set_hour (hour);
    return moment;
  };
  const struct
  {
    const char *name;
    Orvapi_time_moment_t date;
    int code;
    const char *text;
  } dates[] = {
    {"30 February", date (2024, 2, 30), 89, "2024-02-30 00:00:00"},
    {"29 February of a common year", date (2023, 2, 29), 89, "2023-02-29 00:00:00"},
    {"day 0", date (2024, 3, 0), 89, "2024-03-00 00:00:00"},
    {"month 13", date (2024, 13, 1), 88, "2024-13-01 00:00:00"},
    {"hour 25", date (2024, 3, 2, 25), 90, "2024-03-02 25:00:00"},
  };
  const struct
  {
    const char *name;
    std::function<Orvapi_error_t (Orvapi_job_t &, const Orvapi_time_moment_t &, Orvapi_request_t *)> call;
  } operations[] = {
    {"run", [] (Orvapi_job_t &j, const Orvapi_time_moment_t &d, Orvapi_request_t *r) { return j.run (d, r); }},
    {"reset_model_end_date", [] (Orvapi_job_t &j, const Orvapi_time_moment_t &d,
                                 Orvapi_request_t *r) { return j.reset_model_end_date (d, r); }},
  };
  for (const auto &operation : operations)
    for (const auto &bad : dates)
      for (const bool with_request : {false, true})
        {
          SCOPED_TRACE (std::string (operation.name) + " on " + bad.name + (with_request ? " with a request" : ""));
          Orvapi_request_t request;
          auto called = on_thread ([&] {
            Orvapi_error_t refused = operation.call (*job, bad.date, with_request ? &request : nullptr);
            return std::make_pair (refused.id (), std::string (refused.description ()));
          });
          ASSERT_TRUE (finished (called)) << "the call did not return";
          auto [code, text] = called.get ();
          EXPECT_EQ (code, bad.code);
          EXPECT_NE (text.find (bad.text), std::string::npos) << text;
          // Refused before sending: the request stays idle.
          EXPECT_EQ (request.wait ().id (), 11);
        }
  EXPECT_EQ (settled_answered_requests (*job, job_output, run_to_date_event_id), 0);

  const int states_asked = settled_answered_requests (*job, job_output, state_event_id);
  for (const int state : {int (ORVN_STATE_INVALID), 3, -1, 99})
    {
      SCOPED_TRACE (state);
      auto waited = on_thread ([job, state] { return job->wait_for_state (Orvapi_job_state_t (state)).id (); });
      ASSERT_TRUE (finished (waited)) << "the wait did not return";
      EXPECT_EQ (waited.get (), 46);
    }
  EXPECT_EQ (settled_answered_requests (*job, job_output, state_event_id), states_asked);

  // The job is where it was, and a valid date runs it.
  int step = -1;
  ASSERT_TRUE (job->current_step (&step).ok ());
  EXPECT_EQ (step, 0);
  EXPECT_EQ (job->reset_model_end_date (date (2024, 2, 29)).id (), 110);
  auto ran = on_thread ([job, &date] { return job->run (date (2024, 3, 2)).id (); });
  ASSERT_TRUE (finished (ran));
  EXPECT_EQ (ran.get (), 0);
  ASSERT_TRUE (job->wait_for_state (ORVN_STATE_PAUSED).ok ());
  ASSERT_TRUE (job->current_step (&step).ok ());
  EXPECT_EQ (step, 2);
  EXPECT_EQ (settled_answered_requests (*job, job_output, run_to_date_event_id), 1);
  ASSERT_TRUE (job->stop ().ok ());
  Orvapi::orvn_free_job (job);
}

// Once the job has taken a stop it is over: every data operation and the
// wait for a state give 33 at once and send nothing, from the moment the
// stop returns (the job may still be on its way out) to after the news of
// its end; waiting for its start still succeeds.
TEST_F (job_road, every_call_on_a_stopped_job_gives_33)
{
  dispatcher_host_process host (host_kind::tcp);
  manager_holder manager;
  ASSERT_TRUE (manager.connect (host).ok ());

  int value = -3;
  Orvapi_version_t version (-1, -1);
  Orvapi_string text ("unset");
  Orvapi_time_moment_t moment (2000, JAN, 1);
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  Orvapi_unit_system_t units = Orvapi_unit_system_t (-1);
  const struct
  {
    const char *name;
    job_call_t call;
  } calls[] = {
    {"api_version", [&] (Orvapi_job_t &j, Orvapi_request_t *r) { return j.api_version (&version, r); }},
    {"get_orvn_version", [&] (Orvapi_job_t &j, Orvapi_request_t *r) { return j.get_orvn_version (&text, r); }},
    {"current_step", [&] (Orvapi_job_t &j, Orvapi_request_t *r) { return j.current_step (&value, r); }},
    {"total_steps", [&] (Orvapi_job_t &j, Orvapi_request_t *r) { return j.total_steps (&value, r); }},
    {"get_time_moment",
     [&] (Orvapi_job_t &j, Orvapi_request_t *r) {
       return j.get_time_moment (ORVN_API_TIME_MOMENT_REQUEST_TYPE__CURRENT_SIM_DATE, &moment, r);
     }},
    {"state", [&] (Orvapi_job_t &j, Orvapi_request_t *r) { return j.state (&state, r); }},
    {"run", [&] (Orvapi_job_t &j, Orvapi_request_t *r) { return j.run (Orvapi_time_moment_t (2024, MAR, 2), r); }},
    {"stop", [&] (Orvapi_job_t &j, Orvapi_request_t *r) { return j.stop (r); }},
    {"check_compatibility", [&] (Orvapi_job_t &j, Orvapi_request_t *) { return j.check_compatibility (); }},
    {"wait_for_state", [&] (Orvapi_job_t &j, Orvapi_request_t *) { return j.wait_for_state (ORVN_STATE_PAUSED); }},
    {"well count",
     [&] (Orvapi_job_t &j, Orvapi_request_t *r) { return j.get_well_data_requester ()->get_well_count (&value, r); }},
    {"unit system",
     [&] (Orvapi_job_t &j, Orvapi_request_t *r) { return j.get_static_data_requester ()->unit_system (&units, r); }},
  };
  const auto every_call_gives_33 = [&] (Orvapi_job_t &job, const char *when) {
    for (const auto &call : calls)
      for (const bool with_request : {false, true})
        {
          SCOPED_TRACE (std::string (call.name) + (with_request ? " with a request, " : ", ") + when);
          Orvapi_request_t request;
          auto called = on_thread ([&] { return call.call (job, with_request ? &request : nullptr).id (); });
          ASSERT_TRUE (finished (called)) << "the call did not return";
          EXPECT_EQ (called.get (), 33);
        }
    EXPECT_EQ (value, -3);
    EXPECT_EQ (version.major_version (), -1);
    EXPECT_STREQ (text.c_str (), "unset");
    EXPECT_EQ (text_of (moment), "2000-01-01 00:00:00");
    EXPECT_EQ (state, ORVN_STATE_INVALID);
    EXPECT_EQ (int (units), -1);
  };

  // Stopped blocking; at once.
  std::string job_output;
  Orvapi_job_t *job = launch_paused_job (manager.manager, nullptr, &job_output);
  ASSERT_TRUE (job->stop ().ok ());
  every_call_gives_33 (*job, "right after the stop");
  EXPECT_EQ (job->is_job_started (), 1);
  ASSERT_TRUE (eventually ([&] { return job->is_job_ended () == 1; }));
  every_call_gives_33 (*job, "after the job's end");
  EXPECT_TRUE (job->wait_for_start ().ok ());
  EXPECT_EQ (answered_requests (job_output, run_to_date_event_id), 0);
  Orvapi::orvn_free_job (job);

  // Stopped through a request: from the moment its answer is applied.
  int job_id = -1;
  job = launch_paused_job (manager.manager, &job_id);
  Orvapi_request_t stopping;
  ASSERT_TRUE (job->stop (&stopping).ok ());
  ASSERT_TRUE (stopping.wait ().ok ());
  every_call_gives_33 (*job, "right after the stop's request");
  // Another object of the same job learns of the end from the dispatcher.
  Orvapi_job_t *other = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (job_id, other).ok ());
  ASSERT_TRUE (eventually ([&] { return other->is_job_ended () == 1; }));
  every_call_gives_33 (*other, "on another object of the job");
  Orvapi::orvn_free_job (other);
  Orvapi::orvn_free_job (job);
}
}
