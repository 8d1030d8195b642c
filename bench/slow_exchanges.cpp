// What a stand-in job holds after exchanges whose last bytes move slowly
// or whose answers pile up, and whether a client that reads slowly keeps
// its link. The program plays the job's dispatcher and its clients itself
// (bench/support/played_dispatcher.h), over loopback TCP or the local
// socket, with a job on examples/many_wells.data (2000 wells). The cases:
//
//   request_tail:  a question for one well's status padded to 24 MiB, whose
//                  last MiB comes at 64 KiB/s (TCP);
//   answer_tail:   a by-mnemonics answer of 24 MiB (2000 wells x 1573
//                  mnemonics) whose last 5.5 MiB the client takes at 80
//                  KiB/s (TCP);
//   answers_late:  50 tables of 2000 wells x 60 parameters (answers of 0.92
//                  MB), asked one every 20 ms and taken 3 s after the first,
//                  all at once (TCP);
//   slow_reader:   the answer of answer_tail, its last MiB taken at 40
//                  KiB/s (local socket): whether the job keeps its link.
//
// After the case's last byte the job is watched as --after says: none
// (default), nothing more is asked; state, another client asks its state
// 500 times a second (what the waits of 1,000 programs ask), the answers
// read as they come. At the end it is asked its state once more: whether it
// still answers.
//
// Each case starts once the job has given back what its start freed (the
// first line of its log about it). Prints the job's resident memory
// (VmRSS) then, at the case's last byte and 5, 11, 15, 20 and 40 s after
// it, the job's give-backs (the lines of its log) and the load average.
// The job's program is the stand-in of this build, or the one given with
// --stand-in (another build's), so that two builds' jobs can be set side
// by side.
//
// Usage: bench_slow_exchanges [--case NAME] [--after none|state]
//                             [--stand-in PATH] [--stream tcp|local]

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/named_cases.h"
#include "bench/support/played_dispatcher.h"
#include "bench/support/round_trip_stats.h"
#include "events/job_control_events.h"
#include "events/well_query_events.h"
#include "protocol/wire/wire_frame.h"
#include "tests/support/paced_socket.h"
#include "tests/support/peak_memory.h"

using namespace bench_support;

namespace
{

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr size_t mib = 1024 * 1024;
constexpr int model_wells = 2000;
constexpr rmt_actor_id_t client = 100;
constexpr rmt_actor_id_t watcher = 101;

struct options_t
{
  std::string only_case;
  std::string after = "none";
  std::string stand_in = STAND_IN_CONSOLE_PATH;
  // Empty: the case's own.
  std::string stream;
};

options_t parse_options (int argc, char **argv)
{
  options_t options;
  for (int i = 1; i + 1 < argc; i += 2)
    {
      const std::string name = argv[i];
      if (name == "--case")
        options.only_case = argv[i + 1];
      else if (name == "--after")
        options.after = argv[i + 1];
      else if (name == "--stand-in")
        options.stand_in = argv[i + 1];
      else if (name == "--stream")
        options.stream = argv[i + 1];
      else
        throw std::runtime_error ("unknown option " + name);
    }
  if (options.after != "none" && options.after != "state")
    throw std::runtime_error ("--after takes none or state");
  if (!options.stream.empty () && options.stream != "tcp" && options.stream != "local")
    throw std::runtime_error ("--stream takes tcp or local");
  return options;
}

using peak_memory::resident_mib;

// Writes all `count` bytes, at once or at `per_second` (0: at once).
void send_all (socket_handle_t socket, const unsigned char *bytes, size_t count, size_t per_second = 0)
{
  if (!paced_socket::send_all (socket, bytes, count, per_second))
    throw std::runtime_error ("the job's connection broke while the benchmark wrote to it");
}

void padded_request_with_a_slow_tail (played_dispatcher_t &job)
{
  rmt_event_get_well_statuses question;
  question.well_ids = {0};
  rmt_message_t message;
  if (!question.write (message).ok ())
    throw std::runtime_error ("the padded request could not be written");
  std::memset (message.value_block.append_room (24 * mib), 0, 24 * mib);
  message.request_number = 1;
  packed_buffer frame;
  if (!append_frame (frame, message, client).ok ())
    throw std::runtime_error ("the padded request's frame could not be made");
  const size_t head = size_t (frame.size) - mib;
  send_all (job.socket, frame.storage, head);
  send_all (job.socket, frame.storage + head, mib, 64 * 1024);
  rmt_message_t answer;
  if (!job.receive (answer) || answer.request_number != 1)
    throw std::runtime_error ("the padded request was not answered");
}

// A by-mnemonics answer of 24 MiB, its last `tail` bytes taken at
// `per_second`; false when the job dropped its link meanwhile. The
// client's socket takes 64 KiB, so that the answer's end waits in the job
// (and the job's socket, up to 4 MiB on TCP) rather than in this side's.
bool answer_with_a_slow_tail (played_dispatcher_t &job, size_t tail, size_t per_second)
{
  const int taken_at_once = 64 * 1024;
  if (setsockopt (job.socket, SOL_SOCKET, SO_RCVBUF, &taken_at_once, sizeof taken_at_once) != 0)
    throw std::runtime_error ("the client's socket buffer could not be set");
  rmt_event_get_well_params_by_mnemonics question;
  for (int32_t well = 0; well < model_wells; ++well)
    question.well_ids.push_back (well);
  question.params_to_ask.assign (1573, orvn_string ("WBHP"));
  question.request_number = 1;
  job.send (question, client);
  std::vector<unsigned char> header (frame_header_size);
  for (size_t done = 0; done < header.size ();)
    {
      const ssize_t got = ::recv (job.socket, header.data () + done, header.size () - done, 0);
      if (got <= 0)
        return false;
      done += size_t (got);
    }
  frame_header_t fields;
  if (!read_frame_header (header.data (), default_max_frame_body_length, fields) || fields.request_number != 1)
    throw std::runtime_error ("the by-mnemonics answer did not come first");
  const size_t body = size_t (fields.body_length);
  tail = std::min (tail, body);
  return paced_socket::drop_exactly (job.socket, body - tail) && paced_socket::drop_exactly (job.socket, tail, per_second);
}

void answers_taken_late (played_dispatcher_t &job)
{
  constexpr int32_t answers = 50;
  rmt_event_get_well_params table;
  for (int32_t well = 0; well < model_wells; ++well)
    table.well_ids.push_back (well);
  table.params_to_ask.assign (60, ORVN_API_WELL_PARAMETER__BHP);
  const clock_type::time_point asked = clock_type::now ();
  for (int32_t number = 1; number <= answers; ++number)
    {
      table.request_number = number;
      job.send (table, client);
      std::this_thread::sleep_for (milliseconds (20));
    }
  std::this_thread::sleep_until (asked + std::chrono::seconds (3));
  for (int32_t number = 1; number <= answers; ++number)
    {
      rmt_message_t answer;
      if (!job.receive (answer) || answer.request_number != number)
        throw std::runtime_error ("the tables were not answered in turn");
    }
}

struct case_t
{
  const char *name;
  bool tcp;
  // Moves the case's exchange; false when the job dropped its link.
  std::function<bool (played_dispatcher_t &)> exchange;
};

const std::vector<case_t> cases {
  {"request_tail", true,
   [] (played_dispatcher_t &job) {
     padded_request_with_a_slow_tail (job);
     return true;
   }},
  {"answer_tail", true,
   [] (played_dispatcher_t &job) { return answer_with_a_slow_tail (job, mib * 11 / 2, 80 * 1024); }},
  {"answers_late", true,
   [] (played_dispatcher_t &job) {
     answers_taken_late (job);
     return true;
   }},
  {"slow_reader", false, [] (played_dispatcher_t &job) { return answer_with_a_slow_tail (job, mib, 40 * 1024); }},
};

// Another client asking the job's state 500 times a second, its answers
// read as they come, until it is destroyed.
class state_watcher
{
public:
  explicit state_watcher (played_dispatcher_t &job_) : job (job_)
  {
    asking = std::thread ([this] { ask (); });
    reading = std::thread ([this] { read (); });
  }
  ~state_watcher ()
  {
    stop = true;
    asking.join ();
    // One more question, whose answer ends the reading.
    if (!lost)
      {
        rmt_event_state question;
        question.request_number = ++asked;
        job.send (question, watcher);
      }
    reading.join ();
  }
  long long answered () const { return answers; }
  // The job's connection ended while it was watched.
  bool link_lost () const { return lost; }

private:
  played_dispatcher_t &job;
  std::atomic<bool> stop {false};
  std::atomic<int32_t> asked {0};
  std::atomic<long long> answers {0};
  std::atomic<bool> lost {false};
  std::thread asking;
  std::thread reading;

  void ask ()
  {
    clock_type::time_point next = clock_type::now ();
    while (!stop && !lost)
      {
        rmt_event_state question;
        question.request_number = ++asked;
        job.send (question, watcher);
        next += milliseconds (2);
        std::this_thread::sleep_until (next);
      }
  }
  void read ()
  {
    rmt_message_t answer;
    while (job.receive (answer))
      if (++answers >= asked && stop)
        return;
    lost = true;
  }
};

size_t lines_with (const std::string &text, const std::string &part)
{
  size_t count = 0;
  for (size_t at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
    ++count;
  return count;
}

const std::string give_back_line = "free memory given back to the system";

// How many times the job gave its memory back, and its last line about it.
std::string give_backs (const std::string &log)
{
  const size_t last = log.rfind (give_back_line);
  if (last == std::string::npos)
    return "none";
  return std::to_string (lines_with (log, give_back_line))
         + ", the last: " + log.substr (last, log.find ('\n', last) - last);
}

void run_case (const case_t &one, const options_t &options)
{
  const bool tcp = options.stream.empty () ? one.tcp : options.stream == "tcp";
  played_dispatcher_t job (tcp, options.stand_in, std::string (STAND_IN_EXAMPLES) + "/many_wells.data");
  // What the job's start freed goes first, so that the case's own figures
  // show.
  const clock_type::time_point started = clock_type::now ();
  while (lines_with (job.job_log (), give_back_line) == 0)
    {
      if (clock_type::now () - started > std::chrono::seconds (30))
        throw std::runtime_error ("the job did not give back what its start freed");
      std::this_thread::sleep_for (milliseconds (100));
    }
  std::printf ("case %s over %s, watched: %s\n  started:           %6.1f MiB\n", one.name,
               tcp ? "TCP" : "the local socket", options.after.c_str (), resident_mib (job.job_process ()));
  const bool kept = one.exchange (job);
  const clock_type::time_point last_byte = clock_type::now ();
  std::printf ("  at the last byte:  %6.1f MiB%s\n", resident_mib (job.job_process ()),
               kept ? "" : " (the job dropped its link)");
  std::fflush (stdout);
  if (!kept)
    {
      std::this_thread::sleep_for (milliseconds (500));
      std::string log = job.job_log ();
      while (!log.empty () && log.back () == '\n')
        log.pop_back ();
      std::printf ("  the job's log ends: %s\n", log.substr (log.rfind ('\n') + 1).c_str ());
      return;
    }
  std::unique_ptr<state_watcher> watching;
  if (options.after == "state")
    watching = std::make_unique<state_watcher> (job);
  for (int at : {5, 11, 15, 20, 40})
    {
      std::this_thread::sleep_until (last_byte + std::chrono::seconds (at));
      std::printf ("  %2d s after it:     %6.1f MiB\n", at, resident_mib (job.job_process ()));
      std::fflush (stdout);
    }
  if (watching)
    std::printf ("  state questions answered: %lld%s\n", watching->answered (),
                 watching->link_lost () ? " (the job dropped its link)" : "");
  watching.reset ();
  rmt_event_state question;
  question.request_number = 1000000;
  job.send (question, client);
  rmt_message_t answer;
  std::printf ("  the job %s\n", job.receive (answer) ? "still answers" : "does not answer");
  std::printf ("  give-backs: %s\n", give_backs (job.job_log ()).c_str ());
}

}

int main (int argc, char **argv)
{
  try
    {
      const options_t options = parse_options (argc, argv);
      std::printf ("job: %s\nload: %s\n", options.stand_in.c_str (), load_average_text ().c_str ());
      run_named_cases (cases, options.only_case, [&] (const case_t &one) { run_case (one, options); });
      std::printf ("load: %s\n", load_average_text ().c_str ());
    }
  catch (const std::exception &failure)
    {
      std::fprintf (stderr, "bench_slow_exchanges: %s\n", failure.what ());
      return 1;
    }
  return 0;
}
