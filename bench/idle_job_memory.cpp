// What a stand-in job holds while it is watched after large requests or
// answers, through Orvapi.h with the in-process dispatcher on loopback TCP
// and a job on examples/many_wells.data (2000 wells). Each case runs on a
// job of its own; once its exchanges are done, it is watched as --after
// says:
//
//   wait:      another object of the job waits for a state the paused job
//              never reaches (its wait asks the job's state every 2 s);
//   question:  the job is asked its state once, and then nothing;
//   state:     another client asks its state 500 times a second (what the
//              open waits of 1,000 programs ask);
//   table:     another client asks a table of 5 parameters of every well
//              twice a second (80 KB each way), as a monitoring program.
//
// The cases:
//
//   start:        nothing but the watching: what the job's start freed;
//   answer:       one get_well_params_by_mnemonics of 2000 wells x 2095
//                 mnemonics, a 32 MiB answer to a request of 36 KB;
//   params:       one get_well_params of 2000 wells x 2095 parameters, a
//                 32 MiB answer to a request of 17 KB;
//   request:      one question for a well's status whose frame a raw
//                 client padded to 24 MiB, answered in 448 bytes;
//   alternating:  by-mnemonics answers of 0.9, 8 and 32 MiB and padded
//                 requests of 63 and 24 MiB in turn, twice, then one more
//                 answer of 0.9 MiB;
//   four_clients: four clients at once, each asking for 8 answers of
//                 0.9 MiB (2000 wells x 59 parameters).
//
// Prints the job's resident memory (VmRSS) as it started, right after the
// case's exchanges and 1, 5, 9, 11, 13 and 16 s later (and 20 s, and every
// 5 s after, up to --seconds), with the machine's load. A job that gives
// back what the exchanges took shows it within about 10 s of the last of
// them.
//
// The job's program is the stand-in of this build, or the one given with
// --stand-in (another build's), so that two builds' jobs can be set side
// by side under the same library and dispatcher.
//
// Usage: bench_idle_job_memory [--seconds N] [--stand-in PATH] [--case NAME]
//                              [--after wait|question|state|table]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Orvapi.h"
#include "bench/support/api_check.h"
#include "bench/support/asking_client.h"
#include "bench/support/named_cases.h"
#include "bench/support/raw_client.h"
#include "bench/support/round_trip_stats.h"
#include "bench/support/stand_in_job.h"
#include "bench/support/thread_activity.h"
#include "events/well_query_events.h"
#include "tests/support/peak_memory.h"

using namespace bench_support;

namespace
{

constexpr int model_wells = 2000;

struct options_t
{
  int seconds = 16;
  std::string stand_in = STAND_IN_CONSOLE_PATH;
  std::string only_case;
  // How the job is watched after the case.
  std::string after = "wait";
};

options_t parse_options (int argc, char **argv)
{
  options_t options;
  for (int i = 1; i + 1 < argc; i += 2)
    {
      const std::string name = argv[i];
      if (name == "--seconds")
        options.seconds = std::max (16, std::atoi (argv[i + 1]));
      else if (name == "--stand-in")
        options.stand_in = argv[i + 1];
      else if (name == "--case")
        options.only_case = argv[i + 1];
      else if (name == "--after")
        {
          options.after = argv[i + 1];
          if (options.after != "wait" && options.after != "question")
            (void) questions_named (options.after);
        }
      else
        throw std::runtime_error ("unknown option " + name);
    }
  return options;
}

using peak_memory::resident_mib;

// The stand-in job: this process's only child.
pid_t job_process ()
{
  const std::vector<pid_t> processes = activity_detail::own_processes ();
  if (processes.size () != 2)
    throw std::runtime_error ("the job's process is not found among this process's children");
  return processes[1];
}

std::vector<int> first_wells (size_t count)
{
  std::vector<int> ids (count);
  for (size_t i = 0; i < count; ++i)
    ids[i] = int (i % model_wells);
  return ids;
}

// `wells` wells x `mnemonics` mnemonics by name: an answer of their product
// in doubles, or an error when a name is unknown.
Orvapi_error_t by_mnemonics (Orvapi_well_data_requester_t &requester, size_t wells, size_t mnemonics, const char *name)
{
  const std::vector<int> ids = first_wells (wells);
  const std::vector<Orvapi_string> names (mnemonics, Orvapi_string (name));
  std::vector<double> values (wells * mnemonics);
  return requester.get_well_params_by_mnemonics (ids.data (), int (wells), names.data (), int (mnemonics),
                                                 values.data ());
}

// get_well_params of every well x `params` parameters: 8 x 2000 x params
// bytes of answer.
void well_params (Orvapi_well_data_requester_t &requester, int params)
{
  const std::vector<int> ids = first_wells (model_wells);
  std::vector<Orvapi_well_parameter_t> asked (size_t (params), ORVN_API_WELL_PARAMETER__BHP);
  std::vector<double> values (ids.size () * asked.size ());
  check (requester.get_well_params (ids.data (), int (ids.size ()), asked.data (), params, values.data ()),
         "well parameters");
}

constexpr double mib = 1024 * 1024;

// A question for the status of one well whose frame carries `padding` bytes
// more, which no variable names: a request of that size with a short
// answer, sent from a raw client.
void padded_request (stand_in_job_t &set_up, size_t padding)
{
  raw_client_t client (set_up.raw_connection ());
  rmt_event_get_well_statuses question;
  question.well_ids.push_back (0);
  question.request_number = 1;
  rmt_message_t message;
  if (!question.write (message).ok ())
    throw std::runtime_error ("the padded request could not be written");
  std::memset (message.value_block.append_room (padding), 0, padding);
  message.request_number = 1;
  client.send (message, rmt_actor_id_of_job (set_up.job_id));
  const rmt_message_t answer = client.receive ();
  if (answer.value_block.size + answer.xml_text.size () > 1024)
    throw std::runtime_error ("the padded request's answer is not short");
}

struct case_t
{
  const char *name;
  std::function<void (stand_in_job_t &)> exchanges;
};

const std::vector<case_t> cases {
  {"start", [] (stand_in_job_t &) {}},
  {"answer",
   [] (stand_in_job_t &set_up) {
     check (by_mnemonics (*set_up.job->get_well_data_requester (), model_wells, 2095, "WBHP"), "the large answer");
   }},
  {"params", [] (stand_in_job_t &set_up) { well_params (*set_up.job->get_well_data_requester (), 2095); }},
  {"request", [] (stand_in_job_t &set_up) { padded_request (set_up, size_t (24 * mib)); }},
  {"alternating",
   [] (stand_in_job_t &set_up) {
     Orvapi_well_data_requester_t &requester = *set_up.job->get_well_data_requester ();
     for (int round = 0; round < 2; ++round)
       {
         check (by_mnemonics (requester, model_wells, 59, "WBHP"), "an answer of 0.9 MiB");
         padded_request (set_up, size_t (63 * mib));
         check (by_mnemonics (requester, model_wells, 524, "WBHP"), "an answer of 8 MiB");
         padded_request (set_up, size_t (24 * mib));
         check (by_mnemonics (requester, model_wells, 2095, "WBHP"), "an answer of 32 MiB");
       }
     check (by_mnemonics (requester, model_wells, 59, "WBHP"), "an answer of 0.9 MiB");
   }},
  {"four_clients",
   [] (stand_in_job_t &set_up) {
     std::vector<std::future<void>> clients;
     for (int client = 0; client < 4; ++client)
       {
         Orvapi_well_data_requester_t &requester
           = *set_up.job_of (*set_up.another_manager ())->get_well_data_requester ();
         clients.push_back (std::async (std::launch::async, [&requester] {
           for (int answer = 0; answer < 8; ++answer)
             well_params (requester, int (0.9 * mib / 8 / model_wells));
         }));
       }
     for (std::future<void> &client : clients)
       client.get ();
   }},
};

void run_case (const case_t &one, const options_t &options)
{
  stand_in_job_t set_up ("many_wells.data", stream_kind_t::tcp, options.stand_in);
  const pid_t job = job_process ();
  std::printf ("case %s\n  started:           %6.1f MiB\n", one.name, resident_mib (job));
  one.exchanges (set_up);
  const auto done = std::chrono::steady_clock::now ();
  std::printf ("  after the case:    %6.1f MiB\n", resident_mib (job));

  Orvapi_job_t *waiting = set_up.job_of (*set_up.another_manager ());
  std::future<Orvapi_error_t> waited;
  std::unique_ptr<asking_client_t> asking;
  if (options.after == "wait")
    waited = std::async (std::launch::async, [waiting] { return waiting->wait_for_state (ORVN_STATE_CALCULATED); });
  else if (options.after == "question")
    {
      Orvapi_job_state_t state = ORVN_STATE_INVALID;
      check (waiting->state (&state), "the state question");
    }
  else
    asking = std::make_unique<asking_client_t> (set_up, questions_named (options.after), model_wells);
  std::vector<int> moments {1, 5, 9, 11, 13, 16};
  for (int at = 20; at <= options.seconds; at += 5)
    moments.push_back (at);
  for (int at : moments)
    {
      std::this_thread::sleep_until (done + std::chrono::seconds (at));
      std::printf ("  %2d s after it:     %6.1f MiB\n", at, resident_mib (job));
      std::fflush (stdout);
    }
  if (asking)
    std::printf ("  questions asked:   %lld\n", (long long) asking->asked ());
  asking.reset ();
  check (set_up.job->stop (), "the job's stop");
  if (waited.valid ())
    {
      const Orvapi_error_t ended = waited.get ();
      if (ended.id () != 33)
        throw std::runtime_error ("the wait did not end with the job's stop: " + std::to_string (ended.id ()) + " "
                                  + ended.description ());
    }
}

}

int main (int argc, char **argv)
{
  try
    {
      const options_t options = parse_options (argc, argv);
      const std::string after = options.after == "wait"       ? "a program waits, asking every 2 s"
                                : options.after == "question" ? "one state question"
                                                              : questions_text (questions_named (options.after));
      std::printf ("job: %s\nafter each case: %s\nload: %s\n", options.stand_in.c_str (), after.c_str (),
                   load_average_text ().c_str ());
      run_named_cases (cases, options.only_case, [&] (const case_t &one) { run_case (one, options); });
      std::printf ("load: %s\n", load_average_text ().c_str ());
    }
  catch (const std::exception &failure)
    {
      std::fprintf (stderr, "bench_idle_job_memory: %s\n", failure.what ());
      return 1;
    }
  return 0;
}
