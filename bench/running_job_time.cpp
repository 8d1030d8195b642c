// The processor time a stand-in job takes while it runs, through Orvapi.h
// with the in-process dispatcher on loopback TCP: a black-oil job of 5000
// steps of a day runs with its pause between steps (10 ms unless
// ORVANE_STAND_IN_STEP_MS says otherwise) and nothing asks it anything; its
// processor time over --seconds of the run is taken from /proc (clock
// ticks of user and system time, and the threads' run time). A job that
// sleeps until each next step takes little beside its steps.
//
// Each --stand-in names a job's program (this build's stand-in when none
// is named), so that builds can be set side by side under the same library
// and dispatcher; the rounds take them in turn (A, B, A, B, ...), and each
// figure is given as a ratio to the first program's in the same round.
//
// Usage: bench_running_job_time [--seconds N (1 to 40, default 15)] [--rounds N (default 3)]
//                               [--stand-in PATH]...

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Orvapi.h"
#include "bench/support/api_check.h"
#include "bench/support/round_trip_stats.h"
#include "bench/support/stand_in_job.h"
#include "bench/support/thread_activity.h"

using namespace bench_support;

namespace
{

const char *const model_text = "MODEL BLACK_OIL\nUNITS METRIC\nPHASES WATER OIL GAS\nSTART 2024-01-01\n"
                               "STEPS 5000*1\nTANK 2.0e7 250 1.2e-4\nSATURATIONS 0.25 0.65 0.10\n"
                               "FVF 1.02 1.30 0.0045\nDEFAULT_BHP 40 400\nPVT 1 1015 840 0.80\n"
                               "WELL P1 PRODUCER OPEN PI=40\nTARGET P1 ORAT\nLIMIT P1 ORAT 900\n";

struct options_t
{
  int seconds = 15;
  int rounds = 3;
  std::vector<std::string> stand_ins;
};

options_t parse_options (int argc, char **argv)
{
  options_t options;
  for (int i = 1; i + 1 < argc; i += 2)
    {
      const std::string name = argv[i];
      if (name == "--seconds")
        options.seconds = std::clamp (std::atoi (argv[i + 1]), 1, 40);
      else if (name == "--rounds")
        options.rounds = std::max (1, std::atoi (argv[i + 1]));
      else if (name == "--stand-in")
        options.stand_ins.push_back (argv[i + 1]);
      else
        throw std::runtime_error ("unknown option " + name);
    }
  if (options.stand_ins.empty ())
    options.stand_ins.push_back (STAND_IN_CONSOLE_PATH);
  return options;
}

// The stand-in job: this process's only child.
pid_t job_process ()
{
  const std::vector<pid_t> processes = activity_detail::own_processes ();
  if (processes.size () != 2)
    throw std::runtime_error ("the job's process is not found among this process's children");
  return processes[1];
}

struct processor_time_t
{
  int64_t ticks = 0;
  int64_t ns = 0;
};

processor_time_t processor_time_of (pid_t process)
{
  const std::vector<std::string> fields = activity_detail::stat_fields_of (std::to_string (process));
  return {activity_detail::stat_number (fields, 11) + activity_detail::stat_number (fields, 12),
          activity_detail::processor_ns_of (process)};
}

// The job's processor time over `seconds` of its run, from its first step.
processor_time_t measure (const std::string &stand_in, int seconds)
{
  stand_in_job_t set_up ("running.data", model_text, stream_kind_t::tcp, stand_in);
  const pid_t job = job_process ();
  check (set_up.job->run (Orvapi_time_moment_t (2037, JAN, 1)), "the run");
  check (set_up.job->wait_for_state (ORVN_STATE_CALCULATING), "the run's start");
  const processor_time_t before = processor_time_of (job);
  std::this_thread::sleep_for (std::chrono::seconds (seconds));
  const processor_time_t after = processor_time_of (job);
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  check (set_up.job->state (&state), "the state");
  if (state != ORVN_STATE_CALCULATING)
    throw std::runtime_error ("the run ended before the measure did");
  return {after.ticks - before.ticks, after.ns - before.ns};
}

}

int main (int argc, char **argv)
{
  try
    {
      const options_t options = parse_options (argc, argv);
      std::printf ("processor time of a running job over %d s (clock ticks of %ld a second; run time)\n",
                   options.seconds, sysconf (_SC_CLK_TCK));
      for (int round = 1; round <= options.rounds; ++round)
        {
          std::printf ("round %d, load %s\n", round, load_average_text ().c_str ());
          processor_time_t first;
          for (size_t i = 0; i < options.stand_ins.size (); ++i)
            {
              const processor_time_t taken = measure (options.stand_ins[i], options.seconds);
              if (i == 0)
                first = taken;
              std::printf ("  %4lld ticks %8.1f ms  x%.2f  %s\n", (long long) taken.ticks, double (taken.ns) / 1e6,
                           first.ns > 0 ? double (taken.ns) / double (first.ns) : 0.0, options.stand_ins[i].c_str ());
              std::fflush (stdout);
            }
        }
      std::printf ("load: %s\n", load_average_text ().c_str ());
    }
  catch (const std::exception &failure)
    {
      std::fprintf (stderr, "bench_running_job_time: %s\n", failure.what ());
      return 1;
    }
  return 0;
}
