// The in-process dispatcher's memory under peers that connect, never
// register, announce a large frame and trickle its body: over loopback TCP
// and over the local socket, the process's resident set before the peers
// come and the most it reaches while they send (sampled every 20 ms), with
// how much of the bodies the dispatcher took before it closed the peers.
// The dispatcher runs in this process; the peers' own memory is one shared
// chunk buffer.
//
// Usage: bench_unregistered_frames [--peers N] [--body-mib M] [--chunk-kib K]
//                                  [--pause-ms P] [--only tcp|local]
// Each peer sends the 20-byte header announcing M MiB, then the body in
// chunks of K KiB with P ms between them, all but its last byte, and stops
// when the dispatcher closes its connection. Defaults: 16 peers, 64 MiB,
// 1024 KiB chunks, 20 ms (the bodies are all sent within about 2 s, well
// inside the default registration time-out of 10 s).

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/client/init_api_library.h"
#include "bench/support/scratch_folder.h"
#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "protocol/transport/local_socket.h"
#include "protocol/wire/wire_frame.h"

namespace
{

struct bench_options
{
  int peers = 16;
  int64_t body_bytes = 64ll * 1024 * 1024;
  int64_t chunk_bytes = 1024 * 1024;
  int pause_ms = 20;
  bool tcp = true;
  bool local = true;
};

bool read_options (int argc, char **argv, bench_options &options)
{
  for (int i = 1; i + 1 < argc; i += 2)
    {
      const std::string name = argv[i];
      const char *value = argv[i + 1];
      if (name == "--peers")
        options.peers = std::max (1, std::atoi (value));
      else if (name == "--body-mib")
        options.body_bytes = std::clamp<int64_t> (std::atoll (value), 1, 64) * 1024 * 1024;
      else if (name == "--chunk-kib")
        options.chunk_bytes = std::max<int64_t> (1, std::atoll (value)) * 1024;
      else if (name == "--pause-ms")
        options.pause_ms = std::max (0, std::atoi (value));
      else if (name == "--only")
        {
          options.tcp = std::strcmp (value, "tcp") == 0;
          options.local = std::strcmp (value, "local") == 0;
        }
      else
        return false;
    }
  return argc % 2 == 1 && (options.tcp || options.local);
}

// The process's resident set in bytes (VmRSS), 0 when it cannot be read.
int64_t resident_bytes ()
{
  std::ifstream status ("/proc/self/status");
  std::string line;
  while (std::getline (status, line))
    if (line.rfind ("VmRSS:", 0) == 0)
      return std::atoll (line.c_str () + 6) * 1024;
  return 0;
}

double mib (int64_t bytes)
{
  return static_cast<double> (bytes) / (1024.0 * 1024.0);
}

// The in-process dispatcher on its thread, stopped at the end.
class dispatcher_t
{
public:
  explicit dispatcher_t (bool tcp_) : tcp (tcp_)
  {
    rmt_manager_config_t config;
    config.port = 0;
    if (!tcp)
      {
        config.port = -1;
        config.second_address = make_local_pipe_name ();
      }
    thread = std::make_unique<rmt_local_dispatcher_thread> (&stop, "/bin/false", folder.folder + "/dispatcher.log",
                                                            config, 10);
    rmt_error_t prepared = thread->prepare ();
    if (!prepared.ok () || thread->start () != 0)
      failure = std::string ("cannot start the dispatcher: ") + prepared.description ();
    else if (!tcp && !local_socket_path (config.second_address, socket_path).ok ())
      failure = "no local socket path";
    port = thread->listening_port ();
  }
  dispatcher_t (const dispatcher_t &) = delete;
  dispatcher_t &operator= (const dispatcher_t &) = delete;
  ~dispatcher_t ()
  {
    stop = 1;
    thread->wake ();
    thread->join (nullptr);
  }

  // A connected socket to the dispatcher, -1 on failure.
  int connect_peer () const
  {
    int fd = -1;
    int connected = -1;
    if (tcp)
      {
        fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons (static_cast<uint16_t> (port));
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        connected = ::connect (fd, reinterpret_cast<sockaddr *> (&address), sizeof address);
      }
    else
      {
        fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, socket_path.c_str (), sizeof address.sun_path - 1);
        connected = ::connect (fd, reinterpret_cast<sockaddr *> (&address), sizeof address);
      }
    if (connected != 0)
      {
        ::close (fd);
        return -1;
      }
    return fd;
  }

  std::string failure;

private:
  bool tcp;
  bench_support::scratch_folder_t folder;
  rmt_stop_flag_t stop {0};
  std::unique_ptr<rmt_local_dispatcher_thread> thread;
  std::string socket_path;
  int32_t port = -1;
};

// Sends all of the bytes; false once the connection fails.
bool send_all (int fd, const unsigned char *bytes, int64_t size)
{
  while (size > 0)
    {
      ssize_t sent = ::send (fd, bytes, static_cast<size_t> (size), MSG_NOSIGNAL);
      if (sent <= 0)
        return false;
      bytes += sent;
      size -= sent;
    }
  return true;
}

// One peer: the header, then the body but its last byte, chunk by chunk.
// The body bytes sent go to `sent`; `closed` is set when the dispatcher
// ended the connection before that.
void trickle (int fd, const bench_options &options, const std::vector<unsigned char> &chunk,
              std::atomic<int64_t> &sent, std::atomic<int> &closed)
{
  unsigned char header[frame_header_size];
  frame_header_t numbers;
  numbers.peer_actor_id = 0;
  numbers.request_number = 1;
  numbers.body_length = static_cast<int32_t> (options.body_bytes);
  write_frame_header (header, numbers);
  if (!send_all (fd, header, frame_header_size))
    {
      ++closed;
      return;
    }
  for (int64_t left = options.body_bytes - 1; left > 0;)
    {
      const int64_t piece = std::min (left, options.chunk_bytes);
      if (!send_all (fd, chunk.data (), piece))
        {
          ++closed;
          return;
        }
      sent += piece;
      left -= piece;
      std::this_thread::sleep_for (std::chrono::milliseconds (options.pause_ms));
    }
}

bool run (bool tcp, const bench_options &options)
{
  dispatcher_t dispatcher (tcp);
  if (!dispatcher.failure.empty ())
    {
      std::fprintf (stderr, "%s\n", dispatcher.failure.c_str ());
      return false;
    }
  std::vector<unsigned char> chunk (static_cast<size_t> (options.chunk_bytes), 0x5a);
  std::this_thread::sleep_for (std::chrono::milliseconds (200));
  const int64_t before = resident_bytes ();

  std::vector<int> sockets;
  for (int i = 0; i < options.peers; ++i)
    {
      sockets.push_back (dispatcher.connect_peer ());
      if (sockets.back () < 0)
        {
          std::fprintf (stderr, "cannot connect peer %d\n", i);
          return false;
        }
    }
  std::atomic<int64_t> sent {0};
  std::atomic<int> closed {0};
  std::atomic<int> running {options.peers};
  std::vector<std::thread> peers;
  for (int fd : sockets)
    peers.emplace_back ([&, fd] {
      trickle (fd, options, chunk, sent, closed);
      --running;
    });
  const auto started = std::chrono::steady_clock::now ();
  int64_t peak = before;
  // Sampled while the peers send, and a little after (the dispatcher may
  // still be taking the last bytes).
  auto sample_until = std::chrono::steady_clock::time_point::max ();
  while (std::chrono::steady_clock::now () < sample_until)
    {
      peak = std::max (peak, resident_bytes ());
      if (running.load () == 0 && sample_until == std::chrono::steady_clock::time_point::max ())
        sample_until = std::chrono::steady_clock::now () + std::chrono::milliseconds (300);
      std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
  const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now () - started).count ();
  for (std::thread &peer : peers)
    peer.join ();
  for (int fd : sockets)
    ::close (fd);

  std::printf ("%-12s %5d peers  rss before %8.1f MiB  peak %8.1f MiB  (+%8.1f MiB)  body bytes sent %8.1f MiB  "
               "closed by the dispatcher %2d  %.1f s\n",
               tcp ? "tcp" : "local socket", options.peers, mib (before), mib (peak), mib (peak - before),
               mib (sent.load ()), closed.load (), seconds);
  return true;
}

}

int main (int argc, char **argv)
{
  bench_options options;
  if (!read_options (argc, argv, options))
    {
      std::fprintf (stderr,
                    "usage: %s [--peers N] [--body-mib M] [--chunk-kib K] [--pause-ms P] [--only tcp|local]\n",
                    argv[0]);
      return 2;
    }
  init_api_library ();
  bool ok = true;
  if (options.tcp)
    ok = run (true, options) && ok;
  if (options.local)
    ok = run (false, options) && ok;
  return ok ? 0 : 1;
}
