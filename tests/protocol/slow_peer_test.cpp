// A channel that writes a frame to a real peer over the transports the
// library's and the stand-in's connections use (a local socket, TCP): a
// peer that takes bytes, however slowly, is never cut, one that takes
// nothing for five transport waits in a row is.

#include <gtest/gtest.h>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/socket_test_support.h"
#include "protocol/transport/local_socket.h"
#include "protocol/transport/message_channel.h"
#include "protocol/transport/pipe_transport.h"
#include "protocol/transport/tcp_transport.h"
#include "protocol/transport_test_support.h"

using socket_test::scoped_socket;

namespace
{

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

enum class stream_t
{
  local,
  tcp,
};

// The writing end, connected as a client connects (with the transport's
// time-outs), and the reading end, a raw socket the test reads. `sent`
// counts what the writer's system holds for the reader beside what the
// reader's holds (TCP only: a local socket's writer holds nothing).
struct stream_pair
{
  std::unique_ptr<abstract_transport> writer;
  scoped_socket reader {invalid_socket_handle};
  scoped_socket tcp_writer {invalid_socket_handle};

  // The bytes written to the reader and not read yet: those its system
  // holds for it, and those the writer's holds; -1 when they cannot be
  // read.
  int64_t unread () const
  {
    int at_reader = 0;
    if (ioctl (reader.socket, SIOCINQ, &at_reader) != 0)
      return -1;
    return at_reader + (tcp_writer.socket >= 0 ? socket_queued_for_peer (tcp_writer.socket) : 0);
  }
};

// What the systems between the two ends hold at most, a frame's bytes
// beyond it wait for the reader. A local socket's writer holds what its send
// buffer counts (the system's default, set when the socket is made, counted
// with each piece's overhead): less than twice that of data. A TCP
// connection is given buffers of tcp_buffer_bytes at each end, which the
// system doubles for its overhead and keeps: less than 4 times that.
constexpr int tcp_buffer_bytes = 64 * 1024;

size_t systems_hold_at_most (stream_t stream)
{
  if (stream == stream_t::tcp)
    return 4 * size_t (tcp_buffer_bytes);
  size_t send_buffer = 0;
  std::ifstream ("/proc/sys/net/core/wmem_default") >> send_buffer;
  EXPECT_GT (send_buffer, 0u);
  return 2 * send_buffer;
}

void connect_local (stream_pair &pair)
{
  static std::atomic<int> serial {0};
  const std::string name = "orvapi_test." + std::to_string (getpid ()) + ".slow." + std::to_string (serial++);
  std::string path;
  ASSERT_TRUE (local_socket_path (name, path).ok ());
  socket_handle_t listener = invalid_socket_handle;
  ASSERT_TRUE (local_socket_listen (path, listener).ok ());
  auto writer = std::make_unique<pipe_transport_t> ();
  EXPECT_TRUE (writer->connect (name).ok ());
  pair.writer = std::move (writer);
  EXPECT_TRUE (local_socket_accept (listener, pair.reader.socket).ok ());
  close_socket (listener);
  local_socket_remove (path);
}

void connect_tcp (stream_pair &pair)
{
  socket_test::loopback_port listener;
  // Set before the connection is made, so that the accepted socket takes
  // it and offers no larger window.
  ASSERT_EQ (setsockopt (listener.socket, SOL_SOCKET, SO_RCVBUF, &tcp_buffer_bytes, sizeof tcp_buffer_bytes), 0);
  ASSERT_EQ (tcp_connect ("127.0.0.1", std::to_string (listener.port).c_str (), pair.tcp_writer.socket),
             tcp_connect_outcome_t::connected);
  ASSERT_EQ (setsockopt (pair.tcp_writer.socket, SOL_SOCKET, SO_SNDBUF, &tcp_buffer_bytes, sizeof tcp_buffer_bytes), 0);
  auto writer = std::make_unique<tcp_transport_t> ();
  writer->attach_borrowed_socket (pair.tcp_writer.socket);
  pair.writer = std::move (writer);
  pair.reader.socket = listener.accept_one ();
}

struct peer_case
{
  const char *name;
  stream_t stream;
  // Bytes the peer takes a second: 0 for a peer that takes nothing.
  int bytes_per_second;
  // The frame's bytes beyond what the systems between the two ends hold.
  size_t bytes_beyond_buffers;
};

std::ostream &operator<< (std::ostream &out, const peer_case &one)
{
  return out << one.name;
}

// The reading peer, on a thread of its own: it takes `bytes_per_second` in
// pieces of a tenth of that, each at its time (one that comes late is made
// up for at once), until the writer is done; then everything left, at
// once, until the writer's end closes. Meanwhile it notes the last time the
// bytes written and not read grew (looking every 20 ms): for a peer that
// takes nothing, when the writer last made progress.
class reading_peer
{
public:
  reading_peer (const stream_pair &pair_, int bytes_per_second_) : pair (pair_), bytes_per_second (bytes_per_second_)
  {
    thread = std::thread ([this] { read (); });
  }
  ~reading_peer () { stop (); }

  // The writer is done: the rest is read at once.
  void stop ()
  {
    written = true;
    if (thread.joinable ())
      thread.join ();
  }

  clock_type::time_point last_growth () const { return clock_type::time_point (clock_type::duration (grew_at)); }

private:
  const stream_pair &pair;
  const int bytes_per_second;
  std::atomic<bool> written {false};
  std::atomic<clock_type::rep> grew_at {clock_type::now ().time_since_epoch ().count ()};
  std::thread thread;

  void read ()
  {
    std::vector<unsigned char> buffer (1 << 20);
    const size_t piece = size_t (bytes_per_second / 10);
    clock_type::time_point next_piece = clock_type::now ();
    int64_t unread = pair.unread ();
    while (!written)
      {
        if (piece > 0 && clock_type::now () >= next_piece)
          {
            for (size_t taken = 0; taken < piece;)
              {
                const ssize_t got = ::recv (pair.reader.socket, buffer.data (), piece - taken, MSG_DONTWAIT);
                if (got <= 0)
                  break;
                taken += size_t (got);
              }
            next_piece += milliseconds (100);
          }
        const int64_t now_unread = pair.unread ();
        if (now_unread > unread)
          grew_at = clock_type::now ().time_since_epoch ().count ();
        unread = now_unread;
        std::this_thread::sleep_for (milliseconds (20));
      }
    while (::recv (pair.reader.socket, buffer.data (), buffer.size (), 0) > 0)
      {
      }
  }
};

class slow_peer : public testing::TestWithParam<peer_case>
{
};

// A frame larger than the systems' buffers goes to a peer that reads
// slowly or not at all. A peer that reads 40 KiB a second takes it whole,
// however many waits its slowness costs the writer (a local socket lets its
// writer write again only once three quarters of its buffer are free, a
// wait of several seconds at that pace; their number counted over the
// frame, a writer gave up past five); the send lasts longer than five
// waits, so that it shows. One that takes nothing makes the send give up
// with 1 after five waits in a row without progress (about 10 s): more than
// five waits after the writer's last progress (less 20 ms, the peer's
// period of looking), less than six (the wait in which it last moved bytes
// may take its whole time: a TCP send returns what it moved when its wait
// ends) and a second for the threads' wake-ups on a busy machine.
TEST_P (slow_peer, is_cut_only_when_it_takes_nothing_for_five_waits)
{
  const peer_case &one = GetParam ();
  stream_pair pair;
  if (one.stream == stream_t::local)
    connect_local (pair);
  else
    connect_tcp (pair);
  ASSERT_TRUE (pair.writer && pair.writer->is_connected ());
  ASSERT_GE (pair.reader.socket, 0);
  reading_peer peer (pair, one.bytes_per_second);

  rmt_stop_flag_t stop {0};
  rmt_message_channel_t channel (pair.writer.get (), &stop, false);
  const clock_type::time_point began = clock_type::now ();
  const rmt_error_t sent = channel.send (
    transport_test::message_with_block (1, systems_hold_at_most (one.stream) + one.bytes_beyond_buffers), 7);
  const clock_type::time_point ended = clock_type::now ();
  const clock_type::time_point last_growth = peer.last_growth ();
  pair.writer->close ();
  peer.stop ();

  const milliseconds wait (transport_wait_ms);
  const auto took = std::chrono::duration_cast<milliseconds> (ended - began);
  std::printf ("the send took %lld ms\n", static_cast<long long> (took.count ()));
  if (one.bytes_per_second > 0)
    {
      EXPECT_TRUE (sent.ok ()) << sent.description () << " after " << took.count () << " ms";
      EXPECT_GT (took, 5 * wait);
      return;
    }
  EXPECT_EQ (sent.code, RMT_ERROR_TIMEOUT) << sent.description ();
  const auto stalled = std::chrono::duration_cast<milliseconds> (ended - last_growth);
  EXPECT_GT (stalled, 5 * wait - milliseconds (20));
  EXPECT_LT (stalled, 6 * wait + milliseconds (1000));
}

// The reading peer takes 800 KiB past the buffers at 40 KiB a second in
// about 20 s, twice five waits.
const peer_case peer_cases[] = {
  {"local_reading_40_kib_a_second", stream_t::local, 40 * 1024, 800 * 1024},
  {"local_stopped", stream_t::local, 0, 256 * 1024},
  {"tcp_stopped", stream_t::tcp, 0, 256 * 1024},
};

INSTANTIATE_TEST_SUITE_P (peers, slow_peer, testing::ValuesIn (peer_cases),
                          [] (const auto &info) { return std::string (info.param.name); });

}
