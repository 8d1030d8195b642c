// The in-process dispatcher under a flood of connections that close at once,
// over loopback TCP and over the local socket, each against the other in
// the same run:
//
//   flood_cycles          connect + close, one after the other, 200 a batch:
//                         the time of one cycle as the client sees it, until
//                         the dispatcher has taken the connection and shown
//                         that it closed it too (the client reads its end)
//   flood_connects        connect + close at once, 2,000 a batch, as fast as
//                         the client can: the time of one connect (which
//                         waits while the dispatcher's backlog is full)
//   connect_under_flood   Orvapi_manager_t::connect_to_dispatcher (connect,
//                         register, the job list) and disconnect while
//                         another thread keeps flooding the dispatcher
//
// Every benchmark reports the median (and the flood's largest) time and the
// machine's load (/proc/loadavg, 1-minute figure) as counters; the local
// socket's figures are the reference of TCP's.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "Orvapi.h"
#include "bench/support/dispatcher_connect.h"
#include "bench/support/round_trip_stats.h"
#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "dispatcher/rmt_server_pipe_loop.h"
#include "protocol/transport/local_socket.h"

using namespace bench_support;

namespace
{

bool uses_tcp (const benchmark::State &state)
{
  return state.range (0) == 0;
}

// An in-process dispatcher (TCP on a free loopback port, or the local
// socket) with no jobs, stopped at the end.
class flooded_dispatcher
{
public:
  explicit flooded_dispatcher (bool tcp_) : tcp (tcp_)
  {
    Orvapi::init ();
    std::filesystem::create_directories (folder);
    if (tcp)
      config.port = 0;
    else
      {
        config.port = -1;
        config.second_address = make_local_pipe_name ();
      }
    dispatcher =
      std::make_unique<rmt_local_dispatcher_thread> (&stop, "/bin/false", folder + "/dispatcher.log", config, 10);
    if (!dispatcher->prepare ().ok () || dispatcher->start () != 0)
      throw std::runtime_error ("cannot start the dispatcher");
    if (!tcp && !local_socket_path (config.second_address, socket_path).ok ())
      throw std::runtime_error ("no local socket path");
  }
  flooded_dispatcher (const flooded_dispatcher &) = delete;
  flooded_dispatcher &operator= (const flooded_dispatcher &) = delete;
  ~flooded_dispatcher ()
  {
    stop = 1;
    dispatcher->join (nullptr);
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
  }

  // One connection that closes at once; with wait_for_close, waits until the
  // dispatcher has closed its end, so that the cycles do not pile up in its
  // backlog.
  void cycle (bool wait_for_close = true) const
  {
    int socket =
      tcp ? ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
      throw std::runtime_error ("socket failed");
    int connected = -1;
    if (tcp)
      {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons (static_cast<uint16_t> (dispatcher->listening_port ()));
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        connected = ::connect (socket, reinterpret_cast<sockaddr *> (&address), sizeof address);
      }
    else
      {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, socket_path.c_str (), sizeof address.sun_path - 1);
        connected = ::connect (socket, reinterpret_cast<sockaddr *> (&address), sizeof address);
      }
    if (connected != 0)
      {
        ::close (socket);
        throw std::runtime_error ("connect failed");
      }
    if (wait_for_close)
      {
        ::shutdown (socket, SHUT_WR);
        char byte;
        while (::recv (socket, &byte, 1, 0) > 0)
          {
          }
      }
    ::close (socket);
  }

  // A manager connects (registration and job list included) and leaves.
  void connect_and_leave () const
  {
    Orvapi_manager_t *manager = nullptr;
    if (!Orvapi::orvn_create_manager (&manager).ok ())
      throw std::runtime_error ("cannot create a manager");
    Orvapi_error_t connected =
      connect_to_dispatcher (*manager, tcp, dispatcher->listening_port (), config.second_address);
    Orvapi::orvn_free_manager (manager);
    if (!connected.ok ())
      throw std::runtime_error (std::string ("cannot connect: ") + connected.description ());
  }

private:
  bool tcp;
  std::string folder =
    std::filesystem::temp_directory_path ().string () + "/orvapi-bench-flood-" + std::to_string (::getpid ());
  rmt_stop_flag_t stop {0};
  rmt_manager_config_t config;
  std::unique_ptr<rmt_local_dispatcher_thread> dispatcher;
  std::string socket_path;
};

// One dispatcher per transport for the whole run, ended by main.
std::map<bool, std::unique_ptr<flooded_dispatcher>> dispatchers;

flooded_dispatcher &dispatcher_of (const benchmark::State &state)
{
  std::unique_ptr<flooded_dispatcher> &dispatcher = dispatchers[uses_tcp (state)];
  if (!dispatcher)
    dispatcher = std::make_unique<flooded_dispatcher> (uses_tcp (state));
  return *dispatcher;
}

template <class Work>
double timed_us (Work work)
{
  auto from = bench_clock::now ();
  work ();
  return microseconds_between (from, bench_clock::now ());
}

// Batches of cycles, each timed; with wait_for_close a cycle lasts until the
// dispatcher has closed its end, without only the connect.
void flood (benchmark::State &state, int batch, bool wait_for_close)
{
  flooded_dispatcher &dispatcher = dispatcher_of (state);
  latency_samples_t cycles;
  for (auto _ : state)
    for (int i = 0; i < batch; i++)
      cycles.add (timed_us ([&] { dispatcher.cycle (wait_for_close); }));
  state.counters["cycle_p50_us"] = cycles.median ();
  state.counters["cycle_p99_us"] = cycles.percentile (99);
  state.counters["cycle_max_us"] = cycles.percentile (100);
  state.counters["load_1min"] = load_average ();
  state.SetLabel (uses_tcp (state) ? "TCP" : "local socket");
}

void flood_cycles (benchmark::State &state)
{
  flood (state, 200, true);
}

void flood_connects (benchmark::State &state)
{
  flood (state, 2000, false);
}

void connect_under_flood (benchmark::State &state)
{
  flooded_dispatcher &dispatcher = dispatcher_of (state);
  std::atomic<bool> flooding {true};
  std::thread flood ([&] {
    while (flooding.load ())
      dispatcher.cycle (false);
  });
  latency_samples_t connects;
  for (auto _ : state)
    connects.add (timed_us ([&] { dispatcher.connect_and_leave (); }));
  flooding = false;
  flood.join ();
  state.counters["connect_p50_us"] = connects.median ();
  state.counters["connect_max_us"] = connects.percentile (100);
  state.counters["load_1min"] = load_average ();
  state.SetLabel (uses_tcp (state) ? "TCP" : "local socket");
}

// Argument 0: TCP, 1: the local socket.
BENCHMARK (flood_cycles)->Arg (0)->Arg (1)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (flood_connects)->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (connect_under_flood)->Arg (0)->Arg (1)->Iterations (20)->Unit (benchmark::kMillisecond);

}

int main (int argc, char **argv)
{
  benchmark::Initialize (&argc, argv);
  if (benchmark::ReportUnrecognizedArguments (argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks ();
  // Dispatchers joined while the library is whole.
  dispatchers.clear ();
  benchmark::Shutdown ();
  return 0;
}
