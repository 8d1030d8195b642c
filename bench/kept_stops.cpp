// How late a stop kept until its job registers goes, and what keeping
// stops costs, through Orvapi.h with the in-process dispatcher on loopback
// TCP and stand-in jobs on examples/black_oil.data. The program reaches
// the dispatcher through a relay that drops every notice, as a dispatcher
// does for a client that reads late: it never hears of its jobs' starts,
// and its stops go only once it has asked the dispatcher about their jobs.
// Three measures:
//
//   delay  from a job's start (as a second manager, which hears every
//          notice, sees it) to its end (the stop reached it), for a stop
//          asked, before the job registers (3 s after its launch):
//            blocking       by a blocking call;
//            waited         with a request, waited for;
//            tested_5s      with a request tested every 5 s;
//            second_thread  with a request tested once 2.5 s after the
//                           stop and then left alone, beside a blocking
//                           stop of another thread from 3 s;
//            lost_answer    by a blocking call, the relay dropping the
//                           queue answer of the program's first look;
//            held_20s       by a blocking call, the relay holding the
//                           dispatcher's answers back for 20 s from the
//                           stop on (the delay counts what they held);
//          and from the job's start to the return of the program's
//          wait_for_start, asked before the job registers:
//            start_prompt       the dispatcher's answers come as they go;
//            start_lost_answer  the relay dropping the queue answer of
//                               the program's first look;
//            start_held_20s     the relay holding the dispatcher's answers
//                               back for 20 s from the call on;
//   test   the longest Orvapi_request_t::test of a kept stop, tested every
//          5 ms until answered (at most 30 s), while another thread's
//          blocking call waits for a job that reads nothing (its process
//          stopped for those 30 s at most);
//   cost   the program's processor time a second (the dispatcher's thread
//          left out) while one thread tests kept stops every 10 ms, on jobs
//          that never register: 1,000 stops of one job, and 10 stops on
//          each of 100 jobs.
//
// The machine's load comes with each line.
//
// Usage: bench_kept_stops [--rounds N] [--measures delay,test,cost]

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Orvapi.h"
#include "bench/support/api_check.h"
#include "bench/support/comma_list.h"
#include "bench/support/round_trip_stats.h"
#include "bench/support/scratch_folder.h"
#include "bench/support/stand_in_job.h"
#include "bench/support/thread_activity.h"
#include "tests/support/child_processes.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/unread_bytes.h"

using namespace bench_support;

namespace
{

struct options_t
{
  int rounds = 1;
  std::vector<std::string> measures = {"delay", "test", "cost"};
};

options_t parse_options (int argc, char **argv)
{
  options_t options;
  for (int i = 1; i + 1 < argc; i += 2)
    {
      const std::string name = argv[i];
      if (name == "--rounds")
        options.rounds = std::max (1, std::atoi (argv[i + 1]));
      else if (name == "--measures")
        options.measures = words_of (argv[i + 1]);
      else
        throw std::runtime_error ("unknown option " + name);
    }
  return options;
}

double seconds_since (bench_clock::time_point from)
{
  return std::chrono::duration<double> (bench_clock::now () - from).count ();
}

// The in-process dispatcher with its first job (paused), a program that
// reaches it through a relay dropping every notice, and an owner connected
// directly, which hears them all.
class set_up_t
{
public:
  set_up_t () : relay (job.port ())
  {
    if (relay.port < 0)
      throw std::runtime_error ("the relay cannot listen");
    relay.drop_notices (true);
    check (Orvapi::orvn_create_manager (&program), "the program's manager");
    Orvapi_connection_options_t options;
    options.set_remote_ip ("127.0.0.1");
    options.set_port (relay.port);
    check (program->connect_to_dispatcher (options), "the program's connect");
    owner = job.another_manager ();
  }
  set_up_t (const set_up_t &) = delete;
  set_up_t &operator= (const set_up_t &) = delete;
  ~set_up_t () { Orvapi::orvn_free_manager (program); }

  // A job launched by the program, with `fault` (none when empty) and
  // registering `register_ms` after its launch: its id and process.
  std::pair<int, pid_t> launch (const char *fault, int register_ms)
  {
    const std::vector<pid_t> before = activity_detail::own_processes ();
    // The dispatcher's jobs inherit its environment.
    if (*fault)
      setenv ("ORVANE_STAND_IN_FAULT", fault, 1);
    setenv ("ORVANE_STAND_IN_REGISTER_MS", std::to_string (register_ms).c_str (), 1);
    const std::string model = scratch.folder + "/black_oil.data";
    std::filesystem::copy_file (std::string (STAND_IN_EXAMPLES) + "/black_oil.data", model,
                                std::filesystem::copy_options::overwrite_existing);
    int id = -1;
    const Orvapi_error_t launched = program->launch_job (Orvapi_start_params_t (model.c_str ()), &id);
    unsetenv ("ORVANE_STAND_IN_FAULT");
    unsetenv ("ORVANE_STAND_IN_REGISTER_MS");
    check (launched, "a launch");
    for (int look = 0; look < 5000; ++look)
      {
        for (pid_t process : activity_detail::own_processes ())
          if (std::find (before.begin (), before.end (), process) == before.end ())
            return {id, process};
        usleep (1000);
      }
    throw std::runtime_error ("the launched job has no process");
  }

  Orvapi_job_t *object_of (Orvapi_manager_t *manager, int id)
  {
    Orvapi_job_t *object = nullptr;
    check (manager->get_job_by_id (id, object), "an object of a job");
    return object;
  }

  scratch_folder_t scratch;
  stand_in_job_t job {"black_oil.data", stream_kind_t::tcp};
  client_test::tcp_relay relay;
  Orvapi_manager_t *program = nullptr;
  Orvapi_manager_t *owner = nullptr;
};

// delay: one job, one way of asking.
void measure_delay (const std::string &way)
{
  set_up_t set_up;
  const auto [id, process] = set_up.launch ("", 3000);
  (void) process;
  Orvapi_job_t *seen = set_up.object_of (set_up.owner, id);
  Orvapi_job_t *job = set_up.object_of (set_up.program, id);
  const bench_clock::time_point asked = bench_clock::now ();
  Orvapi_request_t first;
  std::vector<std::thread> stoppers;
  const bool start_wait = way.rfind ("start_", 0) == 0;
  std::atomic<bool> returned {false};
  if (way == "lost_answer" || way == "start_lost_answer")
    set_up.relay.drop_replies_of ("RMT_EVENT_QUEUE_JOB_IDS", 1);
  if (way == "held_20s" || way == "start_held_20s")
    {
      set_up.relay.hold_replies (true);
      stoppers.emplace_back ([&set_up] {
        std::this_thread::sleep_for (std::chrono::seconds (20));
        set_up.relay.hold_replies (false);
      });
    }
  if (start_wait)
    stoppers.emplace_back ([job, &returned] {
      (void) job->wait_for_start ();
      returned = true;
    });
  else if (way == "blocking" || way == "lost_answer" || way == "held_20s")
    stoppers.emplace_back ([job] { (void) job->stop (); });
  else if (way == "second_thread")
    {
      check (job->stop (&first), "the first stop");
      stoppers.emplace_back ([&first] {
        std::this_thread::sleep_for (std::chrono::milliseconds (2500));
        int answered = 0;
        (void) first.test (answered);
      });
      stoppers.emplace_back ([job] {
        std::this_thread::sleep_for (std::chrono::milliseconds (3000));
        (void) job->stop ();
      });
    }
  else
    {
      check (job->stop (&first), "the stop");
      if (way == "waited")
        stoppers.emplace_back ([&first] { (void) first.wait (); });
      else
        stoppers.emplace_back ([&first] {
          for (int answered = 0; first.test (answered).ok () && answered == 0;)
            std::this_thread::sleep_for (std::chrono::seconds (5));
        });
    }
  bench_clock::time_point started {}, ended {};
  while (seconds_since (asked) < 120 && (ended == bench_clock::time_point {} || started == bench_clock::time_point {}))
    {
      if (started == bench_clock::time_point {} && seen->is_job_started () == 1)
        started = bench_clock::now ();
      if (start_wait ? returned.load () : seen->is_job_ended () == 1)
        ended = bench_clock::now ();
      usleep (1000);
    }
  // A stop that never went, or a wait that never returned, ends with the
  // line; the job ends with the owner's stop.
  if (ended == bench_clock::time_point {})
    set_up.relay.cut ();
  if (ended == bench_clock::time_point {} || start_wait)
    (void) seen->stop ();
  for (std::thread &stopper : stoppers)
    stopper.join ();
  if (way == "waited" || way == "tested_5s")
    (void) first.wait ();
  if (ended == bench_clock::time_point {} || started == bench_clock::time_point {})
    std::printf ("delay  %-17s  the %s within 120 s  (load %s)\n", way.c_str (),
                 start_wait ? "wait did not return" : "stop did not go", load_average_text ().c_str ());
  else
    std::printf ("delay  %-17s  start at %5.2f s, %s %6.2f s later  (load %s)\n", way.c_str (),
                 std::chrono::duration<double> (started - asked).count (), start_wait ? "return" : "end",
                 std::chrono::duration<double> (ended - started).count (), load_average_text ().c_str ());
  std::fflush (stdout);
  Orvapi::orvn_free_job (job);
  Orvapi::orvn_free_job (seen);
}

// test: the longest test beside a blocking call to a stopped job.
void measure_test ()
{
  set_up_t set_up;
  const auto [busy_id, busy_process] = set_up.launch ("", 0);
  Orvapi_job_t *busy = set_up.object_of (set_up.program, busy_id);
  check (busy->wait_for_start (), "the busy job's start");
  check (busy->wait_for_state (ORVN_STATE_PAUSED), "the busy job's pause");
  const auto [id, process] = set_up.launch ("", 0);
  (void) process;
  Orvapi_job_t *job = set_up.object_of (set_up.program, id);
  Orvapi_request_t stop;
  check (job->stop (&stop), "the kept stop");
  // Once the stop has taken effect: until then the job may still take
  // what the blocking call asks.
  if (!client_test::stop_process (busy_process, 60000))
    throw std::runtime_error ("the busy job did not stop");
  std::atomic<bool> resumed {false};
  std::thread resumer ([&resumed, process = busy_process] {
    for (int slice = 0; slice < 3000 && !resumed.load (); ++slice)
      usleep (10000);
    resumed = true;
    kill (process, SIGCONT);
  });
  std::thread blocking ([busy] {
    Orvapi_job_state_t state = ORVN_STATE_INVALID;
    (void) busy->state (&state);
  });
  while (client_test::unread_at_the_client_of (set_up.job.port (), busy_process) <= 0)
    usleep (1000);
  const bench_clock::time_point began = bench_clock::now ();
  double longest_ms = 0;
  int tests = 0;
  int answered = 0;
  while (answered == 0 && seconds_since (began) < 30)
    {
      const bench_clock::time_point before = bench_clock::now ();
      check (stop.test (answered), "a test");
      longest_ms = std::max (longest_ms, seconds_since (before) * 1000);
      ++tests;
      if (answered == 0)
        usleep (5000);
    }
  const bool held = !resumed.load ();
  std::printf ("test   longest %9.3f ms of %5d tests; the stop %s after %5.2f s, %s  (load %s)\n", longest_ms, tests,
               answered ? "went" : "had not gone", seconds_since (began),
               held ? "the blocking call still waiting" : "after the stopped job resumed",
               load_average_text ().c_str ());
  std::fflush (stdout);
  resumed = true;
  resumer.join ();
  blocking.join ();
  (void) stop.wait ();
  (void) busy->stop ();
  Orvapi::orvn_free_job (job);
  Orvapi::orvn_free_job (busy);
}

// cost: `jobs` jobs that never register, `stops` kept stops each.
void measure_cost (int jobs, int stops)
{
  set_up_t set_up;
  std::vector<Orvapi_job_t *> objects;
  std::vector<std::unique_ptr<Orvapi_request_t>> kept;
  for (int j = 0; j < jobs; ++j)
    {
      const int id = set_up.launch ("never_register", 0).first;
      for (int s = 0; s < stops; ++s)
        {
          objects.push_back (set_up.object_of (set_up.program, id));
          kept.push_back (std::make_unique<Orvapi_request_t> ());
          check (objects.back ()->stop (kept.back ().get ()), "a kept stop");
        }
    }
  std::atomic<bool> testing {true};
  std::thread tester ([&] {
    while (testing.load ())
      {
        for (std::unique_ptr<Orvapi_request_t> &request : kept)
          {
            int answered = 0;
            (void) request->test (answered);
          }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
      }
  });
  // Every look is due by then.
  std::this_thread::sleep_for (std::chrono::seconds (5));
  const bench_clock::time_point first_at = bench_clock::now ();
  const double first_us = process_usage_t::now ().cpu_us;
  const double first_dispatcher_us = thread_processor_us ("Dispatcher");
  std::this_thread::sleep_for (std::chrono::seconds (20));
  const double seconds = seconds_since (first_at);
  const double dispatcher_ms = (thread_processor_us ("Dispatcher") - first_dispatcher_us) / 1000;
  const double program_ms = (process_usage_t::now ().cpu_us - first_us) / 1000 - dispatcher_ms;
  std::printf ("cost   %4d jobs x %4d kept stops tested every 10 ms: program %7.2f ms/s, dispatcher %6.2f ms/s  "
               "(load %s)\n",
               jobs, stops, program_ms / seconds, dispatcher_ms / seconds, load_average_text ().c_str ());
  std::fflush (stdout);
  testing = false;
  tester.join ();
  // Freed before they registered: the stops are taken back, the jobs
  // killed.
  for (Orvapi_job_t *object : objects)
    Orvapi::orvn_free_job (object);
}

}

int main (int argc, char **argv)
{
  try
    {
      const options_t options = parse_options (argc, argv);
      for (int round = 0; round < options.rounds; ++round)
        for (const std::string &measure : options.measures)
          {
            if (measure == "delay")
              for (const char *way : {"blocking", "waited", "tested_5s", "second_thread", "lost_answer", "held_20s",
                                      "start_prompt", "start_lost_answer", "start_held_20s"})
                measure_delay (way);
            else if (measure == "test")
              measure_test ();
            else if (measure == "cost")
              {
                measure_cost (1, 1000);
                measure_cost (100, 10);
              }
            else
              throw std::runtime_error ("unknown measure " + measure);
          }
    }
  catch (const std::exception &error)
    {
      std::fprintf (stderr, "bench_kept_stops: %s\n", error.what ());
      return 1;
    }
  return 0;
}
