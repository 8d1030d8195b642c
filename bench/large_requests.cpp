// Large requests one at a time, blocking, through the in-process dispatcher
// on loopback TCP to a stand-in job on examples/black_oil.data:
//
//   - 1 to 4 MiB requests: get_well_statuses of 262,150 ids, then 2, 3
//     and 4 times as many, in turn (1 to 4 MiB each way), a stream of
//     requests each above the size the job takes for large traffic;
//   - 8 MiB request: get_well_statuses of 2,097,150 ids (8 MiB each way);
//   - 16 MiB request: get_well_statuses of 4,194,300 ids (the job refuses
//     it with 12: its answer would pass the bound on values);
//   - answer at the bound: get_rate_bhp_ipr of 2,095 wells x 1,000 points
//     (a 32 MiB answer to a small request).
//
// Each round starts a job for each kind in turn, makes a few calls of the
// kind to warm it up, then times more. For each kind it prints the median
// of the calls of all rounds, the lowest and highest of the rounds'
// medians (the spread between rounds), what the job did per call (its page
// faults, minor and major, from /proc/<pid>/stat, and its processor time),
// the highest peak of its resident memory and the page faults of this
// process per call (the client library's and the dispatcher's), beside a
// reference of the same run: a memcpy of the kind's bytes into memory just
// allocated (what a buffer fresh from the system costs at the least).
//
// The job's program is the stand-in of this build, or the one given with
// --stand-in (another build's): the same dispatcher and library then talk
// to another job, so that what a change to the job costs shows apart from
// the rest.
//
// Usage: bench_large_requests [--rounds N] [--calls N] [--stand-in PATH]

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Orvapi.h"
#include "bench/support/api_check.h"
#include "bench/support/round_trip_stats.h"
#include "bench/support/stand_in_job.h"
#include "bench/support/thread_activity.h"

using namespace bench_support;

namespace
{

struct options_t
{
  int rounds = 4;
  int calls = 10;
  std::string stand_in = STAND_IN_CONSOLE_PATH;
};

options_t parse_options (int argc, char **argv)
{
  options_t options;
  for (int i = 1; i < argc; ++i)
    {
      std::string argument = argv[i];
      if (argument == "--rounds" && i + 1 < argc)
        options.rounds = std::max (1, std::atoi (argv[++i]));
      else if (argument == "--calls" && i + 1 < argc)
        options.calls = std::max (1, std::atoi (argv[++i]));
      else if (argument == "--stand-in" && i + 1 < argc)
        options.stand_in = argv[++i];
      else
        {
          std::fprintf (stderr, "usage: %s [--rounds N] [--calls N] [--stand-in PATH]\n", argv[0]);
          std::exit (2);
        }
    }
  return options;
}

constexpr int warm_up_calls = 3;
constexpr int ipr_wells = 2095;
constexpr int ipr_points = 1000;

struct load_kind_t
{
  const char *name;
  // The request's bytes, or the answer's when it is the larger (their
  // mean for a stream of sizes).
  double bytes;
  // One blocking call; its result.
  std::function<Orvapi_error_t (Orvapi_well_data_requester_t &wells)> call;
  // The result the call is to end with: 0, or the code of its refusal.
  int expected;
};

// The buffers the calls write into, made once.
struct buffers_t
{
  std::vector<int> ids_8 = std::vector<int> (2097150, 0);
  std::vector<int> ids_16 = std::vector<int> (4194300, 0);
  std::vector<Orvapi_well_status_t> statuses = std::vector<Orvapi_well_status_t> (4194300);
  std::vector<int> ipr_ids = std::vector<int> (ipr_wells, 0);
  std::vector<Orvapi_phase_t> ipr_phases = std::vector<Orvapi_phase_t> (ipr_wells, ORVN_API_PHASE__OIL);
  std::vector<double> rates = std::vector<double> (size_t (ipr_wells) * ipr_points);
  std::vector<double> bhps = std::vector<double> (size_t (ipr_wells) * ipr_points);
  // The calls of the stream of 1 to 4 MiB requests so far.
  int stream_calls = 0;
};

std::vector<load_kind_t> load_kinds (buffers_t &b)
{
  return {
    {"1 to 4 MiB requests", 262150.0 * 4 * 2.5,
     [&b] (Orvapi_well_data_requester_t &wells) {
       const int ids = 262150 * (b.stream_calls++ % 4 + 1);
       return wells.get_well_statuses (b.ids_8.data (), ids, b.statuses.data ());
     },
     0},
    {"8 MiB request", 2097150.0 * 4,
     [&b] (Orvapi_well_data_requester_t &wells) {
       return wells.get_well_statuses (b.ids_8.data (), int (b.ids_8.size ()), b.statuses.data ());
     },
     0},
    {"16 MiB request", 4194300.0 * 4,
     [&b] (Orvapi_well_data_requester_t &wells) {
       return wells.get_well_statuses (b.ids_16.data (), int (b.ids_16.size ()), b.statuses.data ());
     },
     12},
    {"answer at the bound", double (ipr_wells) * ipr_points * 2 * 8,
     [&b] (Orvapi_well_data_requester_t &wells) {
       return wells.get_rate_bhp_ipr (b.ipr_ids.data (), ipr_wells, b.ipr_phases.data (), b.rates.data (),
                                      b.bhps.data ());
     },
     0},
  };
}

struct figures_t
{
  latency_samples_t call_us;
  latency_samples_t round_median_us;
  latency_samples_t fresh_memcpy_us;
  latency_samples_t job_faults;
  // This process's (the client library's and the dispatcher's).
  latency_samples_t own_faults;
  latency_samples_t job_processor_us;
  // The highest peak resident memory of the kind's jobs.
  long long job_peak_kb = 0;
};

template <class Work>
double timed_us (Work work)
{
  auto from = bench_clock::now ();
  work ();
  return microseconds_between (from, bench_clock::now ());
}

double fresh_memcpy_us (const std::vector<unsigned char> &from)
{
  return timed_us ([&] {
    void *fresh = mmap (nullptr, from.size (), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED)
      throw std::runtime_error ("mmap failed");
    std::memcpy (fresh, from.data (), from.size ());
    asm volatile ("" : : "r"(fresh) : "memory");
    munmap (fresh, from.size ());
  });
}

// The stand-in job: this process's only child.
pid_t job_process ()
{
  const std::vector<pid_t> processes = activity_detail::own_processes ();
  if (processes.size () != 2)
    throw std::runtime_error ("the job's process is not found among this process's children");
  return processes[1];
}

// The process's peak resident memory (VmHWM), in kB; 0 when it cannot be read.
long long peak_resident_kb (pid_t process)
{
  std::ifstream status ("/proc/" + std::to_string (process) + "/status");
  for (std::string line; std::getline (status, line);)
    if (line.rfind ("VmHWM:", 0) == 0)
      return std::atoll (line.substr (6).c_str ());
  return 0;
}

void measure_round (Orvapi_well_data_requester_t &wells, pid_t job, const load_kind_t &kind, int calls,
                    const std::vector<unsigned char> &from, figures_t &figures)
{
  auto call = [&] {
    Orvapi_error_t result = kind.call (wells);
    if (result.id () != kind.expected)
      throw std::runtime_error (std::string (kind.name) + " ended with " + std::to_string (result.id ()) + ": "
                                + result.description ());
  };
  for (int i = 0; i < warm_up_calls; ++i)
    call ();
  latency_samples_t round;
  const int64_t faults_before = activity_detail::page_faults_of (job);
  const int64_t own_faults_before = activity_detail::page_faults_of (getpid ());
  const int64_t processor_before = activity_detail::processor_ns_of (job);
  for (int i = 0; i < calls; ++i)
    {
      const double us = timed_us (call);
      round.add (us);
      figures.call_us.add (us);
      figures.fresh_memcpy_us.add (fresh_memcpy_us (from));
    }
  figures.job_faults.add (double (activity_detail::page_faults_of (job) - faults_before) / calls);
  figures.own_faults.add (double (activity_detail::page_faults_of (getpid ()) - own_faults_before) / calls);
  figures.job_processor_us.add (double (activity_detail::processor_ns_of (job) - processor_before) / 1000 / calls);
  figures.round_median_us.add (round.median ());
}

void print (const load_kind_t &kind, const figures_t &f)
{
  std::printf ("%-20s %5.1f MiB  call p50 %8.2f ms (rounds' p50 %7.2f to %7.2f ms) | memcpy into new memory %6.2f "
               "ms, call %6.1f x that | job per call: %7.0f page faults, processor %7.2f ms; job's peak %6.1f MiB | client and dispatcher per call: %7.0f page faults\n",
               kind.name, kind.bytes / (1024 * 1024), f.call_us.median () / 1000,
               f.round_median_us.percentile (0) / 1000, f.round_median_us.percentile (100) / 1000,
               f.fresh_memcpy_us.median () / 1000, f.call_us.median () / f.fresh_memcpy_us.median (),
               f.job_faults.median (), f.job_processor_us.median () / 1000, double (f.job_peak_kb) / 1024,
               f.own_faults.median ());
}

}

int main (int argc, char **argv)
{
  const options_t options = parse_options (argc, argv);
  std::printf ("load before: %s\njob: %s\n", load_average_text ().c_str (), options.stand_in.c_str ());
  try
    {
      buffers_t buffers;
      const std::vector<load_kind_t> kinds = load_kinds (buffers);
      std::vector<figures_t> figures (kinds.size ());
      std::vector<unsigned char> from (size_t (ipr_wells) * ipr_points * 2 * 8, 1);
      // Kinds in turn within each round, so that a stretch of load on the
      // machine touches them alike; each on a job of its own, as a client
      // that makes one kind of large call meets it.
      for (int round = 0; round < options.rounds; ++round)
        for (size_t k = 0; k < kinds.size (); ++k)
          {
            stand_in_job_t setup ("black_oil.data", stream_kind_t::tcp, options.stand_in);
            Orvapi_well_data_requester_t &wells = *setup.job->get_well_data_requester ();
            check (wells.set_number_of_ipr_points (ipr_points), "IPR points");
            const pid_t job = job_process ();
            std::vector<unsigned char> bytes (from.begin (), from.begin () + ptrdiff_t (kinds[k].bytes));
            measure_round (wells, job, kinds[k], options.calls, bytes, figures[k]);
            figures[k].job_peak_kb = std::max (figures[k].job_peak_kb, peak_resident_kb (job));
          }
      for (size_t k = 0; k < kinds.size (); ++k)
        print (kinds[k], figures[k]);
    }
  catch (const std::exception &failure)
    {
      std::fprintf (stderr, "%s\n", failure.what ());
      return 1;
    }
  std::printf ("load after:  %s\n", load_average_text ().c_str ());
  return 0;
}
