// What a stand-in job holds while a program waits on it after one large
// answer, through Orvapi.h with the in-process dispatcher on loopback TCP
// and a job on examples/black_oil.data: the job answers one
// get_rate_bhp_ipr of 2,095 wells x 1,000 points (a 32 MiB answer, at the
// bound on values), then another object of the job waits for a state the
// paused job never reaches (its wait asks the job's state every 2 s, small
// requests). Prints the job's resident memory (VmRSS) before the answer,
// right after it, and every 5 s of the wait, with the machine's load. A job
// that gives back what the answer took shows it within about 10 s.
//
// The job's program is the stand-in of this build, or the one given with
// --stand-in (another build's), so that two builds' jobs can be set side
// by side under the same library and dispatcher.
//
// Usage: bench_idle_job_memory [--seconds N] [--stand-in PATH]

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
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

constexpr int ipr_wells = 2095;
constexpr int ipr_points = 1000;

struct options_t
{
  int seconds = 30;
  std::string stand_in = STAND_IN_CONSOLE_PATH;
};

options_t parse_options (int argc, char **argv)
{
  options_t options;
  for (int i = 1; i + 1 < argc; i += 2)
    {
      const std::string name = argv[i];
      if (name == "--seconds")
        options.seconds = std::max (5, std::atoi (argv[i + 1]));
      else if (name == "--stand-in")
        options.stand_in = argv[i + 1];
      else
        throw std::runtime_error ("unknown option " + name);
    }
  return options;
}

// The process's resident memory (VmRSS), in MiB; 0 when it cannot be read.
double resident_mib (pid_t process)
{
  std::ifstream status ("/proc/" + std::to_string (process) + "/status");
  for (std::string line; std::getline (status, line);)
    if (line.rfind ("VmRSS:", 0) == 0)
      return double (std::atoll (line.substr (6).c_str ())) / 1024;
  return 0;
}

// The stand-in job: this process's only child.
pid_t job_process ()
{
  const std::vector<pid_t> processes = activity_detail::own_processes ();
  if (processes.size () != 2)
    throw std::runtime_error ("the job's process is not found among this process's children");
  return processes[1];
}

}

int main (int argc, char **argv)
{
  try
    {
      const options_t options = parse_options (argc, argv);
      stand_in_job_t set_up ("black_oil.data", stream_kind_t::tcp, options.stand_in);
      const pid_t job = job_process ();
      std::printf ("job: %s\nload: %s\nresident before the answer: %6.1f MiB\n", options.stand_in.c_str (),
                   load_average_text ().c_str (), resident_mib (job));

      Orvapi_well_data_requester_t &wells = *set_up.job->get_well_data_requester ();
      check (wells.set_number_of_ipr_points (ipr_points), "IPR points");
      std::vector<int> ids (ipr_wells, 0);
      std::vector<Orvapi_phase_t> phases (ipr_wells, ORVN_API_PHASE__OIL);
      std::vector<double> rates (size_t (ipr_wells) * ipr_points);
      std::vector<double> bhps (rates.size ());
      check (wells.get_rate_bhp_ipr (ids.data (), ipr_wells, phases.data (), rates.data (), bhps.data ()),
             "the large answer");
      std::printf ("resident after the answer:  %6.1f MiB\n", resident_mib (job));

      Orvapi_job_t *waiting = set_up.job_of (*set_up.another_manager ());
      auto waited
        = std::async (std::launch::async, [waiting] { return waiting->wait_for_state (ORVN_STATE_CALCULATED); });
      for (int at = 5; at <= options.seconds; at += 5)
        {
          std::this_thread::sleep_for (std::chrono::seconds (5));
          std::printf ("resident %2d s into the wait: %6.1f MiB\n", at, resident_mib (job));
          std::fflush (stdout);
        }
      check (set_up.job->stop (), "the job's stop");
      if (waited.get ().id () != 33)
        throw std::runtime_error ("the wait did not end with the job's stop");
      std::printf ("load: %s\n", load_average_text ().c_str ());
    }
  catch (const std::exception &failure)
    {
      std::fprintf (stderr, "bench_idle_job_memory: %s\n", failure.what ());
      return 1;
    }
  return 0;
}
