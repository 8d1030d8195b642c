/*
 * Finds, among this process's own descriptors, the socket at the far end of a loopback TCP
 * connection, and reads that socket's state to tell whether its peer has stopped taking data.
 * dispatcher_end_of lists /proc/self/fd and keeps only sockets. It then picks the one whose local
 * address is the client's peer and whose peer is the client's local address.
 * sent_all_to_a_closed_window combines TCP_INFO with the count of queued bytes not yet sent.
 */
#include "tcp_peer_end.h"

#include <dirent.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace
{

// Only IPv4 addresses compare; any other family gives false, so an IPv6 connection is never
// matched.
bool same_address (const sockaddr_storage &a, const sockaddr_storage &b)
{
  if (a.ss_family != AF_INET || b.ss_family != AF_INET)
    return false;
  const auto &a4 = reinterpret_cast<const sockaddr_in &> (a);
  const auto &b4 = reinterpret_cast<const sockaddr_in &> (b);
  return a4.sin_port == b4.sin_port && a4.sin_addr.s_addr == b4.sin_addr.s_addr;
}

// Both the own and the peer address must be readable, so an unconnected socket fails here.
bool addresses_of (int socket, sockaddr_storage &local, sockaddr_storage &peer)
{
  socklen_t local_length = sizeof local;
  socklen_t peer_length = sizeof peer;
  return getsockname (socket, reinterpret_cast<sockaddr *> (&local), &local_length) == 0
         && getpeername (socket, reinterpret_cast<sockaddr *> (&peer), &peer_length) == 0;
}

}

int dispatcher_end_of (int client_socket)
{
  sockaddr_storage client_local {}, client_peer {};
  if (!addresses_of (client_socket, client_local, client_peer))
    return -1;
  DIR *folder = opendir ("/proc/self/fd");
  if (!folder)
    return -1;
  int found = -1;
  while (const dirent *entry = readdir (folder))
    {
      // Entry names are descriptor numbers; "." and ".." turn into 0 through atoi.
      const int socket = std::atoi (entry->d_name);
      struct stat status {};
      // Skips the client's own socket and the directory's own descriptor, so neither is mistaken
      // for the other end.
      if (socket == client_socket || socket == dirfd (folder) || fstat (socket, &status) != 0
          || !S_ISSOCK (status.st_mode))
        continue;
      sockaddr_storage local {}, peer {};
      // The addresses cross over: this socket's local address must be the client's peer, and its
      // peer must be the client's local address.
      if (addresses_of (socket, local, peer) && same_address (local, client_peer) && same_address (peer, client_local))
        {
          found = socket;
          break;
        }
    }
  closedir (folder);
  return found;
}

bool sent_all_to_a_closed_window (int socket)
{
  tcp_info info {};
  socklen_t length = sizeof info;
  int unsent = 0;
  // SIOCOUTQNSD gives the bytes still queued that have not been sent yet.
  if (getsockopt (socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || ioctl (socket, SIOCOUTQNSD, &unsent) != 0)
    return false;
  // Bytes wait unsent with nothing in flight: the window is closed. A
  // system that tells the peer's window says so itself.
  const bool window_told = length >= offsetof (tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd;
  // tcpi_unacked of zero means nothing is in flight. When the returned length is too short to hold
  // tcpi_snd_wnd, unsent bytes with nothing in flight are enough to count the window as closed.
  return info.tcpi_unacked == 0 && unsent > 0 && (!window_told || info.tcpi_snd_wnd == 0);
}
