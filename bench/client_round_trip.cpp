// What a client program's calls cost, each against its raw reference
// measured in the same run, and at the end one table of every figure with
// its goal and the machine's load (/proc/loadavg) before and after.
//
//   client_call_vs_raw_relay   Orvapi_job_t::current_step through the
//                              in-process dispatcher to a stand-in console
//                              job (another process), over loopback TCP and
//                              over the local socket, alternating with a raw
//                              ping-pong of the same byte sizes with one
//                              relay hop (client -> relay -> echo -> relay
//                              -> client, the dispatcher's shape): p50 and
//                              p99 of each, and the system calls and context
//                              switches per call of every thread of this
//                              process and of the stand-in (thread_activity.h)
//   ..._with_idle_gaps         the same with 100 ms of idleness before every
//                              call (sender and receiver asleep, caches cold)
//   dispatcher_call_vs_raw_relay  a call through the in-process dispatcher to
//                              a job connection in this process that answers
//                              at once on its receiver thread, against the
//                              same raw relay
//   well_params_vs_raw_relay   Orvapi_well_data_requester_t::get_well_params
//                              for all 2,000 wells of examples/many_wells.data
//                              x 25 parameters (TCP, stand-in job) against a
//                              raw relay moving the same request and answer
//                              bytes; page faults per call
//   chunk_file_compression     a 160 MiB float64 field written as a zstd
//                              chunk file by 1 mapper and by one per
//                              processor, alternating, over the file of the
//                              last write and as a new file: the speed-up
//                              and the compression ratio of each
//   outstanding_vs_blocking    64 requests outstanding through request
//                              handles against 64 blocking calls, through the
//                              in-process dispatcher
//   pipelined_vs_blocking      1,000 calls to the stand-in sent with
//                              Orvapi_request_t and collected with wait_all,
//                              against 1,000 blocking calls
//   idle_cpu                   the processor time that every connected,
//                              idle set-up of the run takes (this process and
//                              the stand-in jobs), in % of one processor
//
// Every benchmark also reports the 1-minute load as a counter. With
// ORVAPI_BENCH_BY_THREAD set, the system calls and context switches per call
// are printed by thread too. Needs the stand-in program (built with the
// library).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Orvapi.h"
#include "bench/support/chunk_file_data.h"
#include "bench/support/dispatcher_setup.h"
#include "bench/support/frame_size.h"
#include "bench/support/raw_relay.h"
#include "bench/support/round_trip_stats.h"
#include "bench/support/scratch_folder.h"
#include "bench/support/stand_in_job.h"
#include "bench/support/thread_activity.h"
#include "events/job_control_events.h"
#include "events/well_query_events.h"
#include "foundation/processor_count.h"
#include "storage/compressed_chunk.h"

using namespace bench_support;

namespace
{

// Calls counted for the system calls and context switches of a row.
constexpr int64_t counted_calls = 1000;

constexpr int well_count = 2000;
constexpr int parameter_count = ORVN_API_WELL_PARAMETER__INVALID;
constexpr size_t value_count = size_t (well_count) * parameter_count;

// The bytes of the frame of a current_step request or answer to job 0.
size_t current_step_frame_size (bool answer)
{
  rmt_event_current_step event;
  event.peer_actor_id = -2;
  event.current_step = answer ? 2 : 0;
  return frame_size_of (event);
}

// The bytes of the frame of the large get_well_params request or answer.
// Counted from an answer of one value: building the large one here would
// take and free large blocks before the run, which moves the allocator's
// threshold for mapping blocks of their own and so spares the measured
// calls the page faults that a client program meets.
size_t well_params_frame_size (bool answer)
{
  auto size_with = [] (size_t values) {
    rmt_event_get_well_params event;
    event.peer_actor_id = -2;
    event.well_ids.resize (well_count);
    event.params_to_ask.resize (parameter_count);
    event.param_values.resize (values);
    return frame_size_of (event);
  };
  if (!answer)
    return size_with (0);
  const size_t one = size_with (1);
  if (size_with (2) != one + sizeof (double))
    throw std::runtime_error ("the answer's size does not grow by one double a value");
  return one + (value_count - 1) * sizeof (double);
}

template <class Work>
double timed_us (Work work)
{
  auto from = bench_clock::now ();
  work ();
  return microseconds_between (from, bench_clock::now ());
}

void must (bool done, const char *what)
{
  if (!done)
    throw std::runtime_error (std::string (what) + " failed");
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

  void call ()
  {
    int step = -1;
    must (stand_in.job->current_step (&step).ok () && step == 0, "current_step");
  }
  void raw_round_trip () { must (raw.round_trip (), "raw round trip"); }

  Orvapi_job_t &job () { return *stand_in.job; }

private:
  stand_in_job_t stand_in;
  raw_relay_ping_pong_t raw;
};

// The same with a job connection in this process instead of the stand-in.
class in_process_setup
{
public:
  explicit in_process_setup (stream_kind_t kind)
    : dispatcher ((prepare_library (), kind)), raw (kind, call_frame_size (), call_frame_size ())
  {
    if (!dispatcher.failure.empty ())
      throw std::runtime_error (dispatcher.failure);
  }

  void call () { must (dispatcher.call (), "call through the dispatcher"); }
  void call_outstanding () { must (dispatcher.call_outstanding (), "outstanding calls"); }
  void raw_round_trip () { must (raw.round_trip (), "raw round trip"); }

private:
  dispatcher_setup dispatcher;
  raw_relay_ping_pong_t raw;
};

// The 2,000-well stand-in job over TCP and the raw relay of its frames.
class many_wells_setup
{
public:
  many_wells_setup ()
    : stand_in ("many_wells.data", stream_kind_t::tcp),
      raw (stream_kind_t::tcp, well_params_frame_size (false), well_params_frame_size (true)),
      wells (well_count), values (value_count)
  {
    requester = stand_in.job->get_well_data_requester ();
    for (int i = 0; i < well_count; i++)
      wells[size_t (i)] = i;
    for (int kind = 0; kind < parameter_count; kind++)
      parameters.push_back (Orvapi_well_parameter_t (kind));
  }

  void call ()
  {
    must (requester->get_well_params (wells.data (), well_count, parameters.data (), parameter_count, values.data ())
            .ok (),
          "get_well_params");
  }
  // One well, one parameter.
  void call_one_value ()
  {
    must (requester->get_well_params (wells.data (), 1, parameters.data (), 1, values.data ()).ok (),
          "get_well_params");
  }
  void raw_round_trip () { must (raw.round_trip (), "raw round trip"); }

private:
  stand_in_job_t stand_in;
  raw_relay_ping_pong_t raw;
  Orvapi_well_data_requester_t *requester = nullptr;
  std::vector<int> wells;
  std::vector<Orvapi_well_parameter_t> parameters;
  std::vector<double> values;
};

// One set-up of each kind (per transport) for the whole run, ended by main.
std::map<stream_kind_t, std::unique_ptr<client_setup>> client_setups;
std::map<stream_kind_t, std::unique_ptr<in_process_setup>> in_process_setups;
std::unique_ptr<many_wells_setup> many_wells;

template <class Setup>
Setup &kept (std::map<stream_kind_t, std::unique_ptr<Setup>> &setups, stream_kind_t kind)
{
  std::unique_ptr<Setup> &setup = setups[kind];
  if (!setup)
    setup = std::make_unique<Setup> (kind);
  return *setup;
}

void end_setups ()
{
  // Jobs stopped and dispatchers joined while the library is whole.
  client_setups.clear ();
  in_process_setups.clear ();
  many_wells.reset ();
}

stream_kind_t kind_of (const benchmark::State &state)
{
  return state.range (0) == 0 ? stream_kind_t::tcp : stream_kind_t::local_socket;
}

// The figures of the closing table: by row, then by column (transport).
struct table_cell
{
  double value = 0;
  bool set = false;
};
std::map<std::string, std::map<std::string, table_cell>> table_values;

void note (const std::string &row, const std::string &column, double value)
{
  table_values[row][column] = table_cell {value, true};
}

void report_pair (benchmark::State &state, const latency_samples_t &ours, const latency_samples_t &raw,
                  bool with_p99)
{
  state.counters["ours_p50_us"] = ours.median ();
  state.counters["raw_relay_p50_us"] = raw.median ();
  state.counters["ratio_p50"] = ours.median () / raw.median ();
  if (with_p99)
    {
      state.counters["ours_p99_us"] = ours.percentile (99);
      state.counters["raw_relay_p99_us"] = raw.percentile (99);
      state.counters["ratio_p99"] = ours.percentile (99) / raw.percentile (99);
    }
  state.counters["load_1min"] = load_average ();
}

// System calls and context switches per call of ours and of the raw
// reference, each over counted_calls calls.
void report_activity (benchmark::State &state, const std::string &row, const std::function<void ()> &ours,
                      const std::function<void ()> &raw)
{
  const thread_activity_t mine = activity_of (counted_calls, ours);
  const thread_activity_t theirs = activity_of (counted_calls, raw);
  if (std::getenv ("ORVAPI_BENCH_BY_THREAD"))
    {
      const std::string title = row + ", " + stream_kind_name (kind_of (state));
      print_activity_by_thread (title.c_str (), mine, counted_calls);
      print_activity_by_thread ((title + ": raw relay").c_str (), theirs, counted_calls);
    }
  state.counters["ours_syscalls"] = mine.syscalls_per (counted_calls);
  state.counters["ours_switches"] = mine.switches_per (counted_calls);
  state.counters["raw_syscalls"] = theirs.syscalls_per (counted_calls);
  state.counters["raw_switches"] = theirs.switches_per (counted_calls);
  const std::string column = stream_kind_name (kind_of (state));
  note (row + " syscalls per call", column, mine.syscalls_per (counted_calls));
  note (row + " switches per call", column, mine.switches_per (counted_calls));
  note (row + ": raw relay syscalls per call", column, theirs.syscalls_per (counted_calls));
  note (row + ": raw relay switches per call", column, theirs.switches_per (counted_calls));
}

// Alternating calls of ours and the raw reference, with `gap` of idleness
// before each when it is not zero.
void alternate (benchmark::State &state, const std::function<void ()> &ours, const std::function<void ()> &raw,
                std::chrono::milliseconds gap, latency_samples_t &our_samples, latency_samples_t &raw_samples)
{
  for (auto _ : state)
    {
      if (gap.count () > 0)
        {
          state.PauseTiming ();
          std::this_thread::sleep_for (gap);
          state.ResumeTiming ();
        }
      our_samples.add (timed_us (ours));
      if (gap.count () > 0)
        {
          state.PauseTiming ();
          std::this_thread::sleep_for (gap);
          state.ResumeTiming ();
        }
      raw_samples.add (timed_us (raw));
    }
}

// Calls of a set-up against its raw relay, back to back: p50 and p99 of
// each, their system calls and context switches, and the row of the table.
template <class Setup>
void calls_vs_raw_relay (benchmark::State &state, std::map<stream_kind_t, std::unique_ptr<Setup>> &setups,
                         const std::string &row, const std::string &ratio_row)
{
  Setup &setup = kept (setups, kind_of (state));
  auto ours = [&] { setup.call (); };
  auto raw = [&] { setup.raw_round_trip (); };
  latency_samples_t calls, reference;
  alternate (state, ours, raw, std::chrono::milliseconds (0), calls, reference);
  report_pair (state, calls, reference, true);
  report_activity (state, row, ours, raw);
  note (ratio_row, stream_kind_name (kind_of (state)), calls.median () / reference.median ());
  state.SetLabel (stream_kind_name (kind_of (state)));
}

void client_call_vs_raw_relay (benchmark::State &state)
{
  calls_vs_raw_relay (state, client_setups, "current_step to the stand-in",
                      "current_step to the stand-in / raw relay, p50");
}

void client_call_vs_raw_relay_with_idle_gaps (benchmark::State &state)
{
  client_setup &setup = kept (client_setups, kind_of (state));
  latency_samples_t client, reference;
  alternate (state, [&] { setup.call (); }, [&] { setup.raw_round_trip (); }, std::chrono::milliseconds (100),
             client, reference);
  report_pair (state, client, reference, true);
  note ("the same after 100 ms idle / raw relay so, p50", stream_kind_name (kind_of (state)),
        client.median () / reference.median ());
  state.SetLabel (stream_kind_name (kind_of (state)));
}

void dispatcher_call_vs_raw_relay (benchmark::State &state)
{
  calls_vs_raw_relay (state, in_process_setups, "in-process job", "in-process dispatcher call / raw relay, p50");
}

void well_params_vs_raw_relay (benchmark::State &state)
{
  if (!many_wells)
    many_wells = std::make_unique<many_wells_setup> ();
  // A one-value call after each large one, as a client asks other things in
  // between: what the large answers allocate must not be given back to the
  // system and faulted in again each time.
  auto ours = [] {
    many_wells->call ();
    many_wells->call_one_value ();
  };
  latency_samples_t calls, reference, single;
  for (auto _ : state)
    {
      calls.add (timed_us ([] { many_wells->call (); }));
      reference.add (timed_us ([] { many_wells->raw_round_trip (); }));
      single.add (timed_us ([] { many_wells->call_one_value (); }));
    }
  report_pair (state, calls, reference, false);
  state.counters["one_value_p50_us"] = single.median ();
  constexpr int64_t faulted_calls = 50;
  const thread_activity_t mine = activity_of (faulted_calls, ours);
  const thread_activity_t theirs = activity_of (faulted_calls, [] { many_wells->raw_round_trip (); });
  state.counters["ours_page_faults"] = mine.page_faults_per (faulted_calls);
  state.counters["raw_page_faults"] = theirs.page_faults_per (faulted_calls);
  note ("get_well_params 2,000 x 25 / raw relay, p50", "TCP", calls.median () / reference.median ());
  note ("  its page faults per call", "TCP", mine.page_faults_per (faulted_calls));
  note ("  raw relay page faults per call", "TCP", theirs.page_faults_per (faulted_calls));
  state.SetLabel ("TCP");
}

// Argument 0: every write goes over the file the last one wrote (as the
// comparison rows of chunk_file_throughput do); 1: every write makes a new
// file.
void chunk_file_compression (benchmark::State &state)
{
  constexpr uint64_t stream_bytes = 16 * compressed_file_chunk_size;
  static const std::vector<unsigned char> stream = float64_field (stream_bytes);
  const bool fresh_files = state.range (0) == 1;
  scratch_folder_t scratch (true);
  const std::string path = scratch.folder + "/field.chunks";
  const int32_t workers = get_processor_count ();
  latency_samples_t one, many;
  uint64_t one_size = 0, many_size = 0;
  auto write = [&] (int32_t count, latency_samples_t &samples, uint64_t &size) {
    if (fresh_files)
      std::filesystem::remove (path);
    samples.add (timed_us ([&] { must (write_chunk_file (path, stream, count).ok (), "write_chunk_file"); }));
    size = std::filesystem::file_size (path);
  };
  for (auto _ : state)
    {
      write (1, one, one_size);
      write (workers, many, many_size);
    }
  const double speed_up = one.median () / many.median ();
  state.counters["one_worker_ms"] = one.median () / 1000;
  state.counters["many_workers_ms"] = many.median () / 1000;
  state.counters["speed_up"] = speed_up;
  state.counters["ratio_one"] = double (stream_bytes) / double (one_size);
  state.counters["ratio_many"] = double (stream_bytes) / double (many_size);
  state.counters["load_1min"] = load_average ();
  const std::string column = std::to_string (workers) + " workers";
  const std::string row = fresh_files ? ", new files" : ", a file written over";
  note ("chunk-file compression, N workers / 1 worker" + row, column, speed_up);
  note ("  compression ratio, 1 worker" + row, column, double (stream_bytes) / double (one_size));
  note ("  compression ratio, N workers" + row, column, double (stream_bytes) / double (many_size));
  state.SetLabel ("float64, " + column + row);
}

void outstanding_vs_blocking (benchmark::State &state)
{
  in_process_setup &setup = kept (in_process_setups, kind_of (state));
  latency_samples_t blocking, outstanding;
  for (auto _ : state)
    {
      blocking.add (timed_us ([&] {
        for (int i = 0; i < outstanding_count; ++i)
          setup.call ();
      }));
      outstanding.add (timed_us ([&] { setup.call_outstanding (); }));
    }
  state.counters["blocking_64_us"] = blocking.median ();
  state.counters["outstanding_64_us"] = outstanding.median ();
  state.counters["ratio_blocking_to_outstanding"] = blocking.median () / outstanding.median ();
  state.counters["load_1min"] = load_average ();
  note ("64 blocking / 64 outstanding (in-process job)", stream_kind_name (kind_of (state)),
        blocking.median () / outstanding.median ());
  state.SetLabel (stream_kind_name (kind_of (state)));
}

void pipelined_vs_blocking (benchmark::State &state)
{
  client_setup &setup = kept (client_setups, kind_of (state));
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
          must (setup.job ().current_step (&steps[i], request_list[i]).ok (), "current_step with a request");
        must (Orvapi_request_t::wait_all (request_list.data (), calls, nullptr).ok (), "wait_all");
      }));
      blocking.add (timed_us ([&] {
        for (int i = 0; i < calls; i++)
          setup.call ();
      }));
    }
  state.counters["pipelined_1000_ms"] = pipelined.median () / 1000;
  state.counters["blocking_1000_ms"] = blocking.median () / 1000;
  state.counters["ratio_blocking_to_pipelined"] = blocking.median () / pipelined.median ();
  state.counters["load_1min"] = load_average ();
  note ("1,000 blocking / 1,000 pipelined (stand-in)", stream_kind_name (kind_of (state)),
        blocking.median () / pipelined.median ());
  state.SetLabel (stream_kind_name (kind_of (state)));
}

// Processor time of the threads of this process and of its children (the
// stand-in jobs), in microseconds.
double processor_us_of_family ()
{
  double total = 0;
  for (pid_t process : activity_detail::own_processes ())
    total += double (activity_detail::processor_ns_of (process)) / 1000;
  return total;
}

void idle_cpu (benchmark::State &state)
{
  double percent = 0;
  for (auto _ : state)
    {
      std::this_thread::sleep_for (std::chrono::milliseconds (300));
      const double before = processor_us_of_family ();
      const auto start = bench_clock::now ();
      std::this_thread::sleep_for (std::chrono::seconds (5));
      percent = 100.0 * (processor_us_of_family () - before) / microseconds_between (start, bench_clock::now ());
    }
  state.counters["idle_cpu_percent"] = percent;
  state.counters["load_1min"] = load_average ();
  note ("idle CPU of every set-up of the run, % of a core", "all", percent);
}

// Argument 0: TCP, 1: the local socket.
BENCHMARK (client_call_vs_raw_relay)->Arg (0)->Arg (1)->Iterations (4000)->Unit (benchmark::kMicrosecond);
BENCHMARK (client_call_vs_raw_relay_with_idle_gaps)->Arg (0)->Arg (1)->Iterations (50)->Unit (benchmark::kMicrosecond);
BENCHMARK (dispatcher_call_vs_raw_relay)->Arg (0)->Arg (1)->Iterations (4000)->Unit (benchmark::kMicrosecond);
BENCHMARK (well_params_vs_raw_relay)->Iterations (200)->Unit (benchmark::kMillisecond);
BENCHMARK (chunk_file_compression)->Arg (0)->Arg (1)->Iterations (7)->Unit (benchmark::kMillisecond)->UseRealTime ();
BENCHMARK (outstanding_vs_blocking)->Arg (0)->Arg (1)->Iterations (30)->Unit (benchmark::kMillisecond);
BENCHMARK (pipelined_vs_blocking)->Arg (0)->Arg (1)->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (idle_cpu)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime ();

struct goal_row
{
  const char *row;
  const char *goal;
};

void print_table (const std::string &load_before)
{
  const std::vector<goal_row> goals = {
    {"current_step to the stand-in / raw relay, p50", "<= 1.5"},
    {"current_step to the stand-in syscalls per call", "<= 14"},
    {"current_step to the stand-in switches per call", "<= 5"},
    {"current_step to the stand-in: raw relay syscalls per call", ""},
    {"current_step to the stand-in: raw relay switches per call", ""},
    {"the same after 100 ms idle / raw relay so, p50", "<= 2"},
    {"in-process dispatcher call / raw relay, p50", "<= 1.3"},
    {"in-process job syscalls per call", ""},
    {"in-process job switches per call", ""},
    {"in-process job: raw relay syscalls per call", ""},
    {"in-process job: raw relay switches per call", ""},
    {"get_well_params 2,000 x 25 / raw relay, p50", "<= 2.5"},
    {"  its page faults per call", "~0"},
    {"  raw relay page faults per call", ""},
    {"chunk-file compression, N workers / 1 worker, a file written over", ">= 5"},
    {"  compression ratio, 1 worker, a file written over", ""},
    {"  compression ratio, N workers, a file written over", ""},
    {"chunk-file compression, N workers / 1 worker, new files", ">= 5"},
    {"  compression ratio, 1 worker, new files", ""},
    {"  compression ratio, N workers, new files", ""},
    {"64 blocking / 64 outstanding (in-process job)", ">= 5"},
    {"1,000 blocking / 1,000 pipelined (stand-in)", ""},
    {"idle CPU of every set-up of the run, % of a core", "< 1"},
  };
  std::printf ("\nload before: %s\nload after:  %s\n\n", load_before.c_str (), load_average_text ().c_str ());
  std::printf ("%-66s %14s %14s %10s\n", "measure", "TCP / other", "local socket", "goal");
  for (const goal_row &goal : goals)
    {
      auto found = table_values.find (goal.row);
      if (found == table_values.end ())
        continue;
      const std::map<std::string, table_cell> &columns = found->second;
      auto cell_text = [] (const table_cell &cell) {
        char text[32];
        if (!cell.set || cell.value < 0)
          return std::string ("n/a");
        std::snprintf (text, sizeof text, "%.2f", cell.value);
        return std::string (text);
      };
      std::string first, second;
      for (const auto &[column, cell] : columns)
        {
          if (column == "local socket")
            second = cell_text (cell);
          else
            first = cell_text (cell) + (column == "TCP" ? "" : " (" + column + ")");
        }
      std::printf ("%-66s %14s %14s %10s\n", goal.row, first.c_str (), second.c_str (), goal.goal);
    }
  const std::string uncounted = syscall_counting_problem ();
  if (!uncounted.empty ())
    std::printf ("\nsystem calls per call: n/a, not counted on this machine: %s\n", uncounted.c_str ());
}

} // namespace

int main (int argc, char **argv)
{
  benchmark::Initialize (&argc, argv);
  if (benchmark::ReportUnrecognizedArguments (argc, argv))
    return 1;
  const std::string load_before = load_average_text ();
  int status = 0;
  try
    {
      benchmark::RunSpecifiedBenchmarks ();
      print_table (load_before);
    }
  catch (const std::exception &failure)
    {
      std::fprintf (stderr, "%s\n", failure.what ());
      status = 1;
    }
  end_setups ();
  benchmark::Shutdown ();
  return status;
}
