// The library's dispatcher (in the dispatcher_host helper process), with a
// short time-out for connections that do not register, against peers that
// connect and stay silent: they cannot lock a client out. Through Orvapi.h
// alone, plain sockets standing for the silent peers.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "Orvapi.h"
#include "support/dispatcher_host_process.h"

namespace
{

using client_test::dispatcher_host_process;
using host_kind = dispatcher_host_process::kind_t;

// As many as the dispatcher serves at once.
constexpr int silent_peers = 64;

// A TCP connection to 127.0.0.1:port that waits at most 10 s per receive;
// -1 when it cannot be made.
int connect_silently (int port)
{
  int socket = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_port = htons (static_cast<uint16_t> (port));
  address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
  timeval limit {10, 0};
  setsockopt (socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (::connect (socket, reinterpret_cast<sockaddr *> (&address), sizeof address) != 0)
    {
      ::close (socket);
      return -1;
    }
  return socket;
}

// Whether the dispatcher closed the connection (a receive sees its end).
bool closed_by_dispatcher (int socket)
{
  char byte;
  return ::recv (socket, &byte, 1, 0) == 0;
}

}

TEST (silent_peers, that_never_register_are_closed_and_a_client_connects_after_the_time_out)
{
  Orvapi::init ();
  dispatcher_host_process host (host_kind::tcp, {"ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS=1000"});
  ASSERT_GT (host.port, 0);
  std::vector<int> silent;
  for (int i = 0; i < silent_peers; ++i)
    {
      silent.push_back (connect_silently (host.port));
      ASSERT_GE (silent.back (), 0);
    }
  for (int socket : silent)
    {
      EXPECT_TRUE (closed_by_dispatcher (socket));
      ::close (socket);
    }

  Orvapi_manager_t *manager = nullptr;
  ASSERT_TRUE (Orvapi::orvn_create_manager (&manager).ok ());
  Orvapi_connection_options_t options;
  options.set_remote_ip ("127.0.0.1");
  options.set_port (host.port);
  Orvapi_error_t connected = manager->connect_to_dispatcher (options);
  EXPECT_TRUE (connected.ok ()) << connected.description ();
  Orvapi::orvn_free_manager (manager);
}
