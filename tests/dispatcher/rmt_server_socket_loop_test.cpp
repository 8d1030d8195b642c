/*
 * Checks the TCP loop: a port already held by a running dispatcher makes bind_ports fail with
 * RMT_ERROR_BIND, a description naming the port and the system reason, and a log line, and the
 * same port binds again once its holder is gone. A second port listens beside the first, and an
 * actor reaches the dispatcher through each. The listening socket must not be reachable through a
 * non-loopback IPv4 address of the host. new_loop registers the event groups and builds a loop
 * that owns a fresh test engine.
 */
#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dispatcher_test_support.h"

using namespace dispatcher_test;

namespace
{

// Each call registers the event groups before building a loop; the loop takes ownership of the
// test engine it is given.
std::unique_ptr<rmt_server_socket_loop> new_loop ()
{
  register_event_groups ();
  return std::make_unique<rmt_server_socket_loop> (std::make_unique<test_engine> ());
}

TEST (rmt_server_socket_loop, port_in_use_is_refused_with_bind_error)
{
  running_dispatcher dispatcher (loop_kind_t::tcp);
  temp_folder folder;
  auto second = new_loop ();
  ASSERT_EQ (second->open_log_file (folder / "second.log"), 0);
  // The port the running dispatcher listens on must refuse a second bind; listening_port(0) then
  // stays -1, the value for no listening socket.
  rmt_error_t result = second->bind_ports (dispatcher.port, 0, true);
  EXPECT_EQ (result.code, RMT_ERROR_BIND);
  // The caller is told what the log says: the port and the system's reason.
  EXPECT_STREQ (result.description (),
                ("Cannot bind socket to port " + std::to_string (dispatcher.port) + ": Address already in use").c_str ());
  EXPECT_EQ (second->listening_port (0), -1);
  EXPECT_NE (file_text (folder / "second.log").find ("Could not bind socket to port " + std::to_string (dispatcher.port)
                                                      + "."),
             std::string::npos);

  // Freed by the loop that held it, the port binds again.
  int32_t port = dispatcher.port;
  // The port frees only after the dispatcher stops and its TCP loop is destroyed, which closes the
  // listening socket; the second loop then binds the same number.
  dispatcher.stop ();
  dispatcher.tcp_loop.reset ();
  EXPECT_TRUE (second->bind_ports (port, 0, true).ok ());
}

TEST (rmt_server_socket_loop, second_port_listens_too_unless_it_repeats_the_first)
{
  auto loop = new_loop ();
  // Port 0 lets the system choose the first port, which listening_port(0) then reports; a second
  // port of 0 means none, so index 1 gives -1.
  ASSERT_TRUE (loop->bind_ports (0, 0, true).ok ());
  int32_t first = loop->listening_port (0);
  EXPECT_EQ (loop->listening_port (1), -1);

  // A second port: take one that is free now.
  auto probe = new_loop ();
  // The probe binds a port the system picks and is destroyed to release it, so that number can
  // serve as the loop's second port.
  ASSERT_TRUE (probe->bind_ports (0, 0, true).ok ());
  int32_t free_port = probe->listening_port (0);
  probe.reset ();
  ASSERT_TRUE (loop->bind_ports (first, free_port, true).ok ());
  EXPECT_EQ (loop->listening_port (0), first);
  EXPECT_EQ (loop->listening_port (1), free_port);

  // run loops until the stop flag turns nonzero; it is set only after an actor has been answered
  // through both ports, and join waits for the loop to notice.
  rmt_stop_flag_t stop {0};
  loop->set_stop_flag (&stop);
  std::thread thread ([&] { loop->run (); });
  for (int32_t port : {first, free_port})
    {
      auto connected = std::make_unique<tcp_transport_t> ();
      ASSERT_TRUE (connected->connect ("127.0.0.1", port).ok ());
      test_actor through_port (std::move (connected));
      // self_id needs an answer from the dispatcher, and an unregistered actor gets
      // rmt_no_actor_id, so this proves the port carried a full exchange.
      EXPECT_EQ (through_port.self_id (), rmt_no_actor_id);
    }
  stop = 1;
  thread.join ();
}

TEST (rmt_server_socket_loop, listens_on_loopback_only)
{
  auto loop = new_loop ();
  ASSERT_TRUE (loop->bind_ports (0, 0, true).ok ());
  // An IPv4 address of this host outside 127/8, if it has one.
  sockaddr_in outside {};
  ifaddrs *interfaces = nullptr;
  ASSERT_EQ (getifaddrs (&interfaces), 0);
  // The last IPv4 address whose first octet is not 127 is kept, since all of 127/8 is loopback;
  // entries without an address are passed over.
  for (ifaddrs *entry = interfaces; entry; entry = entry->ifa_next)
    if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET)
      {
        const auto *ipv4 = reinterpret_cast<const sockaddr_in *> (entry->ifa_addr);
        if ((ntohl (ipv4->sin_addr.s_addr) >> 24) != 127)
          outside = *ipv4;
      }
  freeifaddrs (interfaces);
  // sin_family is still 0 from the zero initializer when no such address was found, so the test is
  // skipped.
  if (outside.sin_family != AF_INET)
    GTEST_SKIP () << "no address outside loopback";
  // The probe targets the loop's real first port, converted to network byte order, on the outside
  // address.
  outside.sin_port = htons (static_cast<uint16_t> (loop->listening_port (0)));
  int socket = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE (socket, 0);
  int connected = ::connect (socket, reinterpret_cast<const sockaddr *> (&outside), sizeof outside);
  ::close (socket);
  // A loop bound to loopback only has nothing listening on this address, so connect must fail; the
  // socket is closed before the check so it never leaks.
  EXPECT_NE (connected, 0);
}

}
