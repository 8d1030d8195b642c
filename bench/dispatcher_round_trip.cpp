// Round trips of a small blocking call, each against its raw reference in the
// same run, over loopback TCP and over the local socket:
//
//   - a call from a client connection through the in-process dispatcher
//     thread to a job connection that answers at once, against a raw relay
//     ping-pong of the same byte sizes (client -> relay -> echo -> relay ->
//     client): p50 ratio, p99/p50 back to back and with idle gaps, CPU time
//     and context switches per call;
//   - 64 requests outstanding through request handles against 64 blocking
//     calls;
//   - the CPU that a connected, idle client + dispatcher + job use;
//   - a call between two connections with nothing in between, against a raw
//     ping-pong of the same byte sizes;
//   - the dispatcher call against the raw relay again, while one more peer
//     has sent half a frame and gone silent and another trickles a frame one
//     byte every 100 ms (compare with the first ratio: a dispatcher that
//     waits for either holds every call up).
//
// Our calls and their references run in alternating blocks, so that a change
// of the machine's load hits both alike. Usage:
//   bench_dispatcher_round_trip [--calls N] [--gapped N] [--gap-ms N]
//                               [--idle-seconds S] [--only tcp|local]
//                               [--profile N [--what call|outstanding|connection]]
// --profile N makes N calls through the dispatcher (or N batches of 64
// outstanding requests, or N connection-only calls) and nothing else (no
// reference, no output), for perf or strace.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/dispatcher_setup.h"
#include "bench/support/must_succeed.h"
#include "bench/support/raw_relay.h"
#include "bench/support/round_trip_stats.h"
#include "protocol/transport/pipe_transport.h"
#include "protocol/connection/rmt_connection.h"
#include "protocol/transport/tcp_transport.h"
#include "protocol/wire/wire_frame.h"

using namespace bench_support;

namespace
{

struct bench_options
{
  int calls = 4000;
  int gapped_calls = 100;
  int gap_ms = 100;
  double idle_seconds = 5;
  int outstanding_repeats = 30;
  bool tcp = true;
  bool local_socket = true;
  int profile_calls = 0;
  std::string profiled = "call";
};

// A client connection and an answering connection on the two ends of one
// stream, with nothing in between.
class connection_setup
{
public:
  explicit connection_setup (stream_kind_t kind) : link (kind)
  {
    serving.attach_request_handler (&job);
    must_succeed (serving.start (transport_of (kind, link.second, serving_instance)), "start");
    must_succeed (client.start (transport_of (kind, link.first, client_instance)), "start");
    client.get_job_tracker ().mark_jobs_started ({job_actor_id});
  }
  ~connection_setup ()
  {
    link.shut_down ();
    client.join_threads (true);
    serving.join_threads (true);
  }

  bool call () { return blocking_call (client, false); }

private:
  stream_pair_t link;
  pipe_instance_t client_instance;
  pipe_instance_t serving_instance;
  answering_job job;
  rmt_connection_t serving {rmt_actor_type_t::JOB, std::make_unique<serving_separator> (), nullptr};
  rmt_connection_t client {rmt_actor_type_t::CLIENT, std::make_unique<rmt_external_client_event_separator_t> (),
                           nullptr};

  // The library's transport of that kind over one end of the stream
  // (borrowed: the stream pair closes it).
  static std::unique_ptr<abstract_transport> transport_of (stream_kind_t kind, int socket, pipe_instance_t &instance)
  {
    if (kind == stream_kind_t::tcp)
      {
        auto transport = std::make_unique<tcp_transport_t> ();
        set_socket_timeouts (socket);
        transport->attach_borrowed_socket (socket);
        return transport;
      }
    instance.pipe = socket;
    auto transport = std::make_unique<pipe_transport_t> ();
    transport->attach_instance (instance);
    return transport;
  }
};

// Two more peers of the dispatcher that misbehave on the byte stream: one has
// sent half a frame and gone silent, the other trickles a long frame one
// byte every 100 ms. Both stay connected until destruction.
class stalled_peers_t
{
public:
  bool failed = false;

  stalled_peers_t (stream_kind_t kind, const rmt_manager_config_t &address)
    : stalled (connect_peer (kind, address)), trickler (connect_peer (kind, address))
  {
    std::vector<unsigned char> half = frame_to_dispatcher (200);
    half.resize (half.size () / 2);
    trickled = frame_to_dispatcher (64 * 1024);
    failed =
      !stalled || !trickler || half.empty () || trickled.empty () || !send_all (*stalled, half.data (), half.size ());
    if (!failed)
      trickling = std::thread ([this] { trickle (); });
  }
  stalled_peers_t (const stalled_peers_t &) = delete;
  stalled_peers_t &operator= (const stalled_peers_t &) = delete;
  ~stalled_peers_t ()
  {
    stop = true;
    if (trickling.joinable ())
      trickling.join ();
  }

private:
  std::unique_ptr<abstract_transport> stalled;
  std::unique_ptr<abstract_transport> trickler;
  std::vector<unsigned char> trickled;
  std::atomic<bool> stop {false};
  std::thread trickling;

  static std::unique_ptr<abstract_transport> connect_peer (stream_kind_t kind, const rmt_manager_config_t &address)
  {
    if (kind == stream_kind_t::tcp)
      {
        auto transport = std::make_unique<tcp_transport_t> ();
        return transport->connect (address.host.c_str (), address.port).ok () ? std::move (transport) : nullptr;
      }
    auto transport = std::make_unique<pipe_transport_t> ();
    return transport->connect (address.second_address).ok () ? std::move (transport) : nullptr;
  }

  // A request to the dispatcher, its value block padded with `padding`
  // bytes.
  static std::vector<unsigned char> frame_to_dispatcher (size_t padding)
  {
    rmt_event_get_objects_count event;
    event.request_number = 1;
    event.peer_actor_id = rmt_dispatcher_actor_id;
    rmt_message_t message;
    if (!event.write (message).ok ())
      return {};
    std::vector<unsigned char> pad (padding, 0x5a);
    message.value_block.append_bytes (pad.data (), pad.size ());
    packed_buffer frame;
    frame.growth_mode = 1;
    if (!append_frame (frame, message, rmt_dispatcher_actor_id).ok ())
      return {};
    return std::vector<unsigned char> (frame.storage, frame.storage + frame.size);
  }

  static bool send_all (abstract_transport &transport, const unsigned char *bytes, size_t count)
  {
    for (size_t done = 0; done < count;)
      {
        int32_t sent = 0;
        rmt_error_t result = transport.send (bytes + done, static_cast<int32_t> (count - done), sent);
        if (!result.ok () && result.code != transport_nothing_moved)
          return false;
        done += static_cast<size_t> (sent);
      }
    return true;
  }

  void trickle ()
  {
    for (size_t i = 0; i + 1 < trickled.size () && !stop; ++i)
      {
        if (!send_all (*trickler, &trickled[i], 1))
          return;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
      }
  }
};

using call_t = std::function<bool ()>;

// Samples and usage of one side of a comparison.
struct measured_side
{
  latency_samples_t samples;
  process_usage_t usage;
  bool failed = false;

  double cpu_us_per_call () const
  {
    return samples.count () ? usage.cpu_us / static_cast<double> (samples.count ()) : 0;
  }
  double switches_per_call () const
  {
    return samples.count () ? static_cast<double> (usage.voluntary_switches + usage.involuntary_switches)
                                / static_cast<double> (samples.count ())
                            : 0;
  }
};

void run_block (const call_t &call, measured_side &side, int calls, int gap_ms)
{
  for (int i = 0; i < calls && !side.failed; ++i)
    {
      if (gap_ms > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (gap_ms));
      process_usage_t before = process_usage_t::now ();
      bench_clock::time_point start = bench_clock::now ();
      side.failed = !call ();
      bench_clock::time_point end = bench_clock::now ();
      side.usage = side.usage + (process_usage_t::now () - before);
      side.samples.add (microseconds_between (start, end));
    }
}

struct comparison
{
  measured_side ours;
  measured_side reference;
};

// `calls` calls of each, in alternating blocks of `block` calls (which of the
// two goes first alternates too), after a warm-up of each.
comparison compare (const call_t &ours, const call_t &reference, int calls, int block, int gap_ms)
{
  comparison result;
  for (int i = 0; i < 200 && gap_ms == 0; ++i)
    if (!ours () || !reference ())
      break;
  for (int done = 0, round = 0; done < calls; done += block, ++round)
    {
      int count = std::min (block, calls - done);
      if (round % 2 == 0)
        {
          run_block (ours, result.ours, count, gap_ms);
          run_block (reference, result.reference, count, gap_ms);
        }
      else
        {
          run_block (reference, result.reference, count, gap_ms);
          run_block (ours, result.ours, count, gap_ms);
        }
    }
  return result;
}

double time_us (const call_t &call, bool &failed)
{
  bench_clock::time_point start = bench_clock::now ();
  failed = !call () || failed;
  return microseconds_between (start, bench_clock::now ());
}

struct transport_results
{
  comparison dispatcher_calls;
  comparison gapped_calls;
  latency_samples_t blocking_batches;
  latency_samples_t outstanding_batches;
  bool outstanding_failed = false;
  double idle_cpu_percent = 0;
  std::map<std::string, int64_t> idle_thread_ticks;
  comparison connection_calls;
  comparison stalled_peer_calls;
  bool stalled_peers_failed = false;
  std::string failure;
};

bool side_failed (const comparison &compared)
{
  return compared.ours.failed || compared.reference.failed;
}

transport_results measure (stream_kind_t kind, const bench_options &options, size_t frame_size)
{
  transport_results results;
  {
    dispatcher_setup setup (kind);
    if (!setup.failure.empty ())
      {
        results.failure = setup.failure;
        return results;
      }
    {
      raw_relay_ping_pong_t relay (kind, frame_size, frame_size);
      call_t ours = [&setup] { return setup.call (); };
      call_t reference = [&relay] { return relay.round_trip (); };
      results.dispatcher_calls = compare (ours, reference, options.calls, 100, 0);
      results.gapped_calls = compare (ours, reference, options.gapped_calls, 1, options.gap_ms);
      stalled_peers_t stalled (kind, setup.address);
      results.stalled_peers_failed = stalled.failed;
      results.stalled_peer_calls = compare (ours, reference, options.calls, 100, 0);
    }
    call_t blocking = [&setup] {
      for (int i = 0; i < outstanding_count; ++i)
        if (!setup.call ())
          return false;
      return true;
    };
    call_t outstanding = [&setup] { return setup.call_outstanding (); };
    for (int i = 0; i < options.outstanding_repeats; ++i)
      {
        results.blocking_batches.add (time_us (blocking, results.outstanding_failed));
        results.outstanding_batches.add (time_us (outstanding, results.outstanding_failed));
      }

    // Idle: only the client's, the job's and the dispatcher's threads are
    // left (the raw peers are gone); the measuring thread sleeps.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    process_usage_t before = process_usage_t::now ();
    std::map<std::string, int64_t> ticks_before = thread_cpu_ticks ();
    bench_clock::time_point start = bench_clock::now ();
    std::this_thread::sleep_for (std::chrono::duration<double> (options.idle_seconds));
    double elapsed_us = microseconds_between (start, bench_clock::now ());
    process_usage_t used = process_usage_t::now () - before;
    results.idle_cpu_percent = 100.0 * used.cpu_us / elapsed_us;
    for (auto &[name, ticks] : thread_cpu_ticks ())
      results.idle_thread_ticks[name] = ticks - ticks_before[name];
  }
  {
    connection_setup setup (kind);
    raw_ping_pong_t ping_pong (kind, frame_size, frame_size);
    results.connection_calls = compare ([&setup] { return setup.call (); }, [&ping_pong] { return ping_pong.round_trip (); },
                                        options.calls, 100, 0);
  }
  return results;
}

double ratio (double numerator, double denominator)
{
  return denominator > 0 ? numerator / denominator : 0;
}

struct ratio_row
{
  const char *label;
  const char *goal;
  std::function<double (const transport_results &)> value;
};

void print_results (const std::vector<std::pair<stream_kind_t, transport_results>> &all, const bench_options &options)
{
  const std::vector<ratio_row> rows = {
    {"call p50 / raw relay p50", "<= 1.5",
     [] (const transport_results &r) {
       return ratio (r.dispatcher_calls.ours.samples.median (), r.dispatcher_calls.reference.samples.median ());
     }},
    {"call p99 / call p50", "<= 2",
     [] (const transport_results &r) {
       return ratio (r.dispatcher_calls.ours.samples.percentile (99), r.dispatcher_calls.ours.samples.median ());
     }},
    {"call p99 / call p50, idle gaps", "<= 2",
     [] (const transport_results &r) {
       return ratio (r.gapped_calls.ours.samples.percentile (99), r.gapped_calls.ours.samples.median ());
     }},
    {"64 blocking / 64 outstanding", ">= 5",
     [] (const transport_results &r) {
       return ratio (r.blocking_batches.median (), r.outstanding_batches.median ());
     }},
    {"idle client+dispatcher+job, % of a core", "< 1",
     [] (const transport_results &r) { return r.idle_cpu_percent; }},
    {"connection p50 / raw ping-pong p50", "<= 1.3",
     [] (const transport_results &r) {
       return ratio (r.connection_calls.ours.samples.median (), r.connection_calls.reference.samples.median ());
     }},
    {"same, a peer stalled, one trickling", "<= 1.5",
     [] (const transport_results &r) {
       return ratio (r.stalled_peer_calls.ours.samples.median (), r.stalled_peer_calls.reference.samples.median ());
     }},
    {"call CPU / raw relay CPU (per call)", "",
     [] (const transport_results &r) {
       return ratio (r.dispatcher_calls.ours.cpu_us_per_call (), r.dispatcher_calls.reference.cpu_us_per_call ());
     }},
    {"connection CPU / raw ping-pong CPU", "",
     [] (const transport_results &r) {
       return ratio (r.connection_calls.ours.cpu_us_per_call (), r.connection_calls.reference.cpu_us_per_call ());
     }},
  };

  std::printf ("\n%-42s", "ratio");
  for (const auto &[kind, results] : all)
    std::printf ("%14s", stream_kind_name (kind));
  std::printf ("%10s\n", "goal");
  for (const ratio_row &row : rows)
    {
      std::printf ("%-42s", row.label);
      for (const auto &[kind, results] : all)
        std::printf ("%14.2f", row.value (results));
      std::printf ("%10s\n", row.goal);
    }

  std::printf ("\ndetails (microseconds; CPU and context switches of the whole process per call)\n");
  for (const auto &[kind, r] : all)
    {
      std::printf ("%s:\n", stream_kind_name (kind));
      if (!r.failure.empty ())
        {
          std::printf ("  failed: %s\n", r.failure.c_str ());
          continue;
        }
      auto side = [] (const char *label, const measured_side &measured) {
        std::printf ("  %-34s p50 %8.1f  p90 %8.1f  p99 %8.1f  cpu %7.1f  switches %5.1f%s\n", label,
                     measured.samples.median (), measured.samples.percentile (90), measured.samples.percentile (99),
                     measured.cpu_us_per_call (), measured.switches_per_call (), measured.failed ? "  FAILED" : "");
      };
      side ("call through the dispatcher", r.dispatcher_calls.ours);
      side ("raw relay ping-pong", r.dispatcher_calls.reference);
      side ("call, idle gaps", r.gapped_calls.ours);
      side ("raw relay, idle gaps", r.gapped_calls.reference);
      side ("call, a peer stalled, one trickling", r.stalled_peer_calls.ours);
      side ("raw relay, beside them", r.stalled_peer_calls.reference);
      if (r.stalled_peers_failed)
        std::printf ("  the stalled peers could not connect  FAILED\n");
      side ("connection-only call", r.connection_calls.ours);
      side ("raw ping-pong", r.connection_calls.reference);
      std::printf ("  64 blocking calls p50 %.1f, 64 outstanding p50 %.1f%s\n", r.blocking_batches.median (),
                   r.outstanding_batches.median (), r.outstanding_failed ? "  FAILED" : "");
      std::printf ("  idle over %.1f s: %.3f%% of a core; ticks by thread:", options.idle_seconds,
                   r.idle_cpu_percent);
      for (const auto &[name, ticks] : r.idle_thread_ticks)
        if (ticks > 0)
          std::printf (" %s=%lld", name.c_str (), static_cast<long long> (ticks));
      std::printf (" (%.0f ticks/s)\n", clock_ticks_per_second ());
    }
}

// Only one kind of call, for a profiler.
bool profile_calls (const bench_options &options)
{
  const stream_kind_t kind = options.tcp ? stream_kind_t::tcp : stream_kind_t::local_socket;
  if (options.profiled == "connection")
    {
      connection_setup setup (kind);
      bool answered = true;
      for (int i = 0; i < options.profile_calls && answered; ++i)
        answered = setup.call ();
      return answered;
    }
  dispatcher_setup setup (kind);
  bool answered = setup.failure.empty ();
  const bool outstanding = options.profiled == "outstanding";
  for (int i = 0; i < options.profile_calls && answered; ++i)
    answered = outstanding ? setup.call_outstanding () : setup.call ();
  return answered;
}

bench_options parse_options (int argc, char **argv)
{
  bench_options options;
  for (int i = 1; i + 1 < argc; i += 2)
    {
      std::string name = argv[i];
      const char *value = argv[i + 1];
      if (name == "--calls")
        options.calls = std::max (100, std::atoi (value));
      else if (name == "--gapped")
        options.gapped_calls = std::max (1, std::atoi (value));
      else if (name == "--gap-ms")
        options.gap_ms = std::max (1, std::atoi (value));
      else if (name == "--idle-seconds")
        options.idle_seconds = std::max (0.5, std::atof (value));
      else if (name == "--profile")
        options.profile_calls = std::max (1, std::atoi (value));
      else if (name == "--what")
        options.profiled = value;
      else if (name == "--only")
        {
          options.tcp = std::strcmp (value, "tcp") == 0;
          options.local_socket = !options.tcp;
        }
    }
  return options;
}

} // namespace

int main (int argc, char **argv)
{
  bench_options options = parse_options (argc, argv);
  prepare_library ();
  const size_t frame_size = call_frame_size ();
  if (options.profile_calls > 0)
    return profile_calls (options) ? 0 : 1;
  std::printf ("round trips of a %zu-byte request and a %zu-byte answer; %d calls back to back, %d with %d ms gaps\n",
               frame_size, frame_size, options.calls, options.gapped_calls, options.gap_ms);
  std::printf ("load before: %s\n", load_average_text ().c_str ());
  std::vector<std::pair<stream_kind_t, transport_results>> all;
  for (stream_kind_t kind : {stream_kind_t::tcp, stream_kind_t::local_socket})
    if (kind == stream_kind_t::tcp ? options.tcp : options.local_socket)
      all.emplace_back (kind, measure (kind, options, frame_size));
  std::printf ("load after:  %s\n", load_average_text ().c_str ());
  print_results (all, options);
  bool failed = false;
  for (const auto &[kind, r] : all)
    failed = failed || !r.failure.empty () || side_failed (r.dispatcher_calls) || side_failed (r.gapped_calls)
             || side_failed (r.connection_calls) || side_failed (r.stalled_peer_calls) || r.outstanding_failed
             || r.stalled_peers_failed;
  return failed ? 1 : 0;
}
