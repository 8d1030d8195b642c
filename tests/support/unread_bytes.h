#pragma once

// What the program at one end of a loopback TCP connection has not read
// yet, as the system's table of sockets (/proc/net/tcp) shows it: a test
// that plays a program's peer sees from it when the program has taken all
// that was sent to it. Header only; Linux.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace client_test
{

// The bytes received and not yet read by its program at the one
// established IPv4 socket whose peer is at port `server_port` (the client
// end of a connection accepted there); -1 when there is no such socket or
// more than one.
inline int64_t unread_at_the_client_of (int server_port)
{
  std::ifstream table ("/proc/net/tcp");
  std::string line;
  std::getline (table, line); // the heading
  int64_t unread = -1;
  int found = 0;
  while (std::getline (table, line))
    {
      std::istringstream fields (line);
      std::string slot, local, remote, state, queues;
      if (!(fields >> slot >> local >> remote >> state >> queues))
        continue;
      const size_t port_at = remote.find (':');
      const size_t queue_at = queues.find (':');
      if (state != "01" || port_at == std::string::npos || queue_at == std::string::npos
          || std::stoi (remote.substr (port_at + 1), nullptr, 16) != server_port)
        continue;
      unread = std::stoll (queues.substr (queue_at + 1), nullptr, 16);
      ++found;
    }
  return found == 1 ? unread : -1;
}

} // namespace client_test
