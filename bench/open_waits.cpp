// What a program's open waits cost while nothing happens, through Orvapi.h
// with the in-process dispatcher on loopback TCP and stand-in jobs on
// examples/black_oil.data. A wait does not rest on notices alone: every
// 2 s without one it asks what the notice would have told. So N waits that
// wait for what does not come cost questions, and processor time in the
// program, its dispatcher and the job asked. Three kinds of waits, each on
// its own thread and its own object of the job:
//
//   start   wait_for_start on a job that stays queued (launched by another
//           manager; the stand-in's never_register fault): each look asks
//           the dispatcher's running jobs and its queue;
//   state   wait_for_state (ORVN_STATE_CALCULATED) on a paused job: each
//           look asks the job's state;
//   held    the wait of a stop that the waiting manager asked, with a
//           request, of a job it launched and that never registers (the
//           stop is kept for the job's start): the manager's watch of kept
//           stops asks the dispatcher's running jobs and its queue, once
//           every 2 s for all of them.
//
// For 1, 50 and 1,000 waits of each kind (or the kinds --kinds names) it
// prints, over a stretch of `--seconds` (after the waits have settled): the
// questions a second the waiting manager asked (the request numbers its
// connection took), and the processor time a second of the program's
// threads but the dispatcher's, of the dispatcher's thread, and of the
// stand-in jobs (their processes), in milliseconds. The machine's load
// comes with each line. The waits end as the jobs end (a stop, a kill),
// and every wait must end that way.
//
// Usage: bench_open_waits [--seconds N] [--counts N,N,...] [--kinds start,state,held]

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
#include "protocol/connection/rmt_request_handle.h"

using namespace bench_support;

namespace
{

enum class wait_kind_t
{
  start,
  state,
  held,
};

const char *kind_name (wait_kind_t kind)
{
  switch (kind)
    {
    case wait_kind_t::start:
      return "start";
    case wait_kind_t::state:
      return "state";
    case wait_kind_t::held:
      break;
    }
  return "held";
}

struct options_t
{
  int seconds = 20;
  std::vector<int> counts = {1, 50, 1000};
  std::vector<wait_kind_t> kinds = {wait_kind_t::start, wait_kind_t::state, wait_kind_t::held};
};

wait_kind_t kind_named (const std::string &name)
{
  for (wait_kind_t kind : {wait_kind_t::start, wait_kind_t::state, wait_kind_t::held})
    if (name == kind_name (kind))
      return kind;
  throw std::runtime_error ("unknown kind of wait " + name);
}

options_t parse_options (int argc, char **argv)
{
  options_t options;
  for (int i = 1; i + 1 < argc; i += 2)
    {
      const std::string name = argv[i];
      const std::string value = argv[i + 1];
      if (name == "--seconds")
        options.seconds = std::max (1, std::atoi (value.c_str ()));
      else if (name == "--counts")
        {
          options.counts.clear ();
          for (const std::string &word : words_of (value))
            options.counts.push_back (std::max (1, std::atoi (word.c_str ())));
        }
      else if (name == "--kinds")
        {
          options.kinds.clear ();
          for (const std::string &word : words_of (value))
            options.kinds.push_back (kind_named (word));
        }
      else
        throw std::runtime_error ("unknown option " + name);
    }
  return options;
}

// The processor time of the processes this one started (the stand-in jobs)
// so far, in microseconds.
double children_processor_us ()
{
  int64_t total_ns = 0;
  const std::vector<pid_t> processes = activity_detail::own_processes ();
  for (size_t i = 1; i < processes.size (); ++i)
    total_ns += activity_detail::processor_ns_of (processes[i]);
  return double (total_ns) / 1000;
}

// The request number the next request of `job`'s manager takes: one more
// than the questions asked on its connection so far.
int32_t next_request_number (Orvapi_job_t &job)
{
  Orvapi_request_t request;
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  check (job.state (&state, &request), "the probe question");
  const int32_t number = request_handle_of (&request)->request_number;
  check (request.wait (), "the probe's answer");
  return number;
}

struct sample_t
{
  bench_clock::time_point at = bench_clock::now ();
  int32_t request_number = 0;
  double process_us = process_usage_t::now ().cpu_us;
  double dispatcher_us = thread_processor_us ("Dispatcher");
  double jobs_us = children_processor_us ();
};

// A job launched through `manager` that never registers (for a minute at
// most), writing its log beside a copy of the model in `scratch`; its id.
int launch_queued_job (Orvapi_manager_t &manager, const scratch_folder_t &scratch)
{
  // The dispatcher's jobs inherit its environment.
  setenv ("ORVANE_STAND_IN_FAULT", "never_register", 1);
  const std::string model = scratch.folder + "/black_oil.data";
  std::filesystem::copy_file (std::string (STAND_IN_EXAMPLES) + "/black_oil.data", model);
  int id = -1;
  const Orvapi_error_t launched = manager.launch_job (Orvapi_start_params_t (model.c_str ()), &id);
  unsetenv ("ORVANE_STAND_IN_FAULT");
  check (launched, "the queued job's launch");
  return id;
}

// One line: `count` waits of `kind` over options.seconds.
void measure (wait_kind_t kind, int count, const options_t &options)
{
  scratch_folder_t scratch;
  stand_in_job_t set_up ("black_oil.data", stream_kind_t::tcp);
  Orvapi_manager_t *waiter = set_up.another_manager ();
  Orvapi_job_t *probe = set_up.job_of (*waiter);
  int waited_id = set_up.job_id;
  Orvapi_manager_t *owner = nullptr;
  if (kind == wait_kind_t::start)
    {
      owner = set_up.another_manager ();
      waited_id = launch_queued_job (*owner, scratch);
    }
  else if (kind == wait_kind_t::held)
    waited_id = launch_queued_job (*waiter, scratch);
  std::vector<Orvapi_job_t *> objects (static_cast<size_t> (count), nullptr);
  for (Orvapi_job_t *&object : objects)
    check (waiter->get_job_by_id (waited_id, object), "an object of the job");
  std::vector<std::unique_ptr<Orvapi_request_t>> stops;
  if (kind == wait_kind_t::held)
    for (Orvapi_job_t *object : objects)
      {
        stops.push_back (std::make_unique<Orvapi_request_t> ());
        check (object->stop (stops.back ().get ()), "a stop kept for the queued job");
      }
  std::vector<std::thread> waits;
  std::vector<Orvapi_error_t> ends (objects.size ());
  for (size_t i = 0; i < objects.size (); ++i)
    waits.emplace_back ([&, i] {
      switch (kind)
        {
        case wait_kind_t::start:
          ends[i] = objects[i]->wait_for_start ();
          break;
        case wait_kind_t::state:
          ends[i] = objects[i]->wait_for_state (ORVN_STATE_CALCULATED);
          break;
        case wait_kind_t::held:
          ends[i] = stops[i]->wait ();
          break;
        }
    });
  // Every wait has asked its first questions, and looks every 2 s since.
  std::this_thread::sleep_for (std::chrono::seconds (5));

  sample_t first;
  first.request_number = next_request_number (*probe);
  std::this_thread::sleep_for (std::chrono::seconds (options.seconds));
  sample_t last;
  last.request_number = next_request_number (*probe);
  const double seconds = std::chrono::duration<double> (last.at - first.at).count ();
  const double dispatcher_ms = (last.dispatcher_us - first.dispatcher_us) / 1000;
  const double program_ms = (last.process_us - first.process_us) / 1000 - dispatcher_ms;
  std::printf ("%-6s %5d waits: %8.1f questions/s; processor ms/s: program %7.2f, dispatcher %7.2f, jobs %7.2f  "
               "(load %s)\n",
               kind_name (kind), count,
               (last.request_number - first.request_number - 1) / seconds, program_ms / seconds,
               dispatcher_ms / seconds, (last.jobs_us - first.jobs_us) / 1000 / seconds, load_average_text ().c_str ());
  std::fflush (stdout);

  // The waits end as their job ends: the queued job is killed (an object
  // freed before it registered, with a stop: the stops kept end with 33),
  // the paused one stopped.
  switch (kind)
    {
    case wait_kind_t::start:
      {
        Orvapi_job_t *owned = nullptr;
        check (owner->get_job_by_id (waited_id, owned), "the owner's object");
        Orvapi_request_t stop;
        check (owned->stop (&stop), "the queued job's stop");
        Orvapi::orvn_free_job (owned);
        break;
      }
    case wait_kind_t::state:
      check (set_up.job->stop (), "the job's stop");
      break;
    case wait_kind_t::held:
      Orvapi::orvn_free_job (objects.front ());
      objects.front () = nullptr;
      break;
    }
  for (std::thread &wait : waits)
    wait.join ();
  for (Orvapi_error_t &end : ends)
    if (!(kind == wait_kind_t::start ? end.ok () : end.id () == 33))
      throw std::runtime_error (std::string ("a wait ended with ") + end.description ());
  for (Orvapi_job_t *object : objects)
    Orvapi::orvn_free_job (object);
}

}

int main (int argc, char **argv)
{
  try
    {
      const options_t options = parse_options (argc, argv);
      for (wait_kind_t kind : options.kinds)
        for (int count : options.counts)
          measure (kind, count, options);
    }
  catch (const std::exception &error)
    {
      std::fprintf (stderr, "bench_open_waits: %s\n", error.what ());
      return 1;
    }
  return 0;
}
