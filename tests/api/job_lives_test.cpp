// Job objects over what happens while the program is away from its
// dispatcher, through Orvapi.h alone: the table of Orvapi_job.h (what the
// old object's calls and waits give, away and connected again, after a
// disconnect, a loss, a failed connect elsewhere with or without reports
// from the other dispatcher, and a restart of the dispatcher, for a job
// that ran on, ended, ended with another job taking its id, or had not
// registered), a launch kept over a reconnect, a console job that tries to
// take the id of a running job, and waits across a failed connect. The
// program reaches its dispatcher through a relay, which the tests cut (a
// loss) or lead to a dispatcher started again (the same address).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Orvapi.h"
#include "support/child_processes.h"
#include "support/client_test_guards.h"
#include "support/client_test_support.h"
#include "support/dispatcher_host_process.h"
#include "support/held_port.h"
#include "support/tcp_relay.h"

extern char **environ;

namespace
{

using namespace client_test;
using host_kind = dispatcher_host_process::kind_t;

Orvapi_error_t connect_to (Orvapi_manager_t *manager, int port, const char *user = nullptr)
{
  Orvapi_connection_options_t options;
  options.set_remote_ip ("127.0.0.1");
  options.set_port (port);
  if (user)
    {
      Orvapi_string crypted;
      EXPECT_TRUE (Orvapi::encrypt_password_checked (Orvapi_string ("secret"), crypted).ok ());
      options.set_user_name_and_crypted_password (user, crypted.c_str ());
    }
  return manager->connect_to_dispatcher (options);
}

// Launches an example model; the job's id.
int launch (Orvapi_manager_t *manager)
{
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int id = -1;
  Orvapi_error_t launched = manager->launch_job (params, &id);
  EXPECT_TRUE (launched.ok ()) << launched.description ();
  return id;
}

Orvapi_job_t *object_of (Orvapi_manager_t *manager, int id)
{
  Orvapi_job_t *job = nullptr;
  EXPECT_TRUE (manager->get_job_by_id (id, job).ok ());
  return job;
}

void wait_paused (Orvapi_job_t *job)
{
  Orvapi_error_t started = bounded ([job] { return job->wait_for_start (); });
  EXPECT_TRUE (started.ok ()) << started.description ();
  Orvapi_error_t paused = bounded ([job] { return job->wait_for_state (ORVN_STATE_PAUSED); });
  EXPECT_TRUE (paused.ok ()) << paused.description ();
}

// Stops the job `id` through `manager` and waits until the manager has
// seen it end.
void stop_and_see_end (Orvapi_manager_t *manager, int id)
{
  Orvapi_job_t *job = object_of (manager, id);
  Orvapi_error_t stopped = bounded ([job] { return job->stop (); });
  EXPECT_TRUE (stopped.ok ()) << stopped.description ();
  EXPECT_TRUE (eventually ([job] { return job->is_job_ended () == 1; }));
  Orvapi::orvn_free_job (job);
}

// An object of the job that runs under `id` for `manager`, once one does:
// objects made before it started (which belong to the job that had the id)
// are freed on the way, at once, as their jobs do not run.
Orvapi_job_t *running_job (Orvapi_manager_t *manager, int id)
{
  Orvapi_job_t *found = nullptr;
  EXPECT_TRUE (eventually ([&] {
    Orvapi_job_t *probe = object_of (manager, id);
    if (probe->is_job_started () == 1 && probe->is_job_ended () == 0)
      {
        found = probe;
        return true;
      }
    Orvapi::orvn_free_job (probe);
    return false;
  }));
  return found;
}

// Ends whatever job `id` names for `manager` now (one that registers late
// included), and waits for its end.
void end_job (Orvapi_manager_t *manager, int id)
{
  Orvapi_job_t *job = object_of (manager, id);
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  if (bounded ([job] { return job->wait_for_start (); }).ok () && job->state (&state).ok ())
    (void) bounded ([job] { return job->stop (); });
  Orvapi::orvn_free_job (job);
}

// A console job that the test starts itself, as a program other than the
// dispatcher may start one: it registers with the dispatcher at `port`
// under job id `id`. Its standard error is kept; it is killed and reaped
// when the object goes.
class console_job
{
public:
  console_job (int port, int id)
  {
    int errors[2];
    if (pipe2 (errors, O_CLOEXEC) != 0)
      {
        ADD_FAILURE () << "pipe2 failed";
        return;
      }
    const std::string model = example ("black_oil.data");
    const std::vector<std::string> arguments = {STAND_IN_CONSOLE_PATH, "--no-gui", "--queue-id=" + std::to_string (id),
                                                "--dispatcher-task-port=" + std::to_string (port),
                                                "--dispatcher-ip=127.0.0.1", model};
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
      argv.push_back (const_cast<char *> (argument.c_str ()));
    argv.push_back (nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, errors[1], 2);
    if (posix_spawn (&pid, STAND_IN_CONSOLE_PATH, &actions, nullptr, argv.data (), environ) != 0)
      {
        pid = -1;
        ADD_FAILURE () << "cannot start the console job";
      }
    posix_spawn_file_actions_destroy (&actions);
    close (errors[1]);
    error_output = errors[0];
  }
  console_job (const console_job &) = delete;
  console_job &operator= (const console_job &) = delete;
  ~console_job ()
  {
    if (pid > 0)
      {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
      }
    if (error_output >= 0)
      close (error_output);
  }

  // Whether it exited within `limit_ms`; its exit code then goes to *code.
  bool exited_within (int limit_ms, int *code)
  {
    int status = 0;
    if (pid <= 0 || !eventually ([&] { return waitpid (pid, &status, WNOHANG) == pid; }, limit_ms))
      return false;
    pid = -1;
    *code = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return true;
  }

  // What it wrote on its standard error, once it has exited.
  std::string errors ()
  {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read (error_output, buffer, sizeof buffer)) > 0)
      text.append (buffer, static_cast<size_t> (got));
    return text;
  }

private:
  pid_t pid = -1;
  int error_output = -1;
};

std::string text_of_file (const std::string &path)
{
  std::ifstream file (path);
  std::stringstream text;
  text << file.rdbuf ();
  return text.str ();
}

// What happened while the program was away from its dispatcher.
enum class away_t
{
  // The program disconnected, and connects again.
  plain_disconnect,
  // The program's connection was lost (the dispatcher runs on).
  loss,
  // The program tried another address where nothing listens (10).
  failed_connect,
  // The program tried another dispatcher, which registered it, told it
  // "job 0 ended" and refused its password (80).
  failed_connect_after_reports,
  // The dispatcher died while the program was connected, and was started
  // again at its address.
  restart_while_connected,
  // The program disconnected, and meanwhile the dispatcher died and was
  // started again at its address.
  restart_while_disconnected,
};

// What happened to the old object's job meanwhile.
enum class fate_t
{
  // It runs on, paused (not after a restart: the jobs go with their
  // dispatcher).
  ran_on,
  // It ended (another client stopped it; a restart ended it).
  ended,
  // It ended, and another job took its id (a console job registering
  // under it; after a restart, the new dispatcher's first job).
  id_taken,
  // It was launched by the program and has not registered yet (it
  // registers 6 s after its launch).
  never_registered,
};

// What the old object's calls and waits give, in this order: state,
// is_job_started, is_job_ended, wait_for_start, wait_for_state (paused),
// stop.
struct calls_t
{
  int state;
  int started;
  int ended;
  int wait_start;
  int wait_state;
  int stop;

  bool operator== (const calls_t &) const = default;
};

std::ostream &operator<< (std::ostream &out, const calls_t &calls)
{
  return out << "{state " << calls.state << ", started " << calls.started << ", ended " << calls.ended
             << ", wait_for_start " << calls.wait_start << ", wait_for_state " << calls.wait_state << ", stop "
             << calls.stop << "}";
}

// The results the job header names.
// While the program is not connected, whatever happened.
const calls_t not_connected {83, 0, 0, 6, 83, 83};
// The job runs on for the object (the same job, or one the library cannot
// tell from it).
const calls_t runs_on {0, 1, 0, 0, 0, 0};
// The client knows the job ended.
const calls_t end_known {33, 1, 1, 0, 33, 33};
// The client lost sight of the job for good.
const calls_t lost_sight {33, 1, 1, 33, 33, 33};
// A launch that has not registered yet: the waits wait for it.
const calls_t awaited {35, 0, 0, 0, 0, 0};

calls_t calls_of (Orvapi_job_t *job)
{
  calls_t seen {};
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  seen.state = job->state (&state).id ();
  seen.started = job->is_job_started ();
  seen.ended = job->is_job_ended ();
  seen.wait_start = bounded ([job] { return job->wait_for_start (); }).id ();
  seen.wait_state = bounded ([job] { return job->wait_for_state (ORVN_STATE_PAUSED); }).id ();
  seen.stop = bounded ([job] { return job->stop (); }).id ();
  return seen;
}

struct away_row_t
{
  const char *name;
  away_t away;
  fate_t fate;
  // Connected again.
  calls_t connected;
};

void PrintTo (const away_row_t &row, std::ostream *out)
{
  *out << row.name;
}

const away_row_t away_rows[] = {
  {"plain_disconnect__ran_on", away_t::plain_disconnect, fate_t::ran_on, runs_on},
  {"plain_disconnect__ended", away_t::plain_disconnect, fate_t::ended, end_known},
  {"plain_disconnect__id_taken", away_t::plain_disconnect, fate_t::id_taken, runs_on},
  {"plain_disconnect__never_registered", away_t::plain_disconnect, fate_t::never_registered, awaited},
  {"loss__ran_on", away_t::loss, fate_t::ran_on, lost_sight},
  {"loss__ended", away_t::loss, fate_t::ended, lost_sight},
  {"loss__id_taken", away_t::loss, fate_t::id_taken, lost_sight},
  {"loss__never_registered", away_t::loss, fate_t::never_registered, lost_sight},
  {"failed_connect__ran_on", away_t::failed_connect, fate_t::ran_on, runs_on},
  {"failed_connect__ended", away_t::failed_connect, fate_t::ended, end_known},
  {"failed_connect__id_taken", away_t::failed_connect, fate_t::id_taken, runs_on},
  {"failed_connect__never_registered", away_t::failed_connect, fate_t::never_registered, awaited},
  {"failed_connect_after_reports__ran_on", away_t::failed_connect_after_reports, fate_t::ran_on, runs_on},
  {"failed_connect_after_reports__ended", away_t::failed_connect_after_reports, fate_t::ended, end_known},
  {"failed_connect_after_reports__id_taken", away_t::failed_connect_after_reports, fate_t::id_taken, runs_on},
  {"failed_connect_after_reports__never_registered", away_t::failed_connect_after_reports,
   fate_t::never_registered, awaited},
  {"restart_while_connected__ended", away_t::restart_while_connected, fate_t::ended, lost_sight},
  {"restart_while_connected__id_taken", away_t::restart_while_connected, fate_t::id_taken, lost_sight},
  {"restart_while_connected__never_registered", away_t::restart_while_connected, fate_t::never_registered,
   lost_sight},
  {"restart_while_disconnected__ended", away_t::restart_while_disconnected, fate_t::ended, end_known},
  {"restart_while_disconnected__id_taken", away_t::restart_while_disconnected, fate_t::id_taken, runs_on},
  {"restart_while_disconnected__never_registered", away_t::restart_while_disconnected, fate_t::never_registered,
   end_known},
};

class job_lives : public ::testing::Test
{
protected:
  void SetUp () override { Orvapi::init (); }
  void TearDown () override
  {
    EXPECT_TRUE (eventually ([] { return child_processes ().empty (); }, 40000))
      << child_processes ().size () << " child processes left";
  }
};

class away_table : public job_lives, public ::testing::WithParamInterface<away_row_t>
{
};

// One row of the table: job 0 is the program's, on a dispatcher of its
// own; another client (the bystander) stops jobs and starts new ones; the
// old object is asked while the program is away and once it is connected
// again.
TEST_P (away_table, the_old_object_gives_what_the_job_header_names)
{
  const away_row_t &row = GetParam ();
  const bool restart = row.away == away_t::restart_while_connected || row.away == away_t::restart_while_disconnected;
  std::vector<std::string> environment;
  if (row.fate == fate_t::never_registered)
    environment.push_back ("ORVANE_STAND_IN_REGISTER_MS=6000");
  auto host = std::make_unique<dispatcher_host_process> (host_kind::tcp, environment);
  tcp_relay relay (host->port);
  ASSERT_GT (relay.port, 0);
  manager_holder program, bystander;
  ASSERT_TRUE (connect_to (program.manager, relay.port).ok ());
  ASSERT_TRUE (connect_to (bystander.manager, host->port).ok ());
  ASSERT_EQ (launch (program.manager), 0);
  Orvapi_job_t *old = object_of (program.manager, 0);
  if (row.fate != fate_t::never_registered)
    wait_paused (old);

  std::unique_ptr<dispatcher_host_process> other;
  switch (row.away)
    {
    case away_t::plain_disconnect:
    case away_t::restart_while_disconnected:
      program->disconnect ();
      break;
    case away_t::loss:
      relay.cut ();
      break;
    case away_t::failed_connect:
      {
        held_port refusing (0, false);
        EXPECT_EQ (connect_to (program.manager, refusing.port).id (), 10);
        break;
      }
    case away_t::failed_connect_after_reports:
      other = std::make_unique<dispatcher_host_process> (
        host_kind::tcp, std::vector<std::string> {"DISPATCHER_HOST_FAULT=report_then_refuse_password"});
      EXPECT_EQ (connect_to (program.manager, other->port, "someone").id (), 80);
      break;
    case away_t::restart_while_connected:
      break;
    }

  std::unique_ptr<console_job> taker;
  // The bystander's object of the job that took the id.
  Orvapi_job_t *next = nullptr;
  if (restart)
    {
      host->kill_now ();
      host = std::make_unique<dispatcher_host_process> (host_kind::tcp, environment);
      relay.retarget (host->port);
      ASSERT_TRUE (connect_to (bystander.manager, host->port).ok ());
      if (row.fate == fate_t::id_taken)
        {
          ASSERT_EQ (launch (bystander.manager), 0);
          next = object_of (bystander.manager, 0);
        }
    }
  else if (row.fate == fate_t::ended || row.fate == fate_t::id_taken)
    {
      stop_and_see_end (bystander.manager, 0);
      if (row.fate == fate_t::id_taken)
        {
          taker = std::make_unique<console_job> (host->port, 0);
          next = running_job (bystander.manager, 0);
        }
    }
  if (next)
    wait_paused (next);
  ASSERT_TRUE (eventually ([&program] { return program->is_connected () == 0; }));

  EXPECT_EQ (calls_of (old), not_connected) << "away";
  Orvapi_error_t back = connect_to (program.manager, relay.port);
  ASSERT_TRUE (back.ok ()) << back.description ();
  EXPECT_EQ (calls_of (old), row.connected) << "connected again";

  end_job (bystander.manager, 0);
  Orvapi::orvn_free_job (next);
  EXPECT_LT (milliseconds_of ([old] { Orvapi::orvn_free_job (old); }), 10000);
  program.free ();
  bystander.free ();
}

INSTANTIATE_TEST_SUITE_P (rows, away_table, ::testing::ValuesIn (away_rows),
                          [] (const auto &info) { return std::string (info.param.name); });

// A stop asked through the object of a job launched by the program, which
// has not registered yet, after a disconnect and a connect to the same
// dispatcher (and after a connect while connected): it waits for the job's
// registration and ends the job, as it does without the reconnect.
TEST_F (job_lives, a_stop_asked_before_the_launched_job_registers_waits_for_it_over_a_reconnect)
{
  dispatcher_host_process host (host_kind::tcp, {"ORVANE_STAND_IN_REGISTER_MS=3000"});
  manager_holder program;
  ASSERT_TRUE (connect_to (program.manager, host.port).ok ());
  const auto launched_at = std::chrono::steady_clock::now ();
  const int id = launch (program.manager);
  Orvapi_job_t *job = object_of (program.manager, id);
  program->disconnect ();
  ASSERT_TRUE (connect_to (program.manager, host.port).ok ());
  ASSERT_TRUE (connect_to (program.manager, host.port).ok ());
  EXPECT_EQ (job->is_job_started (), 0);
  Orvapi_error_t stopped = bounded ([job] { return job->stop (); });
  EXPECT_TRUE (stopped.ok ()) << stopped.description ();
  // It waited for the registration, 3 s after the launch.
  EXPECT_GE (std::chrono::steady_clock::now () - launched_at, std::chrono::milliseconds (2500));
  EXPECT_TRUE (eventually ([job] { return job->is_job_ended () == 1; }));
  EXPECT_LT (milliseconds_of ([job] { Orvapi::orvn_free_job (job); }), 1000);
}

// A console job that registers under the id of a job still connected is
// refused, with the reason on its side and a line in the dispatcher's log;
// the running job and its objects go on as before.
TEST_F (job_lives, a_job_cannot_register_under_the_id_of_a_job_still_connected)
{
  dispatcher_host_process host (host_kind::tcp);
  manager_holder program;
  ASSERT_TRUE (connect_to (program.manager, host.port).ok ());
  ASSERT_EQ (launch (program.manager), 0);
  Orvapi_job_t *job = object_of (program.manager, 0);
  wait_paused (job);

  console_job taker (host.port, 0);
  int code = -1;
  ASSERT_TRUE (taker.exited_within (20000, &code)) << "the console job was taken under the id of a running job";
  EXPECT_EQ (code, 2);
  const std::string refused = "event RMT_EVENT_REGISTER_ACTOR: Wrong job id: job id 0 is held by the job with id 0 on ";
  EXPECT_NE (taker.errors ().find (refused), std::string::npos);
  const std::string log = text_of_file (host.folder + "/dispatcher.log");
  EXPECT_NE (log.find ("dispatcher warning: failed to process request from "), std::string::npos) << log;
  EXPECT_NE (log.find (refused), std::string::npos) << log;

  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  Orvapi_error_t asked = job->state (&state);
  EXPECT_TRUE (asked.ok ()) << asked.description ();
  EXPECT_EQ (state, ORVN_STATE_PAUSED);
  EXPECT_EQ (job->is_job_ended (), 0);
  Orvapi_error_t ran = job->run (Orvapi_time_moment_t (2024, MAR, 2));
  EXPECT_TRUE (ran.ok ()) << ran.description ();
  EXPECT_TRUE (bounded ([job] { return job->wait_for_state (ORVN_STATE_PAUSED); }).ok ());
  EXPECT_TRUE (bounded ([job] { return job->stop (); }).ok ());
  EXPECT_LT (milliseconds_of ([job] { Orvapi::orvn_free_job (job); }), 5000);
}

// A job started by hand under an id of its own (not one the dispatcher
// issued), registered and running, whose start notice the program missed
// (its relay drops every notice): a wait for its start finds it among the
// dispatcher's running jobs (0), although the queue, which holds only the
// jobs the dispatcher issued, does not name it.
TEST_F (job_lives, a_wait_for_the_start_of_a_job_started_by_hand_finds_it_running)
{
  dispatcher_host_process host (host_kind::tcp);
  tcp_relay relay (host.port);
  ASSERT_GT (relay.port, 0);
  relay.drop_notices (true);
  manager_holder program;
  ASSERT_TRUE (connect_to (program.manager, relay.port).ok ());
  manager_holder owner;
  ASSERT_TRUE (connect_to (owner.manager, host.port).ok ());
  constexpr int own_id = 50;
  console_job by_hand (host.port, own_id);
  // Registered: the owner, which hears every notice, has seen it start.
  Orvapi_job_t *seen = object_of (owner.manager, own_id);
  ASSERT_TRUE (eventually ([seen] { return seen->is_job_started () == 1; }, 200000));
  Orvapi_job_t *job = object_of (program.manager, own_id);
  EXPECT_EQ (job->is_job_started (), 0);
  const Orvapi_error_t started = bounded ([job] { return job->wait_for_start (); });
  EXPECT_TRUE (started.ok ()) << started.description ();
  EXPECT_EQ (job->is_job_started (), 1);
  EXPECT_GT (relay.notices_dropped (), 0);
  EXPECT_TRUE (bounded ([seen] { return seen->stop (); }).ok ());
  Orvapi::orvn_free_job (job);
  Orvapi::orvn_free_job (seen);
}

// Another dispatcher registers the program, tells it "job 0 ended", and
// fails the connect: it refuses the password (80), or never answers the job
// list (100, after 6 s). The program's job 0 on the dispatcher it stays
// with is untouched: made before the program's first connect (the first
// dispatcher it reaches is the one of such objects), or while connected.
class failed_connect : public job_lives, public ::testing::WithParamInterface<bool>
{
};

TEST_P (failed_connect, elsewhere_after_reports_reaches_no_object_of_the_dispatcher_the_program_stays_with)
{
  const bool withheld = GetParam ();
  dispatcher_host_process host (host_kind::tcp);
  dispatcher_host_process other (host_kind::tcp, {withheld ? "DISPATCHER_HOST_FAULT=report_then_withhold_job_list"
                                                            : "DISPATCHER_HOST_FAULT=report_then_refuse_password"});
  const int failure = withheld ? 100 : 80;
  manager_holder program, bystander;
  Orvapi_job_t *early = object_of (program.manager, 0);
  EXPECT_EQ (connect_to (program.manager, other.port, "someone").id (), failure);
  ASSERT_TRUE (connect_to (bystander.manager, host.port).ok ());
  ASSERT_EQ (launch (bystander.manager), 0);
  Orvapi_job_t *started = object_of (bystander.manager, 0);
  wait_paused (started);
  ASSERT_TRUE (connect_to (program.manager, host.port).ok ());
  Orvapi_job_t *job = object_of (program.manager, 0);
  EXPECT_EQ (connect_to (program.manager, other.port, "someone").id (), failure);
  ASSERT_TRUE (connect_to (program.manager, host.port).ok ());

  for (Orvapi_job_t *held : {early, job})
    {
      Orvapi_job_state_t state = ORVN_STATE_INVALID;
      Orvapi_error_t asked = held->state (&state);
      EXPECT_TRUE (asked.ok ()) << asked.description ();
      EXPECT_EQ (state, ORVN_STATE_PAUSED);
      EXPECT_EQ (held->is_job_started (), 1);
      EXPECT_EQ (held->is_job_ended (), 0);
    }
  EXPECT_TRUE (bounded ([job] { return job->stop (); }).ok ());
  EXPECT_EQ (early->state (nullptr).id (), 33);
  Orvapi::orvn_free_job (early);
  EXPECT_LT (milliseconds_of ([job] { Orvapi::orvn_free_job (job); }), 5000);
  Orvapi::orvn_free_job (started);
}

INSTANTIATE_TEST_SUITE_P (kinds, failed_connect, ::testing::Bool (), [] (const auto &info) {
  return std::string (info.param ? "job_list_withheld" : "password_refused");
});

// Two threads wait, through two objects, for a paused job to be
// calculated; the program tries another dispatcher, which tells of job 0
// and refuses the password. Both waits end with 5; connected again, both
// objects serve the job, and both threads see it pause after a run.
TEST_F (job_lives, waits_across_a_failed_connect_end_and_the_objects_serve_on)
{
  dispatcher_host_process host (host_kind::tcp);
  dispatcher_host_process other (host_kind::tcp, {"DISPATCHER_HOST_FAULT=report_then_refuse_password"});
  manager_holder program;
  ASSERT_TRUE (connect_to (program.manager, host.port).ok ());
  ASSERT_EQ (launch (program.manager), 0);
  Orvapi_job_t *one = object_of (program.manager, 0);
  Orvapi_job_t *two = object_of (program.manager, 0);
  wait_paused (one);
  auto wait_for = [] (Orvapi_job_t *job, Orvapi_job_state_t wanted) {
    return std::async (std::launch::async, [job, wanted] { return job->wait_for_state (wanted).id (); });
  };
  auto first = wait_for (one, ORVN_STATE_CALCULATED);
  auto second = wait_for (two, ORVN_STATE_CALCULATED);
  EXPECT_EQ (first.wait_for (std::chrono::milliseconds (300)), std::future_status::timeout);
  EXPECT_EQ (connect_to (program.manager, other.port, "someone").id (), 80);
  ASSERT_EQ (first.wait_for (std::chrono::seconds (20)), std::future_status::ready);
  ASSERT_EQ (second.wait_for (std::chrono::seconds (20)), std::future_status::ready);
  EXPECT_EQ (first.get (), 5);
  EXPECT_EQ (second.get (), 5);

  ASSERT_TRUE (connect_to (program.manager, host.port).ok ());
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  Orvapi_error_t asked = two->state (&state);
  EXPECT_TRUE (asked.ok ()) << asked.description ();
  EXPECT_EQ (state, ORVN_STATE_PAUSED);
  Orvapi_error_t ran = one->run (Orvapi_time_moment_t (2024, MAR, 2));
  EXPECT_TRUE (ran.ok ()) << ran.description ();
  auto paused_one = wait_for (one, ORVN_STATE_PAUSED);
  auto paused_two = wait_for (two, ORVN_STATE_PAUSED);
  ASSERT_EQ (paused_one.wait_for (std::chrono::seconds (20)), std::future_status::ready);
  ASSERT_EQ (paused_two.wait_for (std::chrono::seconds (20)), std::future_status::ready);
  EXPECT_EQ (paused_one.get (), 0);
  EXPECT_EQ (paused_two.get (), 0);
  EXPECT_TRUE (bounded ([two] { return two->stop (); }).ok ());
  EXPECT_EQ (one->state (&state).id (), 33);
  Orvapi::orvn_free_job (two);
  EXPECT_LT (milliseconds_of ([one] { Orvapi::orvn_free_job (one); }), 5000);
}

// Connects in a loop: a disconnect and a connect back, a connect while
// connected, a failed connect elsewhere and a connect back; then losses,
// each followed at once by a connect back. The object serves its paused
// job through the first three; after a loss it has lost sight of it, and
// a new object serves it.
TEST_F (job_lives, a_job_object_over_many_reconnects)
{
  dispatcher_host_process host (host_kind::tcp);
  tcp_relay relay (host.port);
  manager_holder program;
  ASSERT_TRUE (connect_to (program.manager, relay.port).ok ());
  ASSERT_EQ (launch (program.manager), 0);
  Orvapi_job_t *job = object_of (program.manager, 0);
  wait_paused (job);
  held_port refusing (0, false);
  for (int round = 0; round < 30; ++round)
    {
      SCOPED_TRACE (round);
      switch (round % 3)
        {
        case 0:
          program->disconnect ();
          break;
        case 1:
          break;
        case 2:
          EXPECT_EQ (connect_to (program.manager, refusing.port).id (), 10);
          break;
        }
      ASSERT_TRUE (connect_to (program.manager, relay.port).ok ());
      Orvapi_job_state_t state = ORVN_STATE_INVALID;
      Orvapi_error_t asked = job->state (&state);
      ASSERT_TRUE (asked.ok ()) << asked.description ();
      EXPECT_EQ (state, ORVN_STATE_PAUSED);
    }
  // A loss, and the program connects again the moment it sees the
  // connection down, before the library's threads may have told of it: the
  // object has lost sight of its job all the same, and one made after the
  // connect serves the job.
  for (int round = 0; round < 20; ++round)
    {
      SCOPED_TRACE (round);
      relay.cut ();
      while (program->is_connected () != 0)
        ;
      ASSERT_TRUE (connect_to (program.manager, relay.port).ok ());
      Orvapi_job_state_t state = ORVN_STATE_INVALID;
      Orvapi_error_t asked = job->state (&state);
      EXPECT_EQ (asked.id (), 33);
      EXPECT_NE (std::string (asked.description ()).find ("the connection to its dispatcher was lost"),
                 std::string::npos)
        << asked.description ();
      Orvapi::orvn_free_job (job);
      job = object_of (program.manager, 0);
      asked = job->state (&state);
      ASSERT_TRUE (asked.ok ()) << asked.description ();
      EXPECT_EQ (state, ORVN_STATE_PAUSED);
    }
  EXPECT_TRUE (bounded ([job] { return job->stop (); }).ok ());
  EXPECT_LT (milliseconds_of ([job] { Orvapi::orvn_free_job (job); }), 5000);
}

}
