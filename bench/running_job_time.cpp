// What a stand-in job's run costs and how well it keeps its pace, through
// Orvapi.h with the in-process dispatcher on loopback TCP: a black-oil job
// of 100,000 steps of a day runs with its pause between steps
// (ORVANE_STAND_IN_STEP_MS, set for each job from --step-ms) and is asked
// meanwhile by another client what --questions says (each of its list in
// turn):
//
//   none:   nothing;
//   state:  its state 500 times a second (what the open waits of 1,000
//           programs ask, bench_open_waits);
//   table:  a table of every well's 5 parameters twice a second (80 KB
//           each way on the 2,000 wells of --model many_wells).
//
// The model is one well (--model one_well, the default) or the 2,000 wells
// of examples/many_wells.data. Over --seconds of the run it takes:
//
//   - the job's processor time from /proc (clock ticks of user and system
//     time, and the threads' run time);
//   - the steps it ran: the lines "step N of M done" of its log, which it
//     writes and flushes as each step ends;
//   - each step's lateness: the time from one such line to the next, as
//     this process sees them come (it watches the log with inotify), less
//     the pause: the time the step came after its due time, and its own
//     work (a few microseconds on one well, 0.6 to 0.9 ms on 2,000). Only
//     steps whose lines came one at a time count: two in one read tell
//     that this process was late, not the job.
//
// Each --stand-in names a job's program (this build's stand-in when none
// is named), so that builds can be set side by side under the same library
// and dispatcher; the rounds take them in turn (A, B, A, B, ...) for each
// pause and each kind of questions, and each processor time is given as a
// ratio to the first program's in the same round.
//
// Usage: bench_running_job_time [--seconds N (1 to 40, default 15)] [--rounds N (default 3)]
//                               [--step-ms N,N,... (default 10)] [--model one_well|many_wells]
//                               [--questions none|state|table,...] [--stand-in PATH]...

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Orvapi.h"
#include "bench/support/api_check.h"
#include "bench/support/asking_client.h"
#include "bench/support/comma_list.h"
#include "bench/support/round_trip_stats.h"
#include "bench/support/stand_in_job.h"
#include "bench/support/thread_activity.h"

using namespace bench_support;

namespace
{

const char *const one_well_model = "MODEL BLACK_OIL\nUNITS METRIC\nPHASES WATER OIL GAS\nSTART 2024-01-01\n"
                                   "STEPS 100000*1\nTANK 2.0e7 250 1.2e-4\nSATURATIONS 0.25 0.65 0.10\n"
                                   "FVF 1.02 1.30 0.0045\nDEFAULT_BHP 40 400\nPVT 1 1015 840 0.80\n"
                                   "WELL P1 PRODUCER OPEN PI=40\nTARGET P1 ORAT\nLIMIT P1 ORAT 900\n";

struct options_t
{
  int seconds = 15;
  int rounds = 3;
  std::vector<int> step_ms {10};
  bool many_wells = false;
  std::vector<questions_t> questions {questions_t::none};
  std::vector<std::string> stand_ins;
};

std::vector<int> numbers_of (const std::string &list)
{
  std::vector<int> numbers;
  for (const std::string &item : words_of (list))
    numbers.push_back (std::clamp (std::atoi (item.c_str ()), 0, 10000));
  if (numbers.empty ())
    throw std::runtime_error ("--step-ms names no pause");
  return numbers;
}

options_t parse_options (int argc, char **argv)
{
  options_t options;
  for (int i = 1; i + 1 < argc; i += 2)
    {
      const std::string name = argv[i];
      const std::string value = argv[i + 1];
      if (name == "--seconds")
        options.seconds = std::clamp (std::atoi (value.c_str ()), 1, 40);
      else if (name == "--rounds")
        options.rounds = std::max (1, std::atoi (value.c_str ()));
      else if (name == "--step-ms")
        options.step_ms = numbers_of (value);
      else if (name == "--model" && (value == "one_well" || value == "many_wells"))
        options.many_wells = value == "many_wells";
      else if (name == "--questions")
        {
          options.questions.clear ();
          for (const std::string &item : words_of (value))
            options.questions.push_back (questions_named (item));
        }
      else if (name == "--stand-in")
        options.stand_ins.push_back (value);
      else
        throw std::runtime_error ("unknown option " + name + " " + value);
    }
  if (options.stand_ins.empty ())
    options.stand_ins.push_back (STAND_IN_CONSOLE_PATH);
  return options;
}

// The model's text: one well, or examples/many_wells.data with 100,000
// steps of a day in place of its own.
std::string model_text (bool many_wells)
{
  if (!many_wells)
    return one_well_model;
  std::ifstream file (std::string (STAND_IN_EXAMPLES) + "/many_wells.data");
  std::string text;
  for (std::string line; std::getline (file, line);)
    text += (line.rfind ("STEPS ", 0) == 0 ? "STEPS 100000*1" : line) + "\n";
  if (text.find ("STEPS 100000*1") == std::string::npos)
    throw std::runtime_error ("examples/many_wells.data has no STEPS line");
  return text;
}

// The stand-in job: this process's only child.
pid_t job_process ()
{
  const std::vector<pid_t> processes = activity_detail::own_processes ();
  if (processes.size () != 2)
    throw std::runtime_error ("the job's process is not found among this process's children");
  return processes[1];
}

struct processor_time_t
{
  int64_t ticks = 0;
  int64_t ns = 0;
};

processor_time_t processor_time_of (pid_t process)
{
  const std::vector<std::string> fields = activity_detail::stat_fields_of (std::to_string (process));
  return {activity_detail::stat_number (fields, 11) + activity_detail::stat_number (fields, 12),
          activity_detail::processor_ns_of (process)};
}

// The moments the lines of the job's steps come to its log, as a thread of
// this process sees them come (inotify), from construction to stop.
class step_lines_t
{
public:
  struct line_t
  {
    bench_clock::time_point came;
    // It came alone in its read.
    bool alone = false;
  };

  explicit step_lines_t (const std::string &log_path)
  {
    watch = inotify_init1 (IN_CLOEXEC | IN_NONBLOCK);
    log = open (log_path.c_str (), O_RDONLY | O_CLOEXEC);
    if (watch < 0 || log < 0 || inotify_add_watch (watch, log_path.c_str (), IN_MODIFY) < 0)
      throw std::runtime_error ("cannot watch the job's log " + log_path);
    (void) lseek (log, 0, SEEK_END);
    thread = std::thread ([this] { follow (); });
  }
  step_lines_t (const step_lines_t &) = delete;
  step_lines_t &operator= (const step_lines_t &) = delete;
  ~step_lines_t ()
  {
    stop ();
    close (watch);
    close (log);
  }

  // Ends the watch; the lines seen stay.
  const std::vector<line_t> &stop ()
  {
    stopping = true;
    if (thread.joinable ())
      thread.join ();
    return lines;
  }

private:
  void follow ()
  {
    std::string pending;
    while (!stopping)
      {
        pollfd ready {watch, POLLIN, 0};
        if (poll (&ready, 1, 100) <= 0)
          continue;
        char events[4096];
        while (read (watch, events, sizeof events) > 0)
          {
          }
        const bench_clock::time_point came = bench_clock::now ();
        char bytes[65536];
        for (ssize_t got; (got = read (log, bytes, sizeof bytes)) > 0;)
          pending.append (bytes, size_t (got));
        size_t steps = 0;
        size_t line_start = 0;
        for (size_t end; (end = pending.find ('\n', line_start)) != std::string::npos; line_start = end + 1)
          if (pending.compare (line_start, 5, "step ") == 0)
            ++steps;
        pending.erase (0, line_start);
        for (size_t i = 0; i < steps; ++i)
          lines.push_back ({came, steps == 1});
      }
  }

  int watch = -1;
  int log = -1;
  std::atomic<bool> stopping {false};
  std::vector<line_t> lines;
  std::thread thread;
};

struct run_figures_t
{
  processor_time_t processor;
  int64_t steps = 0;
  // Lateness of the steps whose lines came alone, in ms.
  latency_samples_t lateness;
  int64_t questions = 0;
};

run_figures_t measure (const std::string &stand_in, int step_ms, questions_t questions, const options_t &options)
{
  setenv ("ORVANE_STAND_IN_STEP_MS", std::to_string (step_ms).c_str (), 1);
  stand_in_job_t set_up ("running.data", model_text (options.many_wells), stream_kind_t::tcp, stand_in);
  const pid_t job = job_process ();
  step_lines_t steps (set_up.job_log_path ());
  check (set_up.job->run (Orvapi_time_moment_t (2290, JAN, 1)), "the run");
  check (set_up.job->wait_for_state (ORVN_STATE_CALCULATING), "the run's start");
  asking_client_t asking (set_up, questions, options.many_wells ? 2000 : 1);
  const processor_time_t before = processor_time_of (job);
  const bench_clock::time_point from = bench_clock::now ();
  std::this_thread::sleep_for (std::chrono::seconds (options.seconds));
  const processor_time_t after = processor_time_of (job);
  const bench_clock::time_point to = bench_clock::now ();
  const std::vector<step_lines_t::line_t> &lines = steps.stop ();
  run_figures_t figures;
  figures.processor = {after.ticks - before.ticks, after.ns - before.ns};
  figures.questions = asking.asked ();
  for (size_t i = 0; i < lines.size (); ++i)
    {
      if (lines[i].came < from || lines[i].came > to)
        continue;
      ++figures.steps;
      if (i > 0 && lines[i].alone && lines[i - 1].alone)
        figures.lateness.add (microseconds_between (lines[i - 1].came, lines[i].came) / 1000 - step_ms);
    }
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  check (set_up.job->state (&state), "the state");
  if (state != ORVN_STATE_CALCULATING)
    throw std::runtime_error ("the run ended before the measure did");
  return figures;
}

}

int main (int argc, char **argv)
{
  try
    {
      const options_t options = parse_options (argc, argv);
      std::printf ("a running job on %s over %d s\n"
                   "processor time (clock ticks of %ld a second; run time), steps, their lateness in ms\n",
                   options.many_wells ? "2,000 wells" : "one well", options.seconds, sysconf (_SC_CLK_TCK));
      for (int round = 1; round <= options.rounds; ++round)
        for (int step_ms : options.step_ms)
          for (questions_t questions : options.questions)
            {
              std::printf ("round %d, steps of %d ms, asked %s, load %s\n", round, step_ms, questions_text (questions),
                           load_average_text ().c_str ());
              processor_time_t first;
              for (size_t i = 0; i < options.stand_ins.size (); ++i)
                {
                  const run_figures_t taken = measure (options.stand_ins[i], step_ms, questions, options);
                  if (i == 0)
                    first = taken.processor;
                  std::printf ("  %4lld ticks %8.1f ms  x%.2f  %6lld steps  late p50 %6.3f p90 %6.3f p99 %6.3f"
                               "  (%lld asked)  %s\n",
                               (long long) taken.processor.ticks, double (taken.processor.ns) / 1e6,
                               first.ns > 0 ? double (taken.processor.ns) / double (first.ns) : 0.0,
                               (long long) taken.steps, taken.lateness.percentile (50), taken.lateness.percentile (90),
                               taken.lateness.percentile (99), (long long) taken.questions,
                               options.stand_ins[i].c_str ());
                  std::fflush (stdout);
                }
            }
      std::printf ("load: %s\n", load_average_text ().c_str ());
    }
  catch (const std::exception &failure)
    {
      std::fprintf (stderr, "bench_running_job_time: %s\n", failure.what ());
      return 1;
    }
  return 0;
}
