// A client program's blocking call, Orvapi_job_t::current_step, through the
// in-process dispatcher to a stand-in console job, over loopback TCP and
// over the local socket, each against its raw reference measured in the
// same run: a raw ping-pong of the same byte sizes with one relay hop
// (client -> relay -> echo -> relay -> client, the dispatcher's shape).
//
//   client_call_vs_raw_relay   back to back, alternating call and reference;
//                              p50 of each and their ratio
//   ..._with_idle_gaps         the same with 100 ms of idleness before every
//                              call (sender and receiver asleep, caches
//                              cold): p50 and p99 of each and the ratios
//   pipelined_vs_blocking      1,000 calls sent with Orvapi_request_t and
//                              collected with wait_all, against 1,000
//                              blocking calls
//
// Every benchmark reports the machine's load (/proc/loadavg, 1-minute
// figure) as a counter. Needs the stand-in program (built with the library).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Orvapi.h"
#include "bench/support/raw_relay.h"
#include "bench/support/round_trip_stats.h"
#include "bench/support/stand_in_job.h"
#include "events/job_control_events.h"
#include "protocol/rmt_message.h"
#include "protocol/wire_frame.h"

using namespace bench_support;

namespace
{

// The bytes of the frame of a current_step request or answer to job 0.
size_t current_step_frame_size (bool answer)
{
  rmt_event_current_step event;
  event.request_number = 1;
  event.peer_actor_id = -2;
  event.current_step = answer ? 2 : 0;
  rmt_message_t message;
  if (!event.write (message).ok ())
    throw std::runtime_error ("cannot write the current_step event");
  packed_buffer body;
  if (!message.pack (body).ok ())
    throw std::runtime_error ("cannot pack the current_step event");
  return static_cast<size_t> (frame_header_size) + body.size + 4;
}

// The in-process dispatcher, a manager connected to it and one stand-in job,
// started and paused; plus the raw reference of the same transport.
class client_setup
{
public:
  explicit client_setup (stream_kind_t kind)
    : stand_in ("black_oil.data", kind),
      raw (kind, current_step_frame_size (false), current_step_frame_size (true))
  {
  }

  // One blocking call; throws when it fails.
  void call ()
  {
    int step = -1;
    if (!stand_in.job->current_step (&step).ok () || step != 0)
      throw std::runtime_error ("current_step failed");
  }

  void raw_round_trip ()
  {
    if (!raw.round_trip ())
      throw std::runtime_error ("raw round trip failed");
  }

  Orvapi_job_t &job () { return *stand_in.job; }

private:
  stand_in_job_t stand_in;
  raw_relay_ping_pong_t raw;
};

// One setup per transport for the whole run, ended by main.
std::map<stream_kind_t, std::unique_ptr<client_setup>> setups;

client_setup &setup_of (stream_kind_t kind)
{
  std::unique_ptr<client_setup> &setup = setups[kind];
  if (!setup)
    setup = std::make_unique<client_setup> (kind);
  return *setup;
}

stream_kind_t kind_of (const benchmark::State &state)
{
  return state.range (0) == 0 ? stream_kind_t::tcp : stream_kind_t::local_socket;
}

template <class Work>
double timed_us (Work work)
{
  auto from = bench_clock::now ();
  work ();
  return microseconds_between (from, bench_clock::now ());
}

void report_pair (benchmark::State &state, const latency_samples_t &client, const latency_samples_t &raw,
                  bool with_p99)
{
  state.counters["client_p50_us"] = client.median ();
  state.counters["raw_relay_p50_us"] = raw.median ();
  state.counters["ratio_p50"] = client.median () / raw.median ();
  if (with_p99)
    {
      state.counters["client_p99_us"] = client.percentile (99);
      state.counters["raw_relay_p99_us"] = raw.percentile (99);
      state.counters["ratio_p99"] = client.percentile (99) / raw.percentile (99);
    }
  state.counters["load_1min"] = bench_support::load_average ();
  state.SetLabel (stream_kind_name (kind_of (state)));
}

void client_call_vs_raw_relay (benchmark::State &state)
{
  client_setup &setup = setup_of (kind_of (state));
  latency_samples_t client;
  latency_samples_t raw;
  for (auto _ : state)
    {
      client.add (timed_us ([&] { setup.call (); }));
      raw.add (timed_us ([&] { setup.raw_round_trip (); }));
    }
  report_pair (state, client, raw, true);
}

void client_call_vs_raw_relay_with_idle_gaps (benchmark::State &state)
{
  client_setup &setup = setup_of (kind_of (state));
  constexpr auto gap = std::chrono::milliseconds (100);
  latency_samples_t client;
  latency_samples_t raw;
  for (auto _ : state)
    {
      state.PauseTiming ();
      std::this_thread::sleep_for (gap);
      state.ResumeTiming ();
      client.add (timed_us ([&] { setup.call (); }));
      state.PauseTiming ();
      std::this_thread::sleep_for (gap);
      state.ResumeTiming ();
      raw.add (timed_us ([&] { setup.raw_round_trip (); }));
    }
  report_pair (state, client, raw, true);
}

void pipelined_vs_blocking (benchmark::State &state)
{
  client_setup &setup = setup_of (kind_of (state));
  constexpr int calls = 1000;
  std::vector<Orvapi_request_t> requests (calls);
  std::vector<Orvapi_request_t *> request_list;
  for (Orvapi_request_t &request : requests)
    request_list.push_back (&request);
  std::vector<int> steps (calls, -1);
  latency_samples_t pipelined;
  latency_samples_t blocking;
  for (auto _ : state)
    {
      pipelined.add (timed_us ([&] {
        for (int i = 0; i < calls; i++)
          if (!setup.job ().current_step (&steps[i], request_list[i]).ok ())
            throw std::runtime_error ("current_step with a request failed");
        if (!Orvapi_request_t::wait_all (request_list.data (), calls, nullptr).ok ())
          throw std::runtime_error ("wait_all failed");
      }));
      blocking.add (timed_us ([&] {
        for (int i = 0; i < calls; i++)
          setup.call ();
      }));
    }
  state.counters["pipelined_1000_ms"] = pipelined.median () / 1000;
  state.counters["blocking_1000_ms"] = blocking.median () / 1000;
  state.counters["ratio_blocking_to_pipelined"] = blocking.median () / pipelined.median ();
  state.counters["load_1min"] = bench_support::load_average ();
  state.SetLabel (stream_kind_name (kind_of (state)));
}

// Argument 0: TCP, 1: the local socket.
BENCHMARK (client_call_vs_raw_relay)->Arg (0)->Arg (1)->Iterations (4000)->Unit (benchmark::kMicrosecond);
BENCHMARK (client_call_vs_raw_relay_with_idle_gaps)->Arg (0)->Arg (1)->Iterations (50)->Unit (benchmark::kMicrosecond);
BENCHMARK (pipelined_vs_blocking)->Arg (0)->Arg (1)->Iterations (5)->Unit (benchmark::kMillisecond);

}

int main (int argc, char **argv)
{
  benchmark::Initialize (&argc, argv);
  if (benchmark::ReportUnrecognizedArguments (argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks ();
  // Jobs stopped and dispatchers joined while the library is whole.
  setups.clear ();
  benchmark::Shutdown ();
  return 0;
}
