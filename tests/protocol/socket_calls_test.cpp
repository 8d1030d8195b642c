#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "protocol/socket_test_support.h"
#include "protocol/transport/socket_calls.h"

using namespace socket_test;

namespace
{

enum class stream_kind_t
{
  tcp,
  local,
};

// A connected pair of stream sockets of either kind: one side that sends,
// one that reads. Closes both.
struct stream_pair
{
  socket_handle_t sender = invalid_socket_handle;
  socket_handle_t reader = invalid_socket_handle;

  explicit stream_pair (stream_kind_t kind)
  {
    if (kind == stream_kind_t::local)
      {
        int ends[2] = {invalid_socket_handle, invalid_socket_handle};
        EXPECT_EQ (socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        sender = ends[0];
        reader = ends[1];
        return;
      }
    loopback_port port;
    reader = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = htons (static_cast<uint16_t> (port.port));
    EXPECT_EQ (connect (reader, reinterpret_cast<sockaddr *> (&address), sizeof address), 0);
    sender = port.accept_one ();
  }
  stream_pair (const stream_pair &) = delete;
  stream_pair &operator= (const stream_pair &) = delete;
  ~stream_pair ()
  {
    close_socket (sender);
    close_socket (reader);
  }
};

class socket_queued_for_peer_test : public testing::TestWithParam<stream_kind_t>
{
};

INSTANTIATE_TEST_SUITE_P (kinds, socket_queued_for_peer_test,
                          testing::Values (stream_kind_t::tcp, stream_kind_t::local),
                          [] (const testing::TestParamInfo<stream_kind_t> &info) {
                            return info.param == stream_kind_t::tcp ? "tcp" : "local";
                          });

}

// What a socket holds for its peer grows only with sends and falls as the
// peer takes: once a sender has filled it, it never rises while the peer
// reads, and it comes to 0 when the peer has read everything (over TCP when
// the peer's system has acknowledged the last byte). A handle that is no
// socket tells nothing.
TEST_P (socket_queued_for_peer_test, falls_only_as_the_peer_takes)
{
  stream_pair pair (GetParam ());
  std::vector<unsigned char> chunk (64 * 1024, 0x5a);
  uint64_t sent = 0;
  for (;;)
    {
      socket_transfer_t transfer = socket_send_now (pair.sender, chunk.data (), static_cast<int32_t> (chunk.size ()));
      if (transfer.outcome != socket_outcome_t::moved)
        break;
      sent += static_cast<uint64_t> (transfer.count);
    }
  ASSERT_GT (sent, 0u);
  int64_t queued = socket_queued_for_peer (pair.sender);
  ASSERT_GT (queued, 0);

  // The peer's system may reopen its window late on a loaded machine: what
  // bounds the reading is a generous time, not one wait.
  const auto limit = std::chrono::steady_clock::now () + std::chrono::seconds (60);
  std::vector<unsigned char> buffer (4096);
  uint64_t read = 0;
  bool rose = false;
  while (read < sent && std::chrono::steady_clock::now () < limit)
    {
      socket_transfer_t transfer =
        socket_receive_within (pair.reader, buffer.data (), static_cast<int32_t> (buffer.size ()), 100);
      ASSERT_NE (transfer.outcome, socket_outcome_t::failed);
      ASSERT_NE (transfer.outcome, socket_outcome_t::peer_closed);
      read += static_cast<uint64_t> (transfer.count);
      const int64_t now = socket_queued_for_peer (pair.sender);
      rose = rose || now > queued;
      queued = now;
    }
  ASSERT_EQ (read, sent);
  EXPECT_FALSE (rose);
  while (socket_queued_for_peer (pair.sender) > 0 && std::chrono::steady_clock::now () < limit)
    std::this_thread::sleep_for (std::chrono::milliseconds (10));
  EXPECT_EQ (socket_queued_for_peer (pair.sender), 0);

  EXPECT_EQ (socket_queued_for_peer (invalid_socket_handle), -1);
  loopback_port listening;
  EXPECT_EQ (socket_queued_for_peer (listening.socket), -1);
}
