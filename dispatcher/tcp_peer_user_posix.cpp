#include "dispatcher/tcp_peer_user.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace
{

// The netlink socket of a thread's questions, made on its first question and
// kept for the next ones (one per accepted connection); closed when the
// thread ends. Each question carries the next sequence number, so that a
// late answer to an earlier one is never taken for its own.
class diag_socket_t
{
public:
  diag_socket_t () : fd (::socket (AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG))
  {
    if (fd < 0)
      return;
    // The kernel answers at once; a lost answer must not hold the loop up.
    timeval limit {1, 0};
    ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  diag_socket_t (const diag_socket_t &) = delete;
  diag_socket_t &operator= (const diag_socket_t &) = delete;
  ~diag_socket_t ()
  {
    if (fd >= 0)
      ::close (fd);
  }

  static diag_socket_t &of_this_thread ()
  {
    thread_local diag_socket_t socket;
    return socket;
  }

  int fd;
  uint32_t last_sequence = 0;
};

struct diag_request_t
{
  nlmsghdr header;
  inet_diag_req_v2 body;
};

// The question for the socket whose own end is `own` and whose other end is
// `other`: the peer's socket of our connection.
bool fill_request (const sockaddr_storage &own, const sockaddr_storage &other, diag_request_t &request)
{
  std::memset (&request, 0, sizeof request);
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.body.sdiag_family = static_cast<__u8> (own.ss_family);
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = ~0u;
  inet_diag_sockid &id = request.body.id;
  id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  if (own.ss_family == AF_INET && other.ss_family == AF_INET)
    {
      const auto &o = reinterpret_cast<const sockaddr_in &> (own);
      const auto &p = reinterpret_cast<const sockaddr_in &> (other);
      id.idiag_sport = o.sin_port;
      id.idiag_dport = p.sin_port;
      std::memcpy (id.idiag_src, &o.sin_addr, sizeof o.sin_addr);
      std::memcpy (id.idiag_dst, &p.sin_addr, sizeof p.sin_addr);
      return true;
    }
  if (own.ss_family == AF_INET6 && other.ss_family == AF_INET6)
    {
      const auto &o = reinterpret_cast<const sockaddr_in6 &> (own);
      const auto &p = reinterpret_cast<const sockaddr_in6 &> (other);
      id.idiag_sport = o.sin6_port;
      id.idiag_dport = p.sin6_port;
      std::memcpy (id.idiag_src, &o.sin6_addr, sizeof o.sin6_addr);
      std::memcpy (id.idiag_dst, &p.sin6_addr, sizeof p.sin6_addr);
      return true;
    }
  return false;
}

// What one answer of the kernel says about the question `sequence`.
enum class answer_t
{
  found,
  not_found,
  // An answer to an earlier question: read on.
  stale,
};

answer_t read_answer (int fd, uint32_t sequence, uid_t &uid)
{
  alignas (nlmsghdr) char buffer[8192];
  ssize_t got;
  do
    got = ::recv (fd, buffer, sizeof buffer, 0);
  while (got < 0 && errno == EINTR);
  if (got <= 0)
    return answer_t::not_found;
  size_t left = static_cast<size_t> (got);
  for (auto *message = reinterpret_cast<nlmsghdr *> (buffer); NLMSG_OK (message, left);
       message = NLMSG_NEXT (message, left))
    {
      if (message->nlmsg_seq != sequence)
        return answer_t::stale;
      if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY)
        return answer_t::not_found;
      if (message->nlmsg_len < NLMSG_LENGTH (sizeof (inet_diag_msg)))
        return answer_t::not_found;
      const auto *socket_record = static_cast<const inet_diag_msg *> (NLMSG_DATA (message));
      uid = socket_record->idiag_uid;
      return answer_t::found;
    }
  return answer_t::not_found;
}

}

bool tcp_peer_uid (socket_handle_t socket, uid_t &uid)
{
  // The peer's socket has our peer address as its own end.
  sockaddr_storage own {};
  sockaddr_storage other {};
  socklen_t own_length = sizeof own;
  socklen_t other_length = sizeof other;
  if (::getsockname (socket, reinterpret_cast<sockaddr *> (&own), &own_length) != 0
      || ::getpeername (socket, reinterpret_cast<sockaddr *> (&other), &other_length) != 0)
    return false;
  diag_request_t request;
  if (!fill_request (other, own, request))
    return false;
  diag_socket_t &diag = diag_socket_t::of_this_thread ();
  if (diag.fd < 0)
    return false;
  request.header.nlmsg_seq = ++diag.last_sequence;
  sockaddr_nl kernel {};
  kernel.nl_family = AF_NETLINK;
  if (::sendto (diag.fd, &request, sizeof request, 0, reinterpret_cast<sockaddr *> (&kernel), sizeof kernel)
      != static_cast<ssize_t> (sizeof request))
    return false;
  for (;;)
    switch (read_answer (diag.fd, request.header.nlmsg_seq, uid))
      {
      case answer_t::found:
        return true;
      case answer_t::not_found:
        return false;
      case answer_t::stale:
        break;
      }
}

bool tcp_peer_is_same_user (socket_handle_t socket)
{
  uid_t uid = 0;
  return tcp_peer_uid (socket, uid) && uid == ::geteuid ();
}
