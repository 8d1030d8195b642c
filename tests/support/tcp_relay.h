#pragma once

// A TCP relay on a free loopback port that passes every connection on to a
// dispatcher at another loopback port, byte for byte: the address a client
// test connects to while the dispatcher behind it changes or the line is
// cut. cut ends every connection passed on so far at once (the client sees
// its connection lost, the dispatcher sees the client leave); retarget
// sends later connections to another port (a dispatcher started again "at
// the same address"); hold_replies stops passing on what the dispatcher
// sends (the relay reads none of it, so the dispatcher sees a client that
// takes nothing, as it would a program stopped in a debugger) until it is
// called with false; drop_notices makes the relay a dispatcher that tells
// its clients no job notice (RMT_EVENT_NOTIFICATION frames are not passed
// on; notices_dropped counts them; count_replies_of counts the frames of
// one event that pass on meanwhile). Only POSIX and standard C++.
//
// One thread serves every connection; the test's thread only calls cut,
// retarget, hold_replies, drop_notices, notices_dropped and the
// destructor.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace client_test
{

class tcp_relay
{
public:
  explicit tcp_relay (int target_port) : target (target_port)
  {
    listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback (0);
    socklen_t length = sizeof address;
    if (::bind (listener, reinterpret_cast<sockaddr *> (&address), sizeof address) != 0 || ::listen (listener, 16) != 0
        || ::getsockname (listener, reinterpret_cast<sockaddr *> (&address), &length) != 0 || ::pipe2 (wake, O_CLOEXEC) != 0)
      return;
    port = ntohs (address.sin_port);
    server = std::thread ([this] { serve (); });
  }
  tcp_relay (const tcp_relay &) = delete;
  tcp_relay &operator= (const tcp_relay &) = delete;
  ~tcp_relay ()
  {
    stopping = true;
    poke ();
    if (server.joinable ())
      server.join ();
    for (auto &[from, to] : pairs)
      {
        ::close (from);
        ::close (to);
      }
    for (int end : {listener, wake[0], wake[1]})
      if (end >= 0)
        ::close (end);
  }

  // Ends the connections passed on so far; returns once the relay's thread
  // has closed them.
  void cut ()
  {
    const int before = cuts_done.load ();
    cut_asked = true;
    poke ();
    while (cuts_done.load () == before)
      std::this_thread::sleep_for (std::chrono::milliseconds (1));
  }

  void retarget (int target_port) { target = target_port; }

  void hold_replies (bool held)
  {
    replies_held = held;
    poke ();
  }
  void drop_notices (bool dropped) { notices_filtered = dropped; }
  int notices_dropped () const { return dropped_count.load (); }
  // While notices are dropped: counts the frames from the dispatcher of
  // event `name` (its wire name, "RMT_EVENT_QUEUE_JOB_IDS" say) passed on
  // from now on.
  void count_replies_of (const std::string &name)
  {
    std::lock_guard<std::mutex> hold (counted_mutex);
    counted_name = name;
    counted = 0;
  }
  int replies_counted ()
  {
    std::lock_guard<std::mutex> hold (counted_mutex);
    return counted;
  }

  // Where clients connect; -1 when the relay could not listen.
  int port = -1;

private:
  std::atomic<int> target;
  std::atomic<bool> stopping {false};
  std::atomic<bool> cut_asked {false};
  std::atomic<int> cuts_done {0};
  std::atomic<bool> replies_held {false};
  std::atomic<bool> notices_filtered {false};
  std::atomic<int> dropped_count {0};
  std::mutex counted_mutex;
  std::string counted_name;
  int counted = 0;
  int listener = -1;
  int wake[2] = {-1, -1};
  std::thread server;
  // Client end, dispatcher end; used by the relay's thread only.
  std::vector<std::pair<int, int>> pairs;
  // Per pair, what came from the dispatcher and is not a whole frame yet
  // (while notices are dropped).
  std::vector<std::vector<char>> partial;
  // What one recv takes.
  std::vector<char> buffer = std::vector<char> (1024 * 1024);

  static sockaddr_in loopback (int at)
  {
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (static_cast<uint16_t> (at));
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    return address;
  }

  void poke ()
  {
    const char byte = 1;
    (void) !::write (wake[1], &byte, 1);
  }

  void accept_one ()
  {
    const int from = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (from < 0)
      return;
    const int to = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback (target.load ());
    if (::connect (to, reinterpret_cast<sockaddr *> (&address), sizeof address) != 0)
      {
        ::close (from);
        ::close (to);
        return;
      }
    pairs.emplace_back (from, to);
    partial.emplace_back ();
  }

  // Moves what one end has to the other; false when either end is done.
  // Up to 1 MiB at a time: a loaded machine serves a relay that moves tens
  // of megabytes in small pieces slowly.
  bool pass_on (int from, int to)
  {
    const ssize_t got = ::recv (from, buffer.data (), buffer.size (), 0);
    if (got <= 0)
      return false;
    return send_all (to, buffer.data (), static_cast<size_t> (got));
  }

  static bool send_all (int to, const char *bytes, size_t count)
  {
    for (size_t sent = 0; sent < count;)
      {
        const ssize_t moved = ::send (to, bytes + sent, count - sent, MSG_NOSIGNAL);
        if (moved <= 0)
          return false;
        sent += static_cast<size_t> (moved);
      }
    return true;
  }

  // Moves what the dispatcher end has to the client end, whole frames only
  // and without the notices among them; false when either end is done.
  // A frame: a header of 20 bytes (its body length, little-endian, at
  // offset 12), then the body, whose XML text names the event near its
  // start.
  bool pass_on_without_notices (int from, int to, std::vector<char> &kept)
  {
    const ssize_t got = ::recv (from, buffer.data (), buffer.size (), 0);
    if (got <= 0)
      return false;
    kept.insert (kept.end (), buffer.data (), buffer.data () + got);
    size_t at = 0;
    while (kept.size () - at >= 20)
      {
        uint32_t body = 0;
        for (int i = 3; i >= 0; --i)
          body = (body << 8) | static_cast<unsigned char> (kept[at + 12 + static_cast<size_t> (i)]);
        const size_t size = 20 + static_cast<size_t> (body);
        if (kept.size () - at < size)
          break;
        const std::string head (kept.data () + at + 20, std::min<size_t> (body, 200));
        if (head.find ("RMT_EVENT_NOTIFICATION") != std::string::npos)
          dropped_count++;
        else if (!send_all (to, kept.data () + at, size))
          return false;
        else
          count_if_named (head);
        at += size;
      }
    kept.erase (kept.begin (), kept.begin () + static_cast<long> (at));
    return true;
  }

  void count_if_named (const std::string &head)
  {
    std::lock_guard<std::mutex> hold (counted_mutex);
    if (!counted_name.empty () && head.find (counted_name) != std::string::npos)
      counted++;
  }

  void close_pair (size_t index)
  {
    ::shutdown (pairs[index].first, SHUT_RDWR);
    ::shutdown (pairs[index].second, SHUT_RDWR);
    ::close (pairs[index].first);
    ::close (pairs[index].second);
    pairs.erase (pairs.begin () + static_cast<long> (index));
    partial.erase (partial.begin () + static_cast<long> (index));
  }

  void serve ()
  {
    while (!stopping.load ())
      {
        if (cut_asked.exchange (false))
          {
            while (!pairs.empty ())
              close_pair (pairs.size () - 1);
            cuts_done++;
          }
        std::vector<pollfd> waits = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
        const bool held = replies_held.load ();
        for (const auto &[from, to] : pairs)
          {
            waits.push_back ({from, POLLIN, 0});
            waits.push_back ({to, static_cast<short> (held ? 0 : POLLIN), 0});
          }
        if (::poll (waits.data (), waits.size (), 1000) <= 0)
          continue;
        if (waits[1].revents)
          {
            char drained[64];
            (void) !::read (wake[0], drained, sizeof drained);
          }
        // Back to front: a pair that ends is erased.
        for (size_t i = pairs.size (); i-- > 0;)
          {
            const short from_ready = waits[2 + 2 * i].revents;
            const short to_ready = waits[3 + 2 * i].revents;
            const bool replies = to_ready && !held;
            const bool ok = (!from_ready || pass_on (pairs[i].first, pairs[i].second))
                            && (!replies
                                || (notices_filtered.load ()
                                      ? pass_on_without_notices (pairs[i].second, pairs[i].first, partial[i])
                                      : pass_on (pairs[i].second, pairs[i].first)));
            if (!ok)
              close_pair (i);
          }
        if (waits[0].revents)
          accept_one ();
      }
  }
};

}
