// Another client's state question behind a request at its bound, through the
// in-process dispatcher, over loopback TCP and over the local socket: a job's
// owner asks the job's state over and over, blocking, while a second client
// of the same dispatcher has one large request in flight at the same job.
// For each kind of load:
//
//   - 64 MiB request: get_well_statuses of 16,777,000 ids (a frame as long
//     as a frame may be; the job refuses it with 12);
//   - statuses answer: get_well_statuses of 2,097,150 ids (8 MiB each way);
//   - IPR answer: get_rate_bhp_ipr of 2,095 wells x 1,000 points (32 MiB);
//   - component properties answer: compos__get_component_properties of
//     1,023 kinds on a model of 64 EOS regions x 64 components, the most
//     the model file takes (32 MiB);
//
// it prints the owner's worst state latency while the load was in flight
// (the worst of all rounds, and the median of each round's worst) beside the
// references of the same run, measured in alternation with it: the state
// question alone (its median and its worst), a memcpy of the load's bytes
// between buffers in use, and one into memory just allocated (what taking
// in a frame's bytes costs at the least, page faults included); then the
// load's own round trip, and the dispatcher thread's processor time for the
// load made once more with no questions beside it (what its frames cost the
// dispatcher) against those copies. Ratios and absolute figures. Each is measured twice:
// with the two clients alone, and beside a third client that has no room
// (client_without_room_t: four answers of 32 MiB unread, then a request
// under a number still open and one numbered -1), which the dispatcher must
// not let hold the job's output. Needs the stand-in program.
//
// Usage: bench_shared_job_latency [--rounds N] [--only tcp|local]

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Orvapi.h"
#include "bench/support/api_check.h"
#include "bench/support/client_without_room.h"
#include "bench/support/round_trip_stats.h"
#include "bench/support/stand_in_job.h"

using namespace bench_support;

namespace
{

struct options_t
{
  int rounds = 5;
  bool tcp = true;
  bool local_socket = true;
};

options_t parse_options (int argc, char **argv)
{
  options_t options;
  for (int i = 1; i < argc; ++i)
    {
      std::string argument = argv[i];
      if (argument == "--rounds" && i + 1 < argc)
        options.rounds = std::max (1, std::atoi (argv[++i]));
      else if (argument == "--only" && i + 1 < argc)
        {
          std::string only = argv[++i];
          options.tcp = only == "tcp";
          options.local_socket = only == "local";
        }
      else
        {
          std::fprintf (stderr, "usage: %s [--rounds N] [--only tcp|local]\n", argv[0]);
          std::exit (2);
        }
    }
  return options;
}

// A model of the stand-in at the file's limits: 64 EOS regions, 64
// components (the compositional example otherwise).
std::string largest_compositional_model ()
{
  std::string text = "MODEL ISOTHERMAL_COMPOSITIONAL\nUNITS METRIC\nPHASES WATER OIL GAS\n"
                     "START 2025-03-01 06:00:00\nSTEPS 10*30\n"
                     "TANK 8.0e6 310 1.5e-4\nSATURATIONS 0.20 0.15 0.65\nFVF 1.01 1.55 0.0038\n"
                     "TEMPERATURE 105\nDEFAULT_BHP 70 450\nPVT 1 1020 780 0.92\n";
  for (int region = 1; region <= 64; ++region)
    text += "EOS " + std::to_string (region) + " PR\n";
  text += "WATER_COMPONENT H2O\n";
  for (int component = 1; component <= 64; ++component)
    text += "COMPONENT C" + std::to_string (component) + " OIL=0.015625 GAS=0.015625 MOLECULAR_WEIGHT="
            + std::to_string (16 + component) + " CRITICAL_TEMPERATURE=300 CRITICAL_PRESSURE=40\n";
  text += "WELL PROD PRODUCER OPEN PI=18 EOS=1\nTARGET PROD GRAT\nLIMIT PROD GRAT 150000\n";
  return text;
}

// One kind of load: the model it needs, its bytes (the frame's, or the
// answer's), and the call that the second client makes with a request.
struct load_kind_t
{
  const char *name;
  // An example's file name, or "" for largest_compositional_model.
  const char *example;
  double bytes;
  // Prepares the second client's requester once; then starts one call.
  std::function<void (Orvapi_job_t &job)> prepare;
  std::function<Orvapi_error_t (Orvapi_job_t &job, Orvapi_request_t &request)> start;
  // The result the call is to end with: 0, or the code of its refusal.
  int expected;
};

// The buffers the calls write into, made once.
struct buffers_t
{
  std::vector<int> longest_ids = std::vector<int> (16777000, 0);
  std::vector<int> statuses_ids = std::vector<int> (2097150, 0);
  std::vector<Orvapi_well_status_t> statuses = std::vector<Orvapi_well_status_t> (16777000);
  std::vector<int> ipr_wells = std::vector<int> (2095, 0);
  std::vector<Orvapi_phase_t> ipr_phases = std::vector<Orvapi_phase_t> (2095, ORVN_API_PHASE__OIL);
  std::vector<double> rates = std::vector<double> (2095 * 1000);
  std::vector<double> bhps = std::vector<double> (2095 * 1000);
  std::vector<Orvapi_component_property_t> properties
    = std::vector<Orvapi_component_property_t> (1023, ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT);
  std::vector<double> property_values = std::vector<double> (64 * 1023 * 64);
};

std::vector<load_kind_t> load_kinds (buffers_t &b)
{
  auto nothing = [] (Orvapi_job_t &) {};
  return {
    {"64 MiB request", "black_oil.data", 16777000.0 * 4, nothing,
     [&b] (Orvapi_job_t &job, Orvapi_request_t &request) {
       return job.get_well_data_requester ()->get_well_statuses (b.longest_ids.data (), int (b.longest_ids.size ()),
                                                                  b.statuses.data (), &request);
     },
     12},
    {"statuses answer", "black_oil.data", 2097150.0 * 4, nothing,
     [&b] (Orvapi_job_t &job, Orvapi_request_t &request) {
       return job.get_well_data_requester ()->get_well_statuses (
         b.statuses_ids.data (), int (b.statuses_ids.size ()), b.statuses.data (), &request);
     },
     0},
    {"IPR answer", "black_oil.data", 2095.0 * 1000 * 2 * 8,
     [] (Orvapi_job_t &job) { check (job.get_well_data_requester ()->set_number_of_ipr_points (1000), "IPR points"); },
     [&b] (Orvapi_job_t &job, Orvapi_request_t &request) {
       return job.get_well_data_requester ()->get_rate_bhp_ipr (b.ipr_wells.data (), int (b.ipr_wells.size ()),
                                                                 b.ipr_phases.data (), b.rates.data (),
                                                                 b.bhps.data (), &request);
     },
     0},
    {"component properties answer", "", 64.0 * 1023 * 64 * 8,
     [] (Orvapi_job_t &job) {
       // The requester sizes the answer by the counts it has learnt.
       int count = 0;
       check (job.get_static_data_requester ()->compos__get_number_of_eos_regions (&count), "EOS regions");
       check (job.get_static_data_requester ()->compos__get_number_of_hydrocarbon_components (&count), "components");
     },
     [&b] (Orvapi_job_t &job, Orvapi_request_t &request) {
       return job.get_static_data_requester ()->compos__get_component_properties (
         b.properties.data (), int (b.properties.size ()), b.property_values.data (), &request);
     },
     0},
  };
}

struct figures_t
{
  latency_samples_t alone_us;
  // The worst state latency of each round with the load in flight.
  latency_samples_t worst_behind_us;
  latency_samples_t load_us;
  latency_samples_t memcpy_us;
  latency_samples_t fresh_memcpy_us;
  // The dispatcher thread's CPU time during the load.
  latency_samples_t dispatcher_cpu_us;
  int questions_behind = 0;
};

// The processor time of the in-process dispatcher's thread so far.
double dispatcher_cpu_us ()
{
  return thread_processor_us ("Dispatcher");
}

template <class Work>
double timed_us (Work work)
{
  auto from = bench_clock::now ();
  work ();
  return microseconds_between (from, bench_clock::now ());
}

// One round: the state question alone (a few times), a memcpy of the load's
// bytes, then the load with the owner's questions behind it.
void measure_round (Orvapi_job_t &owner_job, Orvapi_job_t &loading_job, const load_kind_t &kind,
                    std::vector<unsigned char> &from, std::vector<unsigned char> &to, figures_t &figures)
{
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  for (int i = 0; i < 20; ++i)
    figures.alone_us.add (timed_us ([&] { check (owner_job.state (&state), "state"); }));
  figures.memcpy_us.add (timed_us ([&] {
    std::memcpy (to.data (), from.data (), from.size ());
    asm volatile ("" : : "r"(to.data ()) : "memory");
  }));
  // Pages the process has never touched, as a new large buffer gets them.
  figures.fresh_memcpy_us.add (timed_us ([&] {
    void *fresh = mmap (nullptr, from.size (), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED)
      throw std::runtime_error ("mmap failed");
    std::memcpy (fresh, from.data (), from.size ());
    asm volatile ("" : : "r"(fresh) : "memory");
    munmap (fresh, from.size ());
  }));

  Orvapi_request_t request;
  double worst = 0;
  auto started = bench_clock::now ();
  check (kind.start (loading_job, request), kind.name);
  for (int answered = 0; !answered;)
    {
      worst = std::max (worst, timed_us ([&] { check (owner_job.state (&state), "state behind the load"); }));
      ++figures.questions_behind;
      check (request.test (answered), "test");
    }
  Orvapi_error_t result = request.wait ();
  figures.load_us.add (microseconds_between (started, bench_clock::now ()));
  if (result.id () != kind.expected)
    throw std::runtime_error (std::string (kind.name) + " ended with " + std::to_string (result.id ()) + ": "
                              + result.description ());
  figures.worst_behind_us.add (worst);

  // The load once more, alone: what its frames cost the dispatcher.
  Orvapi_request_t alone;
  const double dispatcher_before_us = dispatcher_cpu_us ();
  check (kind.start (loading_job, alone), kind.name);
  result = alone.wait ();
  figures.dispatcher_cpu_us.add (dispatcher_cpu_us () - dispatcher_before_us);
  if (result.id () != kind.expected)
    throw std::runtime_error (std::string (kind.name) + " alone ended with " + std::to_string (result.id ()));
}

void print (const std::string &transport, const load_kind_t &kind, const figures_t &f)
{
  const double alone_p50 = f.alone_us.median ();
  const double alone_max = f.alone_us.percentile (100);
  const double worst = f.worst_behind_us.percentile (100);
  std::printf ("%-20s %-28s %6.1f MiB  state alone p50 %7.1f us max %8.1f us | behind the load: worst %8.1f ms "
               "(rounds' worst p50 %8.1f ms; %5.0f x alone p50, %5.1f x alone max; %d questions) | load %8.1f ms, "
               "memcpy %6.2f ms (into new memory %6.2f ms), %5.1f x memcpy; dispatcher thread for the load alone "
               "%7.1f ms, %5.1f x memcpy, %4.1f x into new memory\n",
               transport.c_str (), kind.name, kind.bytes / (1024 * 1024), alone_p50, alone_max, worst / 1000,
               f.worst_behind_us.median () / 1000, worst / alone_p50, worst / alone_max, f.questions_behind,
               f.load_us.median () / 1000, f.memcpy_us.median () / 1000, f.fresh_memcpy_us.median () / 1000,
               f.load_us.median () / f.memcpy_us.median (), f.dispatcher_cpu_us.median () / 1000,
               f.dispatcher_cpu_us.median () / f.memcpy_us.median (),
               f.dispatcher_cpu_us.median () / f.fresh_memcpy_us.median ());
}

bool measure (stream_kind_t transport, const options_t &options, bool beside_client_without_room)
{
  const std::string label
    = std::string (stream_kind_name (transport)) + (beside_client_without_room ? " +no-room" : "");
  buffers_t buffers;
  std::vector<unsigned char> from (16777000 * 4, 1), to (from.size ());
  const std::string compositional = largest_compositional_model ();
  std::unique_ptr<client_without_room_t> without_room;
  std::unique_ptr<stand_in_job_t> setup;
  std::string model_of_setup = "none";
  for (const load_kind_t &kind : load_kinds (buffers))
    {
      const std::string model = kind.example[0] ? kind.example : "largest_compositional.data";
      if (model != model_of_setup)
        {
          without_room.reset ();
          setup.reset ();
          setup = kind.example[0] ? std::make_unique<stand_in_job_t> (model, transport)
                                  : std::make_unique<stand_in_job_t> (model, compositional, transport);
          model_of_setup = model;
          if (beside_client_without_room)
            without_room = std::make_unique<client_without_room_t> (setup->raw_connection (), setup->job_id);
        }
      Orvapi_manager_t *second = setup->another_manager ();
      Orvapi_job_t *loading_job = setup->job_of (*second);
      figures_t figures;
      try
        {
          kind.prepare (*loading_job);
          from.resize (size_t (kind.bytes));
          to.resize (from.size ());
          for (int round = 0; round < options.rounds; ++round)
            measure_round (*setup->job, *loading_job, kind, from, to, figures);
        }
      catch (const std::exception &failure)
        {
          std::fprintf (stderr, "%s, %s: %s\n", label.c_str (), kind.name, failure.what ());
          return false;
        }
      print (label, kind, figures);
    }
  return true;
}

}

int main (int argc, char **argv)
{
  const options_t options = parse_options (argc, argv);
  std::printf ("load before: %s\n", load_average_text ().c_str ());
  bool ok = true;
  try
    {
      for (bool beside : {false, true})
        {
          if (options.tcp)
            ok = measure (stream_kind_t::tcp, options, beside) && ok;
          if (options.local_socket)
            ok = measure (stream_kind_t::local_socket, options, beside) && ok;
        }
    }
  catch (const std::exception &failure)
    {
      std::fprintf (stderr, "%s\n", failure.what ());
      ok = false;
    }
  std::printf ("load after:  %s\n", load_average_text ().c_str ());
  return ok ? 0 : 1;
}
