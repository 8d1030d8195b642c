#pragma once

// The raw references of the round-trip benchmarks: plain stream sockets
// moving the same numbers of bytes as a request and its answer, with no
// framing, no threads of ours beyond one per hop, no encoding.
//
//   raw_ping_pong_t:        client -> echo -> client
//   raw_relay_ping_pong_t:  client -> relay -> echo -> relay -> client
//
// Both run over loopback TCP (TCP_NODELAY on every socket) or over a local
// stream socket (AF_UNIX), the two transports of the library. The echo reads
// a whole request and writes a whole answer with blocking calls; the relay
// waits on both of its sockets with poll and forwards whatever arrives, as a
// dispatcher serving several peers would.
//
// Header-only, for bench programs. Each object owns its sockets and threads;
// round_trip is called by one thread at a time. Construction failures throw
// std::runtime_error.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace bench_support
{

enum class stream_kind_t
{
  tcp,
  local_socket,
};

inline const char *stream_kind_name (stream_kind_t kind)
{
  return kind == stream_kind_t::tcp ? "TCP" : "local socket";
}

// Writes or reads exactly `length` bytes; false when the peer closed or the
// socket failed first.
inline bool write_exactly (int socket, const unsigned char *bytes, size_t length)
{
  for (size_t done = 0; done < length;)
    {
      ssize_t sent = ::send (socket, bytes + done, length - done, MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR)
        continue;
      if (sent <= 0)
        return false;
      done += static_cast<size_t> (sent);
    }
  return true;
}

inline bool read_exactly (int socket, unsigned char *bytes, size_t length)
{
  for (size_t done = 0; done < length;)
    {
      ssize_t got = ::recv (socket, bytes + done, length - done, 0);
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0)
        return false;
      done += static_cast<size_t> (got);
    }
  return true;
}

// Both ends of one connected stream socket of the given kind.
class stream_pair_t
{
public:
  int first = -1;
  int second = -1;

  explicit stream_pair_t (stream_kind_t kind)
  {
    if (kind == stream_kind_t::local_socket)
      {
        int ends[2];
        if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
          throw std::runtime_error ("socketpair failed");
        first = ends[0];
        second = ends[1];
        return;
      }
    connect_loopback ();
  }
  stream_pair_t (const stream_pair_t &) = delete;
  stream_pair_t &operator= (const stream_pair_t &) = delete;
  ~stream_pair_t ()
  {
    close_end (first);
    close_end (second);
  }

  // Ends both directions, so that threads blocked on either end return.
  void shut_down () const
  {
    ::shutdown (first, SHUT_RDWR);
    ::shutdown (second, SHUT_RDWR);
  }

private:
  static void close_end (int socket)
  {
    if (socket >= 0)
      ::close (socket);
  }

  static void no_delay (int socket)
  {
    int on = 1;
    ::setsockopt (socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }

  void connect_loopback ()
  {
    int listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bool listening = listener >= 0 && ::bind (listener, reinterpret_cast<sockaddr *> (&address), size) == 0
                     && ::getsockname (listener, reinterpret_cast<sockaddr *> (&address), &size) == 0
                     && ::listen (listener, 1) == 0;
    if (listening)
      {
        first = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (first >= 0 && ::connect (first, reinterpret_cast<sockaddr *> (&address), size) == 0)
          second = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
      }
    close_end (listener);
    if (second < 0)
      throw std::runtime_error ("loopback TCP connection failed");
    no_delay (first);
    no_delay (second);
  }
};

// Answers every request_size bytes that arrive on `socket` with answer_size
// bytes, on a thread of its own, until the stream closes.
class raw_echo_t
{
public:
  raw_echo_t (int socket, size_t request_size, size_t answer_size)
    : thread ([socket, request_size, answer_size] {
        std::vector<unsigned char> bytes (std::max (request_size, answer_size), 'a');
        while (read_exactly (socket, bytes.data (), request_size)
               && write_exactly (socket, bytes.data (), answer_size))
          {
          }
      })
  {
  }
  raw_echo_t (const raw_echo_t &) = delete;
  raw_echo_t &operator= (const raw_echo_t &) = delete;
  // The owner shuts the socket down first.
  ~raw_echo_t () { thread.join (); }

private:
  std::thread thread;
};

// Forwards the bytes arriving on either socket to the other, on a thread of
// its own, until either stream closes.
class raw_relay_t
{
public:
  raw_relay_t (int first, int second) : thread ([first, second] { forward (first, second); }) {}
  raw_relay_t (const raw_relay_t &) = delete;
  raw_relay_t &operator= (const raw_relay_t &) = delete;
  // The owner shuts the sockets down first.
  ~raw_relay_t () { thread.join (); }

private:
  std::thread thread;

  static void forward (int first, int second)
  {
    std::vector<unsigned char> buffer (64 * 1024);
    pollfd entries[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
    for (;;)
      {
        if (::poll (entries, 2, -1) < 0)
          {
            if (errno == EINTR)
              continue;
            return;
          }
        for (int i = 0; i < 2; ++i)
          {
            if (entries[i].revents == 0)
              continue;
            ssize_t got = ::recv (entries[i].fd, buffer.data (), buffer.size (), 0);
            if (got <= 0)
              return;
            if (!write_exactly (entries[1 - i].fd, buffer.data (), static_cast<size_t> (got)))
              return;
          }
      }
  }
};

// Sends request_size bytes and waits for answer_size bytes back.
inline bool raw_round_trip (int socket, std::vector<unsigned char> &bytes, size_t request_size, size_t answer_size)
{
  return write_exactly (socket, bytes.data (), request_size) && read_exactly (socket, bytes.data (), answer_size);
}

// client -> echo -> client.
class raw_ping_pong_t
{
public:
  raw_ping_pong_t (stream_kind_t kind, size_t request_size_, size_t answer_size_)
    : link (kind), echo (link.second, request_size_, answer_size_), request_size (request_size_),
      answer_size (answer_size_), bytes (std::max (request_size_, answer_size_), 'r')
  {
  }
  ~raw_ping_pong_t () { link.shut_down (); }

  bool round_trip () { return raw_round_trip (link.first, bytes, request_size, answer_size); }

private:
  stream_pair_t link;
  raw_echo_t echo;
  size_t request_size;
  size_t answer_size;
  std::vector<unsigned char> bytes;
};

// client -> relay -> echo -> relay -> client.
class raw_relay_ping_pong_t
{
public:
  raw_relay_ping_pong_t (stream_kind_t kind, size_t request_size_, size_t answer_size_)
    : client_link (kind), echo_link (kind), relay (client_link.second, echo_link.first),
      echo (echo_link.second, request_size_, answer_size_), request_size (request_size_),
      answer_size (answer_size_), bytes (std::max (request_size_, answer_size_), 'r')
  {
  }
  ~raw_relay_ping_pong_t ()
  {
    client_link.shut_down ();
    echo_link.shut_down ();
  }

  bool round_trip () { return raw_round_trip (client_link.first, bytes, request_size, answer_size); }

private:
  stream_pair_t client_link;
  stream_pair_t echo_link;
  raw_relay_t relay;
  raw_echo_t echo;
  size_t request_size;
  size_t answer_size;
  std::vector<unsigned char> bytes;
};

} // namespace bench_support
