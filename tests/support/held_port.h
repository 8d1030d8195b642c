#pragma once

// A loopback TCP port held as another program would hold it. Only POSIX:
// usable from test programs that link nothing of the library but its
// shared form.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace client_test
{

// Holds the port with a listener (or, with `listening` false, only bound,
// so that a connect to it is refused); port 0 takes a free one. `held` is
// false when the port was taken already.
class held_port
{
public:
  explicit held_port (int wanted, bool listening = true)
  {
    socket = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (static_cast<uint16_t> (wanted));
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    held = bind (socket, reinterpret_cast<sockaddr *> (&address), sizeof address) == 0
           && (!listening || listen (socket, 4) == 0);
    socklen_t size = sizeof address;
    getsockname (socket, reinterpret_cast<sockaddr *> (&address), &size);
    port = ntohs (address.sin_port);
  }
  held_port (const held_port &) = delete;
  held_port &operator= (const held_port &) = delete;
  ~held_port () { close (socket); }

  int socket = -1;
  int port = 0;
  bool held = false;
};

}
