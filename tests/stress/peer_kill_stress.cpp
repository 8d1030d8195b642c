// Kills stand-in jobs with SIGKILL at random moments while a client has
// requests in flight to them through the dispatcher, and checks what the
// client sees:
//   - every call pending on a killed job ends within 2.5 s of the kill,
//     answered or with "connection lost" (5) (or, for a call still on its
//     way when the job went, 33 or 35), never later and never with anything
//     else;
//   - the job's end reaches the client (a job killed before it registered
//     too), and nothing hangs;
//   - the dispatcher keeps serving: a second client's call to a job that
//     lives through every round is answered after each kill;
//   - no descriptor and no thread is left behind in the process (which
//     holds the client, the dispatcher and its queue manager): the counts of
//     /proc/self/fd and /proc/self/task come back to where they were.
// The kills are split between a dispatcher on TCP and one on the local
// socket. Kill moments: right after the start (usually before the job has
// registered), with requests just sent (the job reading or answering), and
// after the first answer (the job in the middle of its answers).
//
// Usage: peer_kill_stress --simulator <Orvane-con> --model <model file>
//                         [--kills N (default 12)] [--seed S]
// Exit status 0 when every check held; figures on standard output.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "dispatcher/rmt_server_pipe_loop.h"
#include "events/dispatcher_group.h"
#include "events/dispatcher_job_events.h"
#include "events/gui_con_ext_api_group.h"
#include "events/gui_ext_api_events.h"
#include "events/job_control_events.h"
#include "foundation/process_launcher.h"
#include "protocol/events/base_events.h"
#include "protocol/transport/network_init.h"
#include "protocol/transport/pipe_transport.h"
#include "protocol/connection/rmt_answer_handler.h"
#include "protocol/connection/rmt_connection.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int32_t pending_bound_ms = 2500;
constexpr auto step_bound = std::chrono::seconds (60);

struct options_t
{
  int kills = 12;
  uint64_t seed = 0;
  std::string simulator;
  std::string model;
};

// What the rounds saw, for the report.
struct figures_t
{
  int kills = 0;
  int before_registering = 0;
  int calls = 0;
  int answered = 0;
  int lost = 0;
  int reached_ended_job = 0;
  int refused_for_gone_job = 0;
  int64_t longest_end_ms = 0;
  int failures = 0;
};

void fail (figures_t &figures, const std::string &what)
{
  ++figures.failures;
  std::fprintf (stderr, "FAILED: %s\n", what.c_str ());
}

// Ends the process when one step of a round takes far too long: a hang.
class watchdog_t
{
public:
  watchdog_t ()
    : thread ([this] {
        while (!done)
          {
            std::this_thread::sleep_for (milliseconds (100));
            auto limit = deadline.load ();
            if (limit != 0 && clock_type::now ().time_since_epoch ().count () > limit)
              {
                std::fprintf (stderr, "FAILED: hang in step \"%s\"\n", step.load ());
                std::fflush (stderr);
                std::_Exit (3);
              }
          }
      })
  {
  }
  ~watchdog_t ()
  {
    done = true;
    thread.join ();
  }
  void arm (const char *what)
  {
    step = what;
    deadline = (clock_type::now () + step_bound).time_since_epoch ().count ();
  }
  void disarm () { deadline = 0; }

private:
  std::atomic<bool> done {false};
  std::atomic<const char *> step {""};
  std::atomic<clock_type::rep> deadline {0};
  std::thread thread;
};

size_t entries_of (const char *folder)
{
  std::error_code error;
  size_t count = 0;
  for (auto entry = std::filesystem::directory_iterator (folder, error);
       !error && entry != std::filesystem::directory_iterator (); entry.increment (error))
    ++count;
  return count;
}

struct resource_counts_t
{
  size_t descriptors = 0;
  size_t threads = 0;
};

resource_counts_t count_resources ()
{
  return {entries_of ("/proc/self/fd"), entries_of ("/proc/self/task")};
}

// The counts are back at `baseline` within a few seconds (threads and
// sockets of an ended job go a loop turn or two after it).
bool back_to (const resource_counts_t &baseline, resource_counts_t &now)
{
  auto until = clock_type::now () + std::chrono::seconds (10);
  do
    {
      now = count_resources ();
      if (now.descriptors <= baseline.descriptors && now.threads <= baseline.threads)
        return true;
      std::this_thread::sleep_for (milliseconds (20));
    }
  while (clock_type::now () < until);
  return false;
}

// The whole of a small /proc file; empty when it cannot be read (the
// process may have gone meanwhile).
std::string proc_file (const std::string &path)
{
  std::string text;
  int descriptor = open (path.c_str (), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0)
    return text;
  char buffer[4096];
  ssize_t count;
  while ((count = read (descriptor, buffer, sizeof buffer)) > 0)
    text.append (buffer, static_cast<size_t> (count));
  close (descriptor);
  return text;
}

// The process of this program's child started with "--queue-id=<job>", or
// -1.
pid_t job_process (int32_t job)
{
  const std::string wanted = "--queue-id=" + std::to_string (job);
  for (const auto &entry : std::filesystem::directory_iterator ("/proc"))
    {
      std::string name = entry.path ().filename ();
      if (name.empty () || name.find_first_not_of ("0123456789") != std::string::npos)
        continue;
      std::string stat = proc_file (entry.path () / "stat");
      size_t close = stat.rfind (')');
      int parent = 0;
      char state = 0;
      if (close == std::string::npos || std::sscanf (stat.c_str () + close + 1, " %c %d", &state, &parent) != 2
          || parent != getpid ())
        continue;
      std::string arguments = proc_file (entry.path () / "cmdline");
      for (size_t at = 0; at < arguments.size ();)
        {
          size_t end = std::min (arguments.find ('\0', at), arguments.size ());
          if (arguments.compare (at, end - at, wanted) == 0)
            return static_cast<pid_t> (std::stoi (name));
          at = end + 1;
        }
    }
  return -1;
}

// The names of the process's threads, for a report.
std::string thread_names ()
{
  std::string names;
  std::error_code error;
  for (auto entry = std::filesystem::directory_iterator ("/proc/self/task", error);
       !error && entry != std::filesystem::directory_iterator (); entry.increment (error))
    {
      std::string name = proc_file (entry->path () / "comm");
      if (!name.empty () && name.back () == '\n')
        name.pop_back ();
      names += (names.empty () ? "" : ", ") + name;
    }
  return names;
}

// A dispatcher on a thread of this process with the local queue manager
// starting the stand-in, and two clients of it.
class dispatcher_under_test
{
public:
  dispatcher_under_test (bool local_socket, const options_t &options, const std::string &folder_)
    : folder (folder_)
  {
    rmt_manager_config_t config;
    config.port = 0;
    if (local_socket)
      {
        config.port = -1;
        config.second_address = make_local_pipe_name ();
      }
    thread = std::make_unique<rmt_local_dispatcher_thread> (&stop, options.simulator, folder + "/dispatcher.log",
                                                            config, 10);
    rmt_error_t prepared = thread->prepare ();
    ok = prepared.ok () && thread->start () == 0;
    if (!ok)
      {
        std::fprintf (stderr, "dispatcher: %s\n", prepared.description ());
        return;
      }
    client_config.host = "127.0.0.1";
    client_config.port = thread->listening_port ();
    client_config.second_address = config.second_address;
    ok = connect (client) && connect (other_client);
  }

  ~dispatcher_under_test ()
  {
    client.join_threads (true);
    other_client.join_threads (true);
    stop = 1;
    if (thread)
      thread->join (nullptr);
  }

  // Starts a job on the model; its id, or -1.
  int32_t start_job (const std::string &model)
  {
    auto start = std::make_unique<rmt_event_start_job> ();
    int32_t job = -1;
    start->new_job_id_out = &job;
    start->script_params.model_path = model;
    rmt_event_p event = std::move (start);
    rmt_actor_id_t to = rmt_dispatcher_actor_id;
    rmt_error_t started = client.send_event (to, event, nullptr, true, 30000);
    return started.ok () ? job : -1;
  }

  bool ok = false;
  rmt_connection_t client {rmt_actor_type_t::CLIENT, std::make_unique<rmt_external_client_event_separator_t> (),
                           nullptr};
  rmt_connection_t other_client {rmt_actor_type_t::CLIENT,
                                 std::make_unique<rmt_external_client_event_separator_t> (), nullptr};

private:
  std::string folder;
  rmt_stop_flag_t stop {0};
  std::unique_ptr<rmt_local_dispatcher_thread> thread;
  rmt_manager_config_t client_config;

  bool connect (rmt_connection_t &connection)
  {
    connection.set_config (client_config);
    if (!client_config.second_address.empty ())
      connection.set_create_transport_function (create_pipe_transport);
    rmt_error_t connected = connection.connect (-1, nullptr);
    if (!connected.ok ())
      std::fprintf (stderr, "client: %s\n", connected.description ());
    return connected.ok ();
  }
};

// One request of the kinds a client asks a paused job.
rmt_event_p job_request (std::mt19937_64 &random)
{
  switch (random () % 4)
    {
    case 0:
      return std::make_unique<rmt_event_state> ();
    case 1:
      return std::make_unique<rmt_event_current_step> ();
    case 2:
      return std::make_unique<rmt_event_get_objects_names> ();
    default:
      return std::make_unique<rmt_event_get_time_moment> ();
    }
}

// The second client asks the job that lives through every round.
bool dispatcher_serves (dispatcher_under_test &dispatcher, rmt_actor_id_t bystander)
{
  rmt_event_p question = std::make_unique<rmt_event_state> ();
  rmt_actor_id_t to = bystander;
  return dispatcher.other_client.send_event (to, question, nullptr, true, 20000).ok ();
}

void kill_round (dispatcher_under_test &dispatcher, const std::string &model, std::mt19937_64 &random,
                 watchdog_t &watchdog, figures_t &figures)
{
  rmt_job_tracker_t &jobs = dispatcher.client.get_job_tracker ();
  watchdog.arm ("start a job");
  int32_t job = dispatcher.start_job (model);
  if (job < 0)
    return fail (figures, "the dispatcher did not start a job");
  rmt_actor_id_t actor = rmt_actor_id_of_job (job);
  pid_t process = -1;
  auto until = clock_type::now () + std::chrono::seconds (10);
  while ((process = job_process (job)) < 0 && clock_type::now () < until)
    std::this_thread::sleep_for (milliseconds (1));
  if (process < 0)
    return fail (figures, "no process for job " + std::to_string (job));

  const int moment = static_cast<int> (random () % 3);
  std::vector<rmt_request_handle_t> handles;
  if (moment == 0)
    ++figures.before_registering;
  else
    {
      watchdog.arm ("job registers");
      if (!jobs.wait_job_started (job, jobs.mark ()).ok () || jobs.is_job_ended (job))
        return fail (figures, "job " + std::to_string (job) + " did not start");
      handles.resize (1 + random () % 48);
      for (rmt_request_handle_t &handle : handles)
        {
          rmt_event_p request = job_request (random);
          rmt_actor_id_t to = actor;
          rmt_error_t sent = dispatcher.client.send_event (to, request, &handle, true, -1);
          if (!sent.ok ())
            fail (figures, std::string ("request not sent: ") + sent.description ());
        }
      if (moment == 2)
        (void) handles.front ().wait (pending_bound_ms); // only to kill mid-answer; checked below
      std::this_thread::sleep_for (std::chrono::microseconds (random () % 1000));
    }
  kill (process, SIGKILL);
  const auto killed = clock_type::now ();
  ++figures.kills;

  // Every call pending on the job ends within the bound.
  for (rmt_request_handle_t &handle : handles)
    {
      if (!handle.usable () || handle.done)
        {
          handle.release ();
          continue;
        }
      auto left = std::chrono::duration_cast<milliseconds> (killed + milliseconds (pending_bound_ms)
                                                            - clock_type::now ());
      rmt_error_t outcome = handle.wait (static_cast<int32_t> (std::max<int64_t> (left.count (), 0)));
      int64_t took = std::chrono::duration_cast<milliseconds> (clock_type::now () - killed).count ();
      ++figures.calls;
      if (outcome.ok ())
        ++figures.answered;
      else if (outcome.code == RMT_ERROR_CONNECTION_LOST)
        {
          ++figures.lost;
          figures.longest_end_ms = std::max (figures.longest_end_ms, took);
        }
      else if (outcome.code == RMT_ERROR_TASK_ENDED || outcome.code == RMT_ERROR_TASK_NOT_STARTED)
        {
          // Still on its way to the dispatcher when the job went. Once the
          // news of the job's end has reached the client, its answer handler
          // ends the call with 33; a request that reaches the dispatcher
          // after the job's connection has gone gets the dispatcher's 33
          // too. 35 would name a job the dispatcher never had.
          ++(outcome.code == RMT_ERROR_TASK_ENDED ? figures.reached_ended_job : figures.refused_for_gone_job);
          figures.longest_end_ms = std::max (figures.longest_end_ms, took);
        }
      else
        fail (figures, "a call pending on a killed job ended with " + std::to_string (outcome.code) + " ("
                         + outcome.description () + ") after " + std::to_string (took) + " ms");
      handle.release ();
    }

  watchdog.arm ("the job's end reaches the client");
  (void) jobs.wait_job_ended (job, jobs.mark ()); // the watchdog bounds it; any outcome ends the wait
  watchdog.arm ("the dispatcher serves the rest");
  if (!dispatcher_serves (dispatcher, rmt_actor_id_of_job (0)))
    fail (figures, "the job that lives on was not answered after a kill");
  watchdog.disarm ();
}

void run_phase (bool local_socket, int kills, const options_t &options, std::mt19937_64 &random,
                watchdog_t &watchdog, figures_t &figures)
{
  std::string folder = std::filesystem::temp_directory_path () / ("peer_kill_stress." + std::to_string (getpid ()));
  std::filesystem::remove_all (folder);
  std::filesystem::create_directories (folder + "/run");
  std::filesystem::permissions (folder + "/run", std::filesystem::perms::owner_all);
  setenv ("XDG_RUNTIME_DIR", (folder + "/run").c_str (), 1);
  std::string model = folder + "/case.data";
  std::filesystem::copy_file (options.model, model);

  resource_counts_t before = count_resources ();
  {
    watchdog.arm ("dispatcher and clients start");
    dispatcher_under_test dispatcher (local_socket, options, folder);
    if (!dispatcher.ok)
      return fail (figures, "dispatcher or clients did not start");
    // Job 0 lives through every round.
    int32_t bystander = dispatcher.start_job (model);
    rmt_job_tracker_t &bystander_jobs = dispatcher.other_client.get_job_tracker ();
    if (bystander != 0 || !bystander_jobs.wait_job_started (0, bystander_jobs.mark ()).ok ())
      return fail (figures, "the job that lives on did not start");
    if (!dispatcher_serves (dispatcher, -2))
      return fail (figures, "the job that lives on does not answer");
    watchdog.disarm ();
    resource_counts_t baseline = count_resources ();
    resource_counts_t now;
    for (int round = 0; round < kills; ++round)
      {
        kill_round (dispatcher, model, random, watchdog, figures);
        if ((round % 25 == 24 || round + 1 == kills) && !back_to (baseline, now))
          fail (figures, "after round " + std::to_string (round + 1) + ": " + std::to_string (now.descriptors)
                           + " descriptors and " + std::to_string (now.threads) + " threads, were "
                           + std::to_string (baseline.descriptors) + " and " + std::to_string (baseline.threads)
                           + "; threads: " + thread_names ());
      }
    watchdog.arm ("dispatcher stops");
  }
  watchdog.disarm ();
  resource_counts_t after;
  if (!back_to (before, after))
    fail (figures, "after the dispatcher stopped: " + std::to_string (after.descriptors) + " descriptors and "
                     + std::to_string (after.threads) + " threads, were " + std::to_string (before.descriptors)
                     + " and " + std::to_string (before.threads) + "; threads: " + thread_names ());
  std::filesystem::remove_all (folder);
}

bool parse (int argc, char **argv, options_t &options)
{
  options.seed = static_cast<uint64_t> (clock_type::now ().time_since_epoch ().count ());
  for (int i = 1; i + 1 < argc; i += 2)
    {
      std::string name = argv[i];
      if (name == "--kills")
        options.kills = std::atoi (argv[i + 1]);
      else if (name == "--seed")
        options.seed = std::strtoull (argv[i + 1], nullptr, 10);
      else if (name == "--simulator")
        options.simulator = argv[i + 1];
      else if (name == "--model")
        options.model = argv[i + 1];
      else
        return false;
    }
  return argc % 2 == 1 && options.kills > 0 && !options.simulator.empty () && !options.model.empty ();
}

}

int main (int argc, char **argv)
{
  options_t options;
  if (!parse (argc, argv, options))
    {
      std::fprintf (stderr, "usage: %s --simulator <Orvane-con> --model <model file> [--kills N] [--seed S]\n",
                    argv[0]);
      return 2;
    }
  init_network ();
  register_gui_ext_api_event_group ();
  register_dispatcher_event_group ();
  register_gui_con_ext_api_event_group ();
  register_base_event_group ();

  // The launcher forks every child on a thread of its own that lives as long
  // as the process: start it before anything is counted.
  {
    started_process_info warm_up;
    process_launch_options launch (true);
    launch.search_path = 1;
    launch.launch ("true", {}, nullptr, &warm_up, nullptr, nullptr);
  }

  std::mt19937_64 random (options.seed);
  figures_t figures;
  const auto began = clock_type::now ();
  {
    watchdog_t watchdog;
    run_phase (false, (options.kills + 1) / 2, options, random, watchdog, figures);
    run_phase (true, options.kills / 2, options, random, watchdog, figures);
  }
  double seconds = std::chrono::duration<double> (clock_type::now () - began).count ();
  std::printf (
    "peer_kill_stress: seed %llu, %d kills (%d right after the start) in %.1f s; %d calls pending on "
    "killed jobs: %d answered before the kill, %d ended with 5, %d with 33 and %d with 35 (latest %lld ms after "
    "the kill); %d failures\n",
    static_cast<unsigned long long> (options.seed), figures.kills, figures.before_registering, seconds, figures.calls,
    figures.answered, figures.lost, figures.reached_ended_job, figures.refused_for_gone_job,
    static_cast<long long> (figures.longest_end_ms), figures.failures);
  return figures.failures == 0 && figures.kills == options.kills ? 0 : 1;
}
