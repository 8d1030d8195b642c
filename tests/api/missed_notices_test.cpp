// A program whose dispatcher's notices of a job's life do not reach it, or
// reach it late, through Orvapi.h alone with the stand-in job on
// black_oil.data: its waits end and is_job_ended says what the dispatcher
// says, whether the notices were dropped on the way (a dispatcher that
// tells none) or the program took nothing while its answers filled what
// its dispatcher keeps for it (a program stopped in a debugger, say). The
// program reaches its dispatcher through a relay, which drops the notices,
// or stops passing on what the dispatcher sends and goes on later; another
// program (the owner, on its own connection) drives the job meanwhile.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Orvapi.h"
#include "support/client_test_guards.h"
#include "support/client_test_support.h"
#include "support/dispatcher_host_process.h"
#include "support/tcp_relay.h"
#include "support/unread_bytes.h"

namespace
{

using namespace client_test;
using host_kind = dispatcher_host_process::kind_t;

// Every wait here ends within a few of the library's 2 s looks for what a
// notice would have told, behind at most a hundred megabytes of answers:
// a few seconds, and about two minutes on a machine loaded with twice as
// many busy programs as it has processors. A wait that never ends goes
// past this limit (and the test program's watchdog).
constexpr auto wait_limit = std::chrono::seconds (200);

std::string file_text (const std::string &path)
{
  std::ifstream file (path);
  std::stringstream text;
  text << file.rdbuf ();
  return text.str ();
}

Orvapi_error_t connect_to (Orvapi_manager_t *manager, int port)
{
  Orvapi_connection_options_t options;
  options.set_remote_ip ("127.0.0.1");
  options.set_port (port);
  return manager->connect_to_dispatcher (options);
}

Orvapi_job_t *object_of (Orvapi_manager_t *manager, int id)
{
  Orvapi_job_t *job = nullptr;
  EXPECT_TRUE (manager->get_job_by_id (id, job).ok ());
  return job;
}

// Launches black_oil.data through `manager` and waits until it is paused;
// an object of the job (null on failure), whose id goes to `id`.
Orvapi_job_t *launch_paused (Orvapi_manager_t *manager, int &id)
{
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  Orvapi_error_t launched = manager->launch_job (params, &id);
  EXPECT_TRUE (launched.ok ()) << launched.description ();
  if (!launched.ok ())
    return nullptr;
  Orvapi_job_t *job = object_of (manager, id);
  Orvapi_error_t started = bounded ([job] { return job->wait_for_start (); }, wait_limit);
  EXPECT_TRUE (started.ok ()) << started.description ();
  Orvapi_error_t paused = bounded ([job] { return job->wait_for_state (ORVN_STATE_PAUSED); }, wait_limit);
  EXPECT_TRUE (paused.ok ()) << paused.description ();
  return job;
}

// A call of the program's made on a thread of its own, which it gives back
// within wait_limit (else the test fails).
class call_aside
{
public:
  explicit call_aside (std::function<Orvapi_error_t ()> call) : result (std::async (std::launch::async, std::move (call)))
  {
  }
  Orvapi_error_t get ()
  {
    if (result.wait_for (wait_limit) != std::future_status::ready)
      {
        ADD_FAILURE () << "the call did not end";
        std::abort ();
      }
    return result.get ();
  }

private:
  std::future<Orvapi_error_t> result;
};

// The owner's running job paused at its next step (a run to the end of
// that step, asked again should the step pass meanwhile).
void pause_at_next_step (Orvapi_job_t *job)
{
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  ASSERT_TRUE (job->state (&state).ok ());
  ASSERT_EQ (state, ORVN_STATE_CALCULATING) << "the run ended before the program had no room";
  while (state == ORVN_STATE_CALCULATING)
    {
      Orvapi_time_moment_t next;
      ASSERT_TRUE (job->get_time_moment (ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE, &next).ok ());
      (void) job->run (next);
      std::this_thread::sleep_for (std::chrono::milliseconds (200));
      ASSERT_TRUE (job->state (&state).ok ());
    }
  ASSERT_EQ (state, ORVN_STATE_PAUSED);
}

}

// The relay drops every notice: the program launches a job, waits for its
// start and its pause, runs it and waits for its pause again; another
// program stops it while the first waits for a state the job never reaches
// and frees another object of it (which waits for its end). The waits end
// (33 for the one the stop cut short), and the job is ended for the program.
TEST (missed_notices, of_a_dispatcher_that_tells_none_leave_no_wait_blocked)
{
  Orvapi::init ();
  // Steps of half a second: the job is seen running after the run.
  dispatcher_host_process host (host_kind::tcp, {"ORVANE_STAND_IN_STEP_MS=500"});
  ASSERT_GT (host.port, 0);
  tcp_relay relay (host.port);
  ASSERT_GT (relay.port, 0);
  relay.drop_notices (true);
  manager_holder program;
  ASSERT_TRUE (connect_to (program.manager, relay.port).ok ());
  int id = -1;
  Orvapi_job_t *job = launch_paused (program.manager, id);
  ASSERT_FALSE (HasFailure ());
  ASSERT_TRUE (job->run (Orvapi_time_moment_t (2024, MAR, 1)).ok ());
  Orvapi_error_t paused = bounded ([job] { return job->wait_for_state (ORVN_STATE_PAUSED); }, wait_limit);
  EXPECT_TRUE (paused.ok ()) << paused.description ();
  // Two steps of 30.5 days reach the date.
  int step = -1;
  ASSERT_TRUE (job->current_step (&step).ok ());
  EXPECT_EQ (step, 2);

  Orvapi_job_t *freed = object_of (program.manager, id);
  call_aside waiting ([job] { return job->wait_for_state (ORVN_STATE_CALCULATED); });
  call_aside freeing ([freed] {
    Orvapi::orvn_free_job (freed);
    return Orvapi_error_t ();
  });
  manager_holder owner;
  ASSERT_TRUE (connect_to (owner.manager, host.port).ok ());
  Orvapi_job_t *owned = object_of (owner.manager, id);
  ASSERT_TRUE (owned->stop ().ok ());
  Orvapi::orvn_free_job (owned);

  EXPECT_EQ (waiting.get ().id (), 33);
  EXPECT_TRUE (freeing.get ().ok ());
  EXPECT_EQ (job->is_job_ended (), 1);
  EXPECT_GT (relay.notices_dropped (), 0);
  Orvapi::orvn_free_job (job);
}

// A dispatcher whose stand-in jobs have the fault `fault` (none when
// empty), a program that reaches it through a relay that drops every
// notice, and an owner on a connection of its own, which hears them all.
struct notices_dropped_for_the_program
{
  // `settings`: more of the stand-in's settings (name=value).
  explicit notices_dropped_for_the_program (const char *fault, std::vector<std::string> settings = {})
    : host (host_kind::tcp, with_fault (fault, std::move (settings))), relay (host.port)
  {
    relay.drop_notices (true);
    ready = host.port > 0 && relay.port > 0 && connect_to (program.manager, relay.port).ok ()
            && connect_to (owner.manager, host.port).ok ();
  }

  dispatcher_host_process host;
  tcp_relay relay;
  manager_holder program;
  manager_holder owner;
  bool ready = false;

private:
  static std::vector<std::string> with_fault (const char *fault, std::vector<std::string> settings)
  {
    settings.push_back (std::string ("ORVANE_STAND_IN_FAULT=") + fault);
    return settings;
  }
};

// A job that ends before it registers, while a program waits for its start
// and the relay drops every notice, so that the program hears neither of
// the job's start nor of its end.
struct unseen_end_case
{
  const char *name;
  // The stand-in's fault: the job exits at once, or stays up without
  // registering until it is killed.
  const char *fault;
  // The waiting program launched the job and asked it to stop before it
  // registered (the stop is kept for it); otherwise another program
  // launched it, and kills it once the program waits.
  bool waiter_launches;
};

class unseen_end : public testing::TestWithParam<unseen_end_case>
{
};

// The program's wait for the start ends once the dispatcher holds the job
// no longer (0, as for a job whose end notice came: the job ended before
// it registered), the job is ended for the program, and a stop kept for
// it ends with 33.
TEST_P (unseen_end, ends_the_wait_for_the_start)
{
  const unseen_end_case &c = GetParam ();
  Orvapi::init ();
  notices_dropped_for_the_program setup (c.fault);
  ASSERT_TRUE (setup.ready);
  tcp_relay &relay = setup.relay;
  manager_holder &program = setup.program;
  manager_holder &owner = setup.owner;
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int id = -1;
  Orvapi_manager_t *launcher = c.waiter_launches ? program.manager : owner.manager;
  ASSERT_TRUE (launcher->launch_job (params, &id).ok ());
  Orvapi_job_t *job = object_of (program.manager, id);
  Orvapi_request_t kept;
  if (c.waiter_launches)
    {
      ASSERT_TRUE (job->stop (&kept).ok ());
    }
  relay.count_replies_of ("RMT_EVENT_QUEUE_JOB_IDS");
  call_aside waiting ([job] { return job->wait_for_start (); });
  if (!c.waiter_launches)
    {
      // The program's wait has found the job in the dispatcher's queue:
      // its start is still to come.
      ASSERT_TRUE (eventually ([&relay] { return relay.replies_counted () > 0; }, 200000));
      Orvapi_job_t *owned = object_of (owner.manager, id);
      Orvapi_request_t stop;
      ASSERT_TRUE (owned->stop (&stop).ok ());
      // Freed before it registered: the job is killed.
      Orvapi::orvn_free_job (owned);
      EXPECT_EQ (stop.wait ().id (), 33);
    }

  const Orvapi_error_t started = waiting.get ();
  EXPECT_TRUE (started.ok ()) << started.description ();
  EXPECT_EQ (job->is_job_ended (), 1);
  if (c.waiter_launches)
    {
      const Orvapi_error_t stopped = kept.wait ();
      EXPECT_EQ (stopped.id (), 33) << stopped.description ();
    }
  EXPECT_GT (relay.notices_dropped (), 0);
  Orvapi::orvn_free_job (job);
}

const unseen_end_case unseen_end_cases[] = {
  {"launched_by_another_program", "never_register", false},
  {"launched_by_the_program_with_its_stop_kept", "exit_before_register", true},
};

INSTANTIATE_TEST_SUITE_P (job, unseen_end, testing::ValuesIn (unseen_end_cases),
                          [] (const auto &info) { return std::string (info.param.name); });

// How the owner changes the job while the program takes nothing.
struct change_case
{
  const char *name;
  // The job runs (and the program waits for its pause) or is paused (and
  // the program waits for a state it never reaches).
  bool running;
};

class program_at_its_bound : public testing::TestWithParam<change_case>
{
};

// The program asks the job for three answers of 32 MiB (its non-blocking
// requests) and takes nothing meanwhile, more than its dispatcher keeps for
// it (65 MiB and a header here, with 1 MiB before its senders are held:
// some are refused) and the sockets hold; it is not closed (the
// stalled-reader time-out is ten minutes). A wait for the job's state
// began before; the owner stops the job, or pauses the running job, while
// the program has no room. Once the program takes what waits for it, that
// wait ends: with 33 and the job ended for the program, or with the pause;
// every request is answered or refused, and the notices were not dropped.
TEST_P (program_at_its_bound, learns_the_change_of_its_job_that_it_missed)
{
  const change_case &c = GetParam ();
  Orvapi::init ();
  // Steps of 10 s: the run lasts long beyond what the test does meanwhile.
  dispatcher_host_process host (host_kind::tcp, {"ORVAPI_STALLED_READER_TIMEOUT_MS=600000",
                                                 "DISPATCHER_HOST_MAX_PENDING_OUTPUT=1048576",
                                                 "ORVANE_STAND_IN_STEP_MS=10000"});
  ASSERT_GT (host.port, 0);
  tcp_relay relay (host.port);
  ASSERT_GT (relay.port, 0);
  manager_holder owner;
  ASSERT_TRUE (connect_to (owner.manager, host.port).ok ());
  int id = -1;
  Orvapi_job_t *owned = launch_paused (owner.manager, id);
  ASSERT_FALSE (HasFailure ());
  if (c.running)
    {
      // To the end of step 15 (of 16), 150 s ahead: it pauses there,
      // not at the end of the model, should the test be slower still.
      ASSERT_TRUE (owned->run (Orvapi_time_moment_t (2025, OCT, 1)).ok ());
      Orvapi_error_t running
        = bounded ([owned] { return owned->wait_for_state (ORVN_STATE_CALCULATING); }, wait_limit);
      ASSERT_TRUE (running.ok ()) << running.description ();
    }

  manager_holder program;
  ASSERT_TRUE (connect_to (program.manager, relay.port).ok ());
  Orvapi_job_t *job = object_of (program.manager, id);
  Orvapi_job_state_t seen = ORVN_STATE_INVALID;
  ASSERT_TRUE (job->state (&seen).ok ());
  ASSERT_EQ (seen, c.running ? ORVN_STATE_CALCULATING : ORVN_STATE_PAUSED);
  const Orvapi_job_state_t wanted = c.running ? ORVN_STATE_PAUSED : ORVN_STATE_CALCULATING;
  call_aside waiting ([job, wanted] { return job->wait_for_state (wanted); });

  relay.hold_replies (true);
  constexpr int requests = 3;
  constexpr int wells = 2047;
  constexpr int params = 2047;
  const std::vector<int> well_ids (wells, 0);
  const std::vector<Orvapi_well_parameter_t> asked (params, ORVN_API_WELL_PARAMETER__BHP);
  // Not cleared: the answers write every value.
  std::vector<std::unique_ptr<double[]>> values;
  std::vector<std::unique_ptr<Orvapi_request_t>> pending;
  Orvapi_well_data_requester_t *wells_of_job = job->get_well_data_requester ();
  for (int i = 0; i < requests; ++i)
    {
      pending.push_back (std::make_unique<Orvapi_request_t> ());
      values.emplace_back (new double[size_t (wells) * params]);
      ASSERT_TRUE (wells_of_job
                     ->get_well_params (well_ids.data (), wells, asked.data (), params, values.back ().get (),
                                        pending.back ().get ())
                     .ok ());
    }
  const std::string log_path = host.folder + "/dispatcher.log";
  ASSERT_TRUE (eventually ([&] { return file_text (log_path).find ("did not keep an answer of") != std::string::npos; },
                           120000))
    << "the program's answers did not fill its room";

  if (c.running)
    ASSERT_NO_FATAL_FAILURE (pause_at_next_step (owned));
  else
    {
      ASSERT_TRUE (owned->stop ().ok ());
      EXPECT_TRUE (eventually ([owned] { return owned->is_job_ended () == 1; }));
    }
  relay.hold_replies (false);

  const Orvapi_error_t waited = waiting.get ();
  EXPECT_EQ (waited.id (), c.running ? 0 : 33) << waited.description ();
  if (!c.running)
    {
      EXPECT_EQ (job->is_job_ended (), 1);
    }
  int refused = 0;
  for (std::unique_ptr<Orvapi_request_t> &request : pending)
    {
      const Orvapi_error_t answered = bounded ([&request] { return request->wait (); }, wait_limit);
      refused += answered.id () == 32;
      EXPECT_TRUE (answered.ok () || answered.id () == 32 || !c.running) << answered.description ();
    }
  EXPECT_TRUE (refused > 0 || !c.running);
  EXPECT_EQ (file_text (log_path).find ("did not keep a notice"), std::string::npos) << file_text (log_path);
  if (c.running)
    {
      EXPECT_TRUE (owned->stop ().ok ());
    }
  Orvapi::orvn_free_job (owned);
  Orvapi::orvn_free_job (job);
}

const change_case change_cases[] = {
  {"stopped", false},
  {"paused_after_a_run", true},
};

INSTANTIATE_TEST_SUITE_P (owner, program_at_its_bound, testing::ValuesIn (change_cases),
                          [] (const auto &info) { return std::string (info.param.name); });

// How the program asks a job it launched to stop before the job has
// registered (the stop is kept for the job's start), while the relay drops
// every notice: the job's start is never told.
struct kept_stop_case
{
  const char *name;
  // The stand-in's fault: none (the job registers), or an exit before it
  // registers.
  const char *fault;
  enum class asked_t
  {
    blocking,
    request_waited_for,
    request_tested,
    // The request is neither tested nor waited for until the job has
    // ended, or destroyed at once.
    request_left_alone,
    request_destroyed,
  } asked;
  // What the stop gives: 0 (the job took it), or 33 (it ended first).
  int expected;
};

class kept_stop : public testing::TestWithParam<kept_stop_case>
{
};

// A stop kept for a job's start does not rest on the start's notice, nor
// on what the program does with its request: the manager asks the
// dispatcher about the job once the notice is late, and the job gets its
// stop, or the stop ends with 33 once the dispatcher holds the job no
// longer. A request destroyed does not take the stop back.
TEST_P (kept_stop, reaches_the_job_whose_start_notice_was_lost)
{
  using asked_t = kept_stop_case::asked_t;
  const kept_stop_case &c = GetParam ();
  Orvapi::init ();
  notices_dropped_for_the_program setup (c.fault);
  ASSERT_TRUE (setup.ready);
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int id = -1;
  ASSERT_TRUE (setup.program->launch_job (params, &id).ok ());
  Orvapi_job_t *job = object_of (setup.program.manager, id);
  auto request = std::make_unique<Orvapi_request_t> ();
  call_aside stopping ([&c, job, &request] {
    if (c.asked == asked_t::blocking)
      return job->stop ();
    const Orvapi_error_t asked = job->stop (request.get ());
    if (!asked.ok () || c.asked == asked_t::request_left_alone)
      return asked;
    if (c.asked == asked_t::request_destroyed)
      {
        request.reset ();
        return asked;
      }
    if (c.asked == asked_t::request_waited_for)
      return request->wait ();
    // A program that polls: it waits only once the answer is there.
    for (int answered = 0; request->test (answered).ok () && answered == 0;)
      std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return request->wait ();
  });
  const Orvapi_error_t stopped = stopping.get ();
  const bool left = c.asked == asked_t::request_left_alone || c.asked == asked_t::request_destroyed;
  EXPECT_EQ (stopped.id (), left ? 0 : c.expected) << stopped.description ();
  if (c.expected == 0)
    {
      // The job took it: it ends, as its dispatcher tells the owner.
      Orvapi_job_t *owned = object_of (setup.owner.manager, id);
      EXPECT_TRUE (eventually ([owned] { return owned->is_job_ended () == 1; }, 200000));
      Orvapi::orvn_free_job (owned);
    }
  if (c.asked == asked_t::request_left_alone)
    {
      const Orvapi_error_t answered = request->wait ();
      EXPECT_EQ (answered.id (), c.expected) << answered.description ();
    }
  EXPECT_GT (setup.relay.notices_dropped (), 0);
  Orvapi::orvn_free_job (job);
}

const kept_stop_case kept_stop_cases[] = {
  {"blocking", "", kept_stop_case::asked_t::blocking, 0},
  {"with_a_request_waited_for", "", kept_stop_case::asked_t::request_waited_for, 0},
  {"with_a_request_tested", "", kept_stop_case::asked_t::request_tested, 0},
  {"with_a_request_left_alone", "", kept_stop_case::asked_t::request_left_alone, 0},
  {"with_its_request_destroyed", "", kept_stop_case::asked_t::request_destroyed, 0},
  {"of_a_job_that_exits_before_it_registers", "exit_before_register", kept_stop_case::asked_t::blocking, 33},
};

INSTANTIATE_TEST_SUITE_P (job, kept_stop, testing::ValuesIn (kept_stop_cases),
                          [] (const auto &info) { return std::string (info.param.name); });

// A wait for the start of an id the dispatcher never issued, begun while
// the dispatcher does not answer (its replies held for longer than the
// wait's first look waits for them, so that they come late): the wait
// ends with 35, as it does when the dispatcher answers at once, and the id
// is not told as ended, for this object or a new one.
TEST (missed_notices, a_late_dispatcher_never_makes_an_id_it_never_issued_end)
{
  Orvapi::init ();
  dispatcher_host_process host (host_kind::tcp);
  ASSERT_GT (host.port, 0);
  tcp_relay relay (host.port);
  ASSERT_GT (relay.port, 0);
  manager_holder program;
  ASSERT_TRUE (connect_to (program.manager, relay.port).ok ());
  constexpr int never_issued = 999;
  Orvapi_job_t *job = object_of (program.manager, never_issued);
  relay.count_requests_of ("RMT_EVENT_GET_CALC_JOBS");
  relay.hold_replies (true);
  call_aside waiting ([job] { return job->wait_for_start (); });
  ASSERT_TRUE (eventually ([&relay] { return relay.requests_counted () > 0; }, 200000));
  // Longer than the wait's first look waits for its answers (3 s).
  std::this_thread::sleep_for (std::chrono::milliseconds (3500));
  relay.hold_replies (false);
  const Orvapi_error_t started = waiting.get ();
  EXPECT_EQ (started.id (), 35) << started.description ();
  EXPECT_EQ (job->is_job_started (), 0);
  EXPECT_EQ (job->is_job_ended (), 0);
  Orvapi_job_t *again = object_of (program.manager, never_issued);
  EXPECT_EQ (again->wait_for_start ().id (), 35);
  EXPECT_EQ (again->is_job_ended (), 0);
  Orvapi::orvn_free_job (again);
  Orvapi::orvn_free_job (job);
}

namespace
{

// The single job process the host has started since `before` was taken
// (its job processes then), once there is one; -1 when none comes.
int new_job_process (const dispatcher_host_process &host, const std::vector<int> &before)
{
  int found = -1;
  (void) eventually (
    [&] {
      for (int process : host.job_processes ())
        if (std::find (before.begin (), before.end (), process) == before.end ())
          found = process;
      return found > 0;
    },
    60000);
  return found;
}

// Stops a job process, once the stop has taken effect on all its threads
// (until then a thread may take what comes meanwhile), and resumes it when
// the test is done with it, or at wait_limit should the test hang
// meanwhile; says which.
class stopped_process
{
public:
  explicit stopped_process (int process_) : process (process_)
  {
    stopped = stop_process (process, static_cast<int> (std::chrono::milliseconds (wait_limit).count ()));
    guard = std::thread ([this] {
      std::unique_lock<std::mutex> hold (mutex);
      if (!changed.wait_for (hold, wait_limit, [this] { return done; }))
        resumed_at_the_limit = true;
      kill (process, SIGCONT);
    });
  }
  stopped_process (const stopped_process &) = delete;
  stopped_process &operator= (const stopped_process &) = delete;
  ~stopped_process () { resume (); }

  void resume ()
  {
    {
      std::lock_guard<std::mutex> hold (mutex);
      done = true;
    }
    changed.notify_all ();
    if (guard.joinable ())
      guard.join ();
  }

  const int process;
  bool stopped = false;
  std::atomic<bool> resumed_at_the_limit {false};

private:
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::thread guard;
};

using steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The library's own periods: a watch of kept stops, and a wait for a start,
// look again every look_period without the notice; the first look of a
// wait for a start waits first_look_wait for its answers.
constexpr milliseconds look_period (2000);
constexpr milliseconds first_look_wait (3000);
// What a loaded machine may add to a look's period, and to the way of a
// request to the relay: threads woken late.
constexpr milliseconds wake_slack (1000);

long long ms_of (steady::duration span)
{
  return std::chrono::duration_cast<milliseconds> (span).count ();
}

// When the first frame of event `name` from the program passed the relay;
// nothing while none has.
std::optional<steady::time_point> first_sent (tcp_relay &relay, const std::string &name)
{
  for (const tcp_relay::frame_seen_t &frame : relay.frames_seen ())
    if (frame.from_client && frame.name == name)
      return frame.at;
  return std::nullopt;
}

// The longest that the dispatcher took to answer a question of event
// `name` as the relay saw it (the question passing, then its answer,
// matched in order; an answer the relay dropped counts too): what a look's
// answer takes on this machine now.
steady::duration longest_round_trip (tcp_relay &relay, const std::string &name)
{
  std::vector<steady::time_point> asked;
  size_t answered = 0;
  steady::duration longest {};
  for (const tcp_relay::frame_seen_t &frame : relay.frames_seen ())
    if (frame.name != name)
      continue;
    else if (frame.from_client)
      asked.push_back (frame.at);
    else if (answered < asked.size ())
      longest = std::max (longest, frame.at - asked[answered++]);
  return longest;
}

// The owner's wait for the start of its object of the job, on a thread of
// its own: the moment the owner, which hears every notice, learnt of it.
class start_seen_by_owner
{
public:
  explicit start_seen_by_owner (Orvapi_job_t *owned)
    : waiting ([this, owned] {
        const Orvapi_error_t started = owned->wait_for_start ();
        at = steady::now ();
        return started;
      })
  {
  }
  // Once the job has started.
  steady::time_point moment ()
  {
    const Orvapi_error_t started = waiting.get ();
    EXPECT_TRUE (started.ok ()) << started.description ();
    return at;
  }

private:
  steady::time_point at;
  call_aside waiting;
};

}

// A program polls a stop kept for a job it launched (the job's start
// notice lost) while another of its threads makes a blocking call to a job
// that reads nothing (stopped), which holds the manager's connection until
// its answer: no test waits for that call, and the stop reaches its job
// meanwhile.
TEST (missed_notices, a_test_of_a_kept_stop_never_waits_for_another_threads_blocking_call)
{
  Orvapi::init ();
  notices_dropped_for_the_program setup ("");
  ASSERT_TRUE (setup.ready);
  int busy_id = -1;
  Orvapi_job_t *busy = launch_paused (setup.program.manager, busy_id);
  ASSERT_FALSE (HasFailure ());
  const std::vector<int> before = setup.host.job_processes ();
  ASSERT_EQ (before.size (), 1u);
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int id = -1;
  ASSERT_TRUE (setup.program->launch_job (params, &id).ok ());
  Orvapi_job_t *job = object_of (setup.program.manager, id);
  Orvapi_request_t stop;
  ASSERT_TRUE (job->stop (&stop).ok ());

  stopped_process paused (before.front ());
  ASSERT_TRUE (paused.stopped);
  std::atomic<bool> call_ended {false};
  call_aside blocking ([busy, &call_ended] {
    Orvapi_job_state_t state = ORVN_STATE_INVALID;
    const Orvapi_error_t asked = busy->state (&state);
    call_ended = true;
    return asked;
  });
  // The call's question has reached the stopped job (which takes nothing
  // since it stopped).
  ASSERT_TRUE (eventually ([&] { return unread_at_the_client_of (setup.host.port, paused.process) > 0; }, 60000));
  using std::chrono::milliseconds;
  int answered = 0;
  // The longest test, and the longest that the sleep between two tests
  // overslept: how late the machine's load lets this thread run.
  auto longest = std::chrono::steady_clock::duration::zero ();
  auto overslept = std::chrono::steady_clock::duration::zero ();
  const auto tests_began = std::chrono::steady_clock::now ();
  while (answered == 0)
    {
      const auto before_test = std::chrono::steady_clock::now ();
      ASSERT_TRUE (stop.test (answered).ok ());
      const auto tested = std::chrono::steady_clock::now ();
      longest = std::max (longest, tested - before_test);
      if (answered == 0)
        {
          std::this_thread::sleep_for (milliseconds (5));
          overslept = std::max (overslept, std::chrono::steady_clock::now () - tested - milliseconds (5));
        }
    }
  const auto held_for = std::chrono::steady_clock::now () - tests_began;
  const bool answered_while_held = !call_ended.load ();
  paused.resume ();
  EXPECT_FALSE (paused.resumed_at_the_limit.load ());
  // A test that waited for the blocking call would end only once the job
  // is resumed, after the loop; one that waited for a turn of another
  // thread's, seconds. One that does not takes microseconds, unless the
  // machine keeps this thread from running as long as it kept it from
  // waking after a sleep.
  const auto bound = overslept + milliseconds (500);
  auto ms = [] (auto span) { return std::chrono::duration_cast<milliseconds> (span).count (); };
  EXPECT_LT (longest, bound) << "the longest test took " << ms (longest) << " ms, with the call held " << ms (held_for)
                             << " ms and sleeps overslept by up to " << ms (overslept) << " ms";
  EXPECT_TRUE (answered_while_held);
  const Orvapi_error_t stopped = stop.wait ();
  EXPECT_TRUE (stopped.ok ()) << stopped.description ();
  const Orvapi_error_t called = blocking.get ();
  EXPECT_TRUE (called.ok ()) << called.description ();
  EXPECT_TRUE (busy->stop ().ok ());
  Orvapi::orvn_free_job (job);
  Orvapi::orvn_free_job (busy);
}

// Two jobs the program launched keep its stops, their start notices lost:
// one job is held back from registering (its process stopped) while a
// thread waits on its blocking stop; the other registers, and the program
// tests its stop's request every 5 s. That stop goes all the same, and so
// does the first once its job registers.
TEST (missed_notices, a_kept_stop_tested_now_and_then_goes_beside_another_jobs_kept_stop)
{
  Orvapi::init ();
  notices_dropped_for_the_program setup ("", {"ORVANE_STAND_IN_REGISTER_MS=2000"});
  ASSERT_TRUE (setup.ready);
  dispatcher_host_process &host = setup.host;
  manager_holder &program = setup.program;
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int held_id = -1;
  ASSERT_TRUE (program->launch_job (params, &held_id).ok ());
  const int held_process = new_job_process (host, {});
  ASSERT_GT (held_process, 0);
  stopped_process held_back (held_process);
  ASSERT_TRUE (held_back.stopped);
  Orvapi_job_t *held = object_of (program.manager, held_id);
  call_aside held_stop ([held] { return held->stop (); });

  int id = -1;
  ASSERT_TRUE (program->launch_job (params, &id).ok ());
  Orvapi_job_t *job = object_of (program.manager, id);
  Orvapi_job_t *owned = object_of (setup.owner.manager, id);
  start_seen_by_owner start (owned);
  Orvapi_request_t stop;
  ASSERT_TRUE (job->stop (&stop).ok ());
  const auto limit = std::chrono::steady_clock::now () + wait_limit;
  int answered = 0;
  while (answered == 0 && std::chrono::steady_clock::now () < limit)
    {
      std::this_thread::sleep_for (std::chrono::seconds (5));
      ASSERT_TRUE (stop.test (answered).ok ());
    }
  ASSERT_EQ (answered, 1) << "the stop tested every 5 s did not go";
  const Orvapi_error_t stopped = stop.wait ();
  EXPECT_TRUE (stopped.ok ()) << stopped.description ();
  // It went at the watch's first look after the job's start, not at a
  // test: within a look's period and a look's answer.
  const steady::time_point started_at = start.moment ();
  const std::optional<steady::time_point> sent = first_sent (setup.relay, "RMT_EVENT_STOP");
  ASSERT_TRUE (sent.has_value ());
  const steady::duration answer = longest_round_trip (setup.relay, "RMT_EVENT_GET_CALC_JOBS");
  EXPECT_LT (*sent - started_at, look_period + answer + wake_slack)
    << "the stop went " << ms_of (*sent - started_at) << " ms after the job's start; a look's answer took up to "
    << ms_of (answer) << " ms";
  Orvapi::orvn_free_job (owned);

  held_back.resume ();
  const Orvapi_error_t held_stopped = held_stop.get ();
  EXPECT_TRUE (held_stopped.ok ()) << held_stopped.description ();
  EXPECT_FALSE (held_back.resumed_at_the_limit.load ());
  EXPECT_GT (setup.relay.notices_dropped (), 0);
  Orvapi::orvn_free_job (job);
  Orvapi::orvn_free_job (held);
}

// A wait for the start of a job another program launched (queued; it never
// registers), begun while the dispatcher's replies are held back for
// longer than the wait gives them, with every notice lost: the job is
// killed meanwhile. The late answers of the wait's first look still count:
// the dispatcher held the job, so its queue's later silence tells its end
// (0, and the job ended), never 35.
TEST (missed_notices, a_wait_for_a_start_takes_the_late_answers_of_its_first_look)
{
  Orvapi::init ();
  notices_dropped_for_the_program setup ("never_register");
  ASSERT_TRUE (setup.ready);
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int id = -1;
  ASSERT_TRUE (setup.owner->launch_job (params, &id).ok ());
  Orvapi_job_t *job = object_of (setup.program.manager, id);
  setup.relay.count_requests_of ("RMT_EVENT_QUEUE_JOB_IDS");
  setup.relay.hold_replies (true);
  call_aside waiting ([job] { return job->wait_for_start (); });
  ASSERT_TRUE (eventually ([&setup] { return setup.relay.requests_counted () > 0; }, 200000));
  // Longer than the wait's first look waits for its answers (3 s).
  std::this_thread::sleep_for (std::chrono::milliseconds (3500));
  Orvapi_job_t *owned = object_of (setup.owner.manager, id);
  Orvapi_request_t kill_stop;
  ASSERT_TRUE (owned->stop (&kill_stop).ok ());
  // Freed before it registered: the job is killed.
  Orvapi::orvn_free_job (owned);
  EXPECT_EQ (kill_stop.wait ().id (), 33);
  Orvapi_job_t *seen = object_of (setup.owner.manager, id);
  EXPECT_TRUE (eventually ([seen] { return seen->is_job_ended () == 1; }, 200000));
  Orvapi::orvn_free_job (seen);
  setup.relay.hold_replies (false);

  const Orvapi_error_t started = waiting.get ();
  EXPECT_TRUE (started.ok ()) << started.description ();
  EXPECT_EQ (job->is_job_ended (), 1);
  Orvapi::orvn_free_job (job);
}

// How a program waits on a job whose notices are lost (its start comes 3 s
// after its launch) while the relay also drops one answer of the program's
// first look at the dispatcher: its queue, or its running jobs.
struct lost_answer_case
{
  const char *name;
  const char *dropped;
  enum class call_t
  {
    // The program launched the job and asked it to stop before it
    // registered, blocking or with a request it waits for.
    blocking_stop,
    stop_waited_for,
    // Another program launched it; the program waits for its start.
    wait_for_start,
  } call;
  // The call begins once the job runs (the owner has seen it start).
  bool after_start = false;
};

class lost_answer : public testing::TestWithParam<lost_answer_case>
{
};

// One answer that never comes holds nothing up: the next look goes when it
// is due, and its answers tell. A kept stop goes within a look's period and
// a look's answer of the job's start (as the owner, who hears every notice,
// learns it); a wait for a start ends within the wait's first look, a
// period and an answer, and within an answer when the job runs already (a
// running-jobs answer that names it is enough). Without the next look,
// neither would go before the relay cut the line.
TEST_P (lost_answer, holds_up_no_later_look)
{
  using call_t = lost_answer_case::call_t;
  const lost_answer_case &c = GetParam ();
  Orvapi::init ();
  notices_dropped_for_the_program setup ("", {"ORVANE_STAND_IN_REGISTER_MS=3000"});
  ASSERT_TRUE (setup.ready);
  tcp_relay &relay = setup.relay;
  const bool waits_for_start = c.call == call_t::wait_for_start;
  manager_holder &launcher = waits_for_start ? setup.owner : setup.program;
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int id = -1;
  ASSERT_TRUE (launcher->launch_job (params, &id).ok ());
  Orvapi_job_t *owned = object_of (setup.owner.manager, id);
  start_seen_by_owner start (owned);
  Orvapi_job_t *job = object_of (setup.program.manager, id);
  std::optional<steady::time_point> started_at;
  if (c.after_start)
    started_at = start.moment ();
  relay.drop_replies_of (c.dropped, 1);

  const steady::time_point began = steady::now ();
  steady::time_point returned_at;
  std::future<Orvapi_error_t> call = std::async (std::launch::async, [&c, job, &returned_at] {
    Orvapi_error_t outcome;
    if (c.call == call_t::blocking_stop)
      outcome = job->stop ();
    else if (c.call == call_t::stop_waited_for)
      {
        Orvapi_request_t request;
        outcome = job->stop (&request);
        if (outcome.ok ())
          outcome = request.wait ();
      }
    else
      outcome = job->wait_for_start ();
    returned_at = steady::now ();
    return outcome;
  });
  // What the call waits for: the stop on its way, or the wait's end. A
  // call held up for good is ended by the relay's cut (5).
  const bool went = waits_for_start
                      ? call.wait_for (std::chrono::seconds (60)) == std::future_status::ready
                      : eventually ([&relay] { return first_sent (relay, "RMT_EVENT_STOP").has_value (); }, 60000);
  if (!went)
    relay.cut ();
  const Orvapi_error_t outcome = call.get ();
  ASSERT_TRUE (went) << "nothing went in 60 s after the lost answer; the call gave " << outcome.description ();
  EXPECT_TRUE (outcome.ok ()) << outcome.description ();
  if (!started_at)
    started_at = start.moment ();
  const steady::duration answer = longest_round_trip (relay, "RMT_EVENT_GET_CALC_JOBS");
  const steady::time_point done_at = waits_for_start ? returned_at : *first_sent (relay, "RMT_EVENT_STOP");
  const steady::time_point from = std::max (*started_at, began);
  const steady::duration periods = c.after_start     ? milliseconds (0)
                                   : waits_for_start ? first_look_wait + look_period
                                                     : look_period;
  EXPECT_LT (done_at - from, periods + answer + wake_slack)
    << ms_of (done_at - from) << " ms after the job's start or the call, the later; a look's answer took up to "
    << ms_of (answer) << " ms";
  // The answers the relay dropped. The one of a look that also named the
  // job as running may pass the relay after the call returned: the wait
  // does not wait for it.
  const auto dropped = [&relay, &c] {
    int count = 0;
    for (const tcp_relay::frame_seen_t &frame : relay.frames_seen ())
      count += frame.dropped && frame.name == c.dropped;
    return count;
  };
  EXPECT_TRUE (eventually ([&dropped] { return dropped () > 0; }, 60000));
  EXPECT_EQ (dropped (), 1);
  if (waits_for_start)
    {
      EXPECT_EQ (job->is_job_started (), 1);
      EXPECT_TRUE (owned->stop ().ok ());
    }
  else
    EXPECT_TRUE (eventually ([owned] { return owned->is_job_ended () == 1; }, 60000));
  Orvapi::orvn_free_job (job);
  Orvapi::orvn_free_job (owned);
}

const lost_answer_case lost_answer_cases[] = {
  {"a_blocking_stop_past_a_lost_queue_answer", "RMT_EVENT_QUEUE_JOB_IDS", lost_answer_case::call_t::blocking_stop},
  {"a_stop_waited_for_past_a_lost_queue_answer", "RMT_EVENT_QUEUE_JOB_IDS", lost_answer_case::call_t::stop_waited_for},
  {"a_blocking_stop_past_a_lost_running_jobs_answer", "RMT_EVENT_GET_CALC_JOBS",
   lost_answer_case::call_t::blocking_stop},
  {"a_wait_for_a_start_past_a_lost_queue_answer", "RMT_EVENT_QUEUE_JOB_IDS", lost_answer_case::call_t::wait_for_start},
  {"a_wait_for_a_start_past_a_lost_running_jobs_answer", "RMT_EVENT_GET_CALC_JOBS",
   lost_answer_case::call_t::wait_for_start},
  {"a_wait_for_the_start_of_a_running_job_past_a_lost_queue_answer", "RMT_EVENT_QUEUE_JOB_IDS",
   lost_answer_case::call_t::wait_for_start, true},
};

INSTANTIATE_TEST_SUITE_P (look, lost_answer, testing::ValuesIn (lost_answer_cases),
                          [] (const auto &info) { return std::string (info.param.name); });
