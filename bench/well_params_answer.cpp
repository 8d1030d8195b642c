// The per-value cost of a large answer: Orvapi_well_data_requester_t::
// get_well_params for all 2,000 wells of examples/many_wells.data x all 25
// well parameters (50,000 doubles), blocking, through the in-process
// dispatcher on loopback TCP to a stand-in job, beside two references
// measured in the same run, alternating with it:
//   - a memcpy of the same 50,000 doubles (the floor of moving the values);
//   - the round trip of a one-value call (one well, one parameter), the
//     fixed cost every call pays.
// Counters: p50 of each, the large answer's cost per value once the fixed
// cost is taken off, that against the memcpy's per value, and the machine's
// load (/proc/loadavg, 1-minute figure). Needs the stand-in program.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Orvapi.h"
#include "bench/support/round_trip_stats.h"
#include "dispatcher/rmt_local_dispatcher_thread.h"

using namespace bench_support;

namespace
{

constexpr int well_count = 2000;
constexpr int parameter_count = ORVN_API_WELL_PARAMETER__INVALID;
constexpr size_t value_count = size_t (well_count) * parameter_count;

// The in-process dispatcher, a manager connected to it over TCP and one
// stand-in job of the 2,000-well model, started and paused.
class many_wells_setup
{
public:
  many_wells_setup ()
  {
    Orvapi::init ();
    std::filesystem::create_directories (folder);
    std::filesystem::copy_file (std::string (STAND_IN_EXAMPLES) + "/many_wells.data", folder + "/many_wells.data",
                                std::filesystem::copy_options::overwrite_existing);
    config.port = 0;
    dispatcher = std::make_unique<rmt_local_dispatcher_thread> (&stop, STAND_IN_CONSOLE_PATH,
                                                                folder + "/dispatcher.log", config, 10);
    if (!dispatcher->prepare ().ok () || dispatcher->start () != 0)
      throw std::runtime_error ("cannot start the dispatcher");
    Orvapi_connection_options_t options;
    options.set_remote_ip ("127.0.0.1");
    options.set_port (dispatcher->listening_port ());
    Orvapi_start_params_t params ((folder + "/many_wells.data").c_str ());
    int job_id = -1;
    if (!Orvapi::orvn_create_manager (&manager).ok () || !manager->connect_to_dispatcher (options).ok ()
        || !manager->launch_job (params, &job_id).ok () || !manager->get_job_by_id (job_id, job).ok ()
        || !job->wait_for_start ().ok () || !job->wait_for_state (ORVN_STATE_PAUSED).ok ())
      throw std::runtime_error ("cannot start the stand-in job");
    wells = job->get_well_data_requester ();
  }
  many_wells_setup (const many_wells_setup &) = delete;
  many_wells_setup &operator= (const many_wells_setup &) = delete;
  ~many_wells_setup ()
  {
    (void) job->stop (); // the job ends either way; its answer does not matter here
    Orvapi::orvn_free_job (job);
    Orvapi::orvn_free_manager (manager);
    stop = 1;
    dispatcher->join (nullptr);
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
  }

  Orvapi_well_data_requester_t *wells = nullptr;

private:
  std::string folder = std::filesystem::temp_directory_path ().string () + "/orvapi-bench-wells-"
                       + std::to_string (::getpid ());
  rmt_stop_flag_t stop {0};
  rmt_manager_config_t config;
  std::unique_ptr<rmt_local_dispatcher_thread> dispatcher;
  Orvapi_manager_t *manager = nullptr;
  Orvapi_job_t *job = nullptr;
};

std::unique_ptr<many_wells_setup> setup;

template <class Work>
double timed_us (Work work)
{
  auto from = bench_clock::now ();
  work ();
  return microseconds_between (from, bench_clock::now ());
}

void check (const Orvapi_error_t &result)
{
  if (!result.ok ())
    throw std::runtime_error (std::string ("get_well_params failed: ") + result.description ());
}

void all_wells_all_parameters_vs_memcpy_and_one_value (benchmark::State &state)
{
  if (!setup)
    setup = std::make_unique<many_wells_setup> ();
  std::vector<int> wells (well_count);
  for (int i = 0; i < well_count; i++)
    wells[size_t (i)] = i;
  std::vector<Orvapi_well_parameter_t> parameters;
  for (int kind = 0; kind < parameter_count; kind++)
    parameters.push_back (Orvapi_well_parameter_t (kind));
  std::vector<double> values (value_count), source (value_count, 1.5), one (1);

  latency_samples_t large, copy, single;
  for (auto _ : state)
    {
      large.add (timed_us ([&] {
        check (setup->wells->get_well_params (wells.data (), well_count, parameters.data (), parameter_count,
                                              values.data ()));
      }));
      copy.add (timed_us ([&] {
        std::memcpy (values.data (), source.data (), value_count * sizeof (double));
        benchmark::DoNotOptimize (values.data ());
        benchmark::ClobberMemory ();
      }));
      single.add (timed_us ([&] { check (setup->wells->get_well_params (wells.data (), 1, parameters.data (), 1,
                                                                        one.data ())); }));
    }
  const double per_value_ns = (large.median () - single.median ()) * 1000 / double (value_count);
  const double memcpy_per_value_ns = copy.median () * 1000 / double (value_count);
  state.counters["large_answer_p50_us"] = large.median ();
  state.counters["memcpy_p50_us"] = copy.median ();
  state.counters["one_value_call_p50_us"] = single.median ();
  state.counters["per_value_ns"] = per_value_ns;
  state.counters["memcpy_per_value_ns"] = memcpy_per_value_ns;
  state.counters["ratio_per_value_to_memcpy"] = per_value_ns / memcpy_per_value_ns;
  state.counters["ratio_large_to_one_value_call"] = large.median () / single.median ();
  state.counters["load_1min"] = bench_support::load_average ();
}

BENCHMARK (all_wells_all_parameters_vs_memcpy_and_one_value)->Iterations (200)->Unit (benchmark::kMillisecond);

}

int main (int argc, char **argv)
{
  benchmark::Initialize (&argc, argv);
  if (benchmark::ReportUnrecognizedArguments (argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks ();
  // The job stopped and the dispatcher joined while the library is whole.
  setup.reset ();
  benchmark::Shutdown ();
  return 0;
}
