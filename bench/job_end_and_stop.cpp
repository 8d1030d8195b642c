// How long a client waits for the end of things, through Orvapi.h alone,
// with the in-process dispatcher over loopback TCP and over the local
// socket and the stand-in as its simulator:
//
//   free_after_stop     Orvapi_job_t::stop on a paused stand-in job, then
//                       orvn_free_job, which waits until the dispatcher has
//                       seen the job's process end (the measured time; the
//                       stop's own time is a counter)
//   dispatcher_stop     orvn_free_manager of a manager whose in-process
//                       dispatcher is idle: leaving it, stopping its thread
//
// The set-up of each iteration (launching the job, starting the dispatcher)
// is not timed. Every benchmark reports the median and the largest time and
// the machine's load (/proc/loadavg, 1-minute figure) as counters. Needs the
// stand-in program (built with the library).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "Orvapi.h"
#include "bench/support/api_check.h"
#include "bench/support/round_trip_stats.h"

using namespace bench_support;

namespace
{

// A private folder with a copy of the black-oil example, removed at the end.
class model_folder
{
public:
  std::string path =
    std::filesystem::temp_directory_path ().string () + "/orvapi-bench-end-" + std::to_string (::getpid ());
  std::string model = path + "/black_oil.data";

  model_folder ()
  {
    std::filesystem::create_directories (path);
    std::filesystem::copy_file (std::string (STAND_IN_EXAMPLES) + "/black_oil.data", model,
                                std::filesystem::copy_options::overwrite_existing);
  }
  model_folder (const model_folder &) = delete;
  model_folder &operator= (const model_folder &) = delete;
  ~model_folder ()
  {
    std::error_code ignored;
    std::filesystem::remove_all (path, ignored);
  }
};

bool uses_tcp (const benchmark::State &state)
{
  return state.range (0) == 0;
}

// A new manager with its own in-process dispatcher: on the first free port
// from 5555, or on the local socket.
Orvapi_manager_t *manager_with_dispatcher (bool tcp, const model_folder &folder)
{
  Orvapi_manager_t *manager = nullptr;
  check (Orvapi::orvn_create_manager (&manager), "orvn_create_manager");
  const std::string log = folder.path + "/dispatcher.log";
  Orvapi_error_t started = tcp ? manager->create_local_dispatcher (STAND_IN_CONSOLE_PATH, log.c_str ())
                               : manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, log.c_str (), 0);
  if (!started.ok ())
    Orvapi::orvn_free_manager (manager);
  check (started, "create_local_dispatcher");
  return manager;
}

Orvapi_job_t *paused_job (Orvapi_manager_t &manager, const model_folder &folder)
{
  Orvapi_start_params_t params (folder.model.c_str ());
  int job_id = -1;
  Orvapi_job_t *job = nullptr;
  check (manager.launch_job (params, &job_id), "launch_job");
  check (manager.get_job_by_id (job_id, job), "get_job_by_id");
  check (job->wait_for_start (), "wait_for_start");
  check (job->wait_for_state (ORVN_STATE_PAUSED), "wait_for_state");
  return job;
}

template <class Work>
double timed_ms (Work work)
{
  auto from = bench_clock::now ();
  work ();
  return microseconds_between (from, bench_clock::now ()) / 1000;
}

void report (benchmark::State &state, const latency_samples_t &samples, const char *name)
{
  state.counters[std::string (name) + "_p50_ms"] = samples.median ();
  state.counters[std::string (name) + "_max_ms"] = samples.percentile (100);
  state.counters["load_1min"] = load_average ();
  state.SetLabel (uses_tcp (state) ? "TCP" : "local socket");
}

void free_after_stop (benchmark::State &state)
{
  Orvapi::init ();
  model_folder folder;
  Orvapi_manager_t *manager = manager_with_dispatcher (uses_tcp (state), folder);
  latency_samples_t stops;
  latency_samples_t frees;
  for (auto _ : state)
    {
      Orvapi_job_t *job = paused_job (*manager, folder);
      stops.add (timed_ms ([&] { check (job->stop (), "stop"); }));
      const double free_ms = timed_ms ([&] { Orvapi::orvn_free_job (job); });
      frees.add (free_ms);
      state.SetIterationTime (free_ms / 1000);
    }
  Orvapi::orvn_free_manager (manager);
  report (state, frees, "free");
  state.counters["stop_p50_ms"] = stops.median ();
}

void dispatcher_stop (benchmark::State &state)
{
  Orvapi::init ();
  model_folder folder;
  latency_samples_t frees;
  for (auto _ : state)
    {
      Orvapi_manager_t *manager = manager_with_dispatcher (uses_tcp (state), folder);
      const double free_ms = timed_ms ([&] { Orvapi::orvn_free_manager (manager); });
      frees.add (free_ms);
      state.SetIterationTime (free_ms / 1000);
    }
  report (state, frees, "free_manager");
}

// Argument 0: TCP, 1: the local socket.
BENCHMARK (free_after_stop)->Arg (0)->Arg (1)->Iterations (12)->UseManualTime ()->Unit (benchmark::kMillisecond);
BENCHMARK (dispatcher_stop)->Arg (0)->Arg (1)->Iterations (12)->UseManualTime ()->Unit (benchmark::kMillisecond);

}

BENCHMARK_MAIN ();
