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
#include "bench/support/stand_in_job.h"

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
  many_wells_setup () : stand_in ("many_wells.data", stream_kind_t::tcp)
  {
    wells = stand_in.job->get_well_data_requester ();
  }

  Orvapi_well_data_requester_t *wells = nullptr;

private:
  stand_in_job_t stand_in;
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
