#pragma once

// What the program at one end of a loopback TCP connection has not read
// yet, as the system's table of sockets (/proc/net/tcp) shows it: a test
// that plays a program's peer sees from it when the program has taken all
// that was sent to it, or when something sent to a stopped program has
// reached it. Header only; Linux.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace client_test
{

// The bytes received and not yet read at the one established IPv4 socket
// whose peer is at port `server_port` (the client end of a connection
// accepted there) and that `owned` (socket inode) accepts; -1 when there is
// no such socket or more than one.
template <class Owned>
int64_t unread_at_client_socket (int server_port, Owned owned)
{
  std::ifstream table ("/proc/net/tcp");
  std::string line;
  std::getline (table, line); // the heading
  int64_t unread = -1;
  int found = 0;
  while (std::getline (table, line))
    {
      std::istringstream fields (line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
        continue;
      const size_t port_at = remote.find (':');
      const size_t queue_at = queues.find (':');
      if (state != "01" || port_at == std::string::npos || queue_at == std::string::npos
          || std::stoi (remote.substr (port_at + 1), nullptr, 16) != server_port || !owned (inode))
        continue;
      unread = std::stoll (queues.substr (queue_at + 1), nullptr, 16);
      ++found;
    }
  return found == 1 ? unread : -1;
}

// The bytes received and not yet read by its program at the one
// established IPv4 socket whose peer is at port `server_port`; -1 when
// there is no such socket or more than one.
inline int64_t unread_at_the_client_of (int server_port)
{
  return unread_at_client_socket (server_port, [] (const std::string &) { return true; });
}

// The same among the sockets that process `pid` holds open.
inline int64_t unread_at_the_client_of (int server_port, int pid)
{
  std::set<std::string> inodes;
  std::error_code failed;
  for (const auto &entry :
       std::filesystem::directory_iterator ("/proc/" + std::to_string (pid) + "/fd", failed))
    {
      const std::string target = std::filesystem::read_symlink (entry.path (), failed).string ();
      if (!failed && target.rfind ("socket:[", 0) == 0)
        inodes.insert (target.substr (8, target.size () - 9));
    }
  return unread_at_client_socket (server_port,
                                  [&inodes] (const std::string &inode) { return inodes.count (inode) != 0; });
}

} // namespace client_test
