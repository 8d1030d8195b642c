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
// one event that pass on meanwhile); count_requests_of counts the frames
// of one event that clients send, passed on as they come, whether or not
// replies are held; drop_replies_of drops the next frames of one event from
// the dispatcher, as a dispatcher would whose answers get lost). While
// notices are dropped, frames_seen tells when each frame passed the relay
// (or was dropped there), either way, and of which event. Only POSIX and
// standard C++.
//
// One thread serves every connection; the test's thread only calls cut,
// retarget, hold_replies, drop_notices, the counts and the destructor.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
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
  void count_replies_of (const std::string &name) { start_count (replies, name); }
  int replies_counted () { return count_of (replies); }
  // Counts the frames of event `name` that clients send from now on (one
  // whose first bytes passed before is counted too).
  void count_requests_of (const std::string &name) { start_count (requests, name); }
  int requests_counted () { return count_of (requests); }
  // While notices are dropped: the next `count` frames of event `name`
  // from the dispatcher are dropped too.
  void drop_replies_of (const std::string &name, int count)
  {
    std::lock_guard<std::mutex> hold (counted_mutex);
    dropping = frame_count_t {name, count};
  }

  using clock = std::chrono::steady_clock;
  // A frame as the relay's thread saw it pass: when, which way, the event
  // it carries (its wire name, "RMT_EVENT_STOP" say), and whether the
  // relay dropped it.
  struct frame_seen_t
  {
    clock::time_point at;
    bool from_client = false;
    std::string name;
    bool dropped = false;
  };
  // Every frame seen so far (from the dispatcher only while notices are
  // dropped).
  std::vector<frame_seen_t> frames_seen ()
  {
    std::lock_guard<std::mutex> hold (counted_mutex);
    return seen;
  }

  // Where clients connect; -1 when the relay could not listen.
  int port = -1;

private:
  // Where a client's stream of frames stands: the first bytes of the frame
  // under way (its header and the start of its body) and how many bytes of
  // it are still to come.
  struct frame_walk_t
  {
    std::string start;
    uint64_t to_come = 0;
    bool header_done = false;
  };

  std::atomic<int> target;
  std::atomic<bool> stopping {false};
  std::atomic<bool> cut_asked {false};
  std::atomic<int> cuts_done {0};
  std::atomic<bool> replies_held {false};
  std::atomic<bool> notices_filtered {false};
  std::atomic<int> dropped_count {0};
  // The frames of one event counted in one direction.
  struct frame_count_t
  {
    std::string name;
    int count = 0;
  };
  std::mutex counted_mutex;
  frame_count_t replies;
  frame_count_t requests;
  // The frames still to drop of one event (drop_replies_of).
  frame_count_t dropping;
  std::vector<frame_seen_t> seen;
  int listener = -1;
  int wake[2] = {-1, -1};
  std::thread server;
  // Client end, dispatcher end; used by the relay's thread only.
  std::vector<std::pair<int, int>> pairs;
  // Per pair, what came from the dispatcher and is not a whole frame yet
  // (while notices are dropped), and where the frames from the client
  // stand.
  std::vector<std::vector<char>> partial;
  std::vector<frame_walk_t> walks;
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
    walks.emplace_back ();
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

  // pass_on from a client, counting the frames of the event named by
  // count_requests_of among what it sends.
  bool pass_on_requests (int from, int to, frame_walk_t &walk)
  {
    const ssize_t got = ::recv (from, buffer.data (), buffer.size (), 0);
    if (got <= 0 || !send_all (to, buffer.data (), static_cast<size_t> (got)))
      return false;
    const char *bytes = buffer.data ();
    for (size_t count = static_cast<size_t> (got); count > 0;)
      {
        const size_t wanted = walk.header_done ? static_cast<size_t> (std::min<uint64_t> (walk.to_come, count))
                                               : std::min<size_t> (20 - walk.start.size (), count);
        walk.start.append (bytes, std::min<size_t> (wanted, walk.start.size () < 220 ? 220 - walk.start.size () : 0));
        bytes += wanted;
        count -= wanted;
        if (!walk.header_done && walk.start.size () == 20)
          {
            walk.to_come = body_length (walk.start.data ());
            walk.header_done = true;
          }
        else if (walk.header_done)
          walk.to_come -= wanted;
        if (walk.header_done && walk.to_come == 0)
          {
            count_if_named (requests, walk.start.substr (20));
            note_seen (true, walk.start.substr (20), false);
            walk = frame_walk_t ();
          }
      }
    return true;
  }

  void start_count (frame_count_t &counted, const std::string &name)
  {
    std::lock_guard<std::mutex> hold (counted_mutex);
    counted = frame_count_t {name, 0};
  }

  int count_of (const frame_count_t &counted)
  {
    std::lock_guard<std::mutex> hold (counted_mutex);
    return counted.count;
  }

  // Counts the frame whose body begins with `head` when it names the event.
  void count_if_named (frame_count_t &counted, const std::string &head)
  {
    std::lock_guard<std::mutex> hold (counted_mutex);
    if (names (head, counted.name))
      counted.count++;
  }

  // Whether the frame whose body begins with `head` is to be dropped
  // (drop_replies_of), counting it.
  bool drop_if_named (const std::string &head)
  {
    std::lock_guard<std::mutex> hold (counted_mutex);
    if (dropping.count <= 0 || !names (head, dropping.name))
      return false;
    dropping.count--;
    return true;
  }

  // Whether the body that begins with `head` carries event `name`: the
  // first event name in it is `name` (not one that merely begins so).
  static bool names (const std::string &head, const std::string &name)
  {
    return !name.empty () && event_name (head) == name;
  }

  // The first event name in a body's first bytes ("" when none).
  static std::string event_name (const std::string &head)
  {
    const size_t at = head.find ("RMT_EVENT_");
    if (at == std::string::npos)
      return std::string ();
    size_t end = at;
    while (end < head.size ()
           && (std::isupper (static_cast<unsigned char> (head[end]))
               || std::isdigit (static_cast<unsigned char> (head[end])) || head[end] == '_'))
      ++end;
    return head.substr (at, end - at);
  }

  void note_seen (bool from_client, const std::string &head, bool dropped)
  {
    std::lock_guard<std::mutex> hold (counted_mutex);
    seen.push_back (frame_seen_t {clock::now (), from_client, event_name (head), dropped});
  }

  // The body length in a frame's header of 20 bytes: little-endian, at
  // offset 12.
  static uint32_t body_length (const char *header)
  {
    uint32_t body = 0;
    for (int i = 3; i >= 0; --i)
      body = (body << 8) | static_cast<unsigned char> (header[12 + i]);
    return body;
  }

  // The size of the whole frame at `at` of `bytes` (header and body), 0
  // while it has not all come. A frame: a header of 20 bytes, then the
  // body, whose XML text names the event near its start.
  static size_t whole_frame_at (const std::vector<char> &bytes, size_t at)
  {
    if (bytes.size () - at < 20)
      return 0;
    const size_t size = 20 + static_cast<size_t> (body_length (bytes.data () + at));
    return bytes.size () - at < size ? 0 : size;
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
  bool pass_on_without_notices (int from, int to, std::vector<char> &kept)
  {
    const ssize_t got = ::recv (from, buffer.data (), buffer.size (), 0);
    if (got <= 0)
      return false;
    kept.insert (kept.end (), buffer.data (), buffer.data () + got);
    size_t at = 0;
    for (size_t size = 0; (size = whole_frame_at (kept, at)) > 0;)
      {
        const std::string head (kept.data () + at + 20, std::min<size_t> (size - 20, 200));
        const bool notice = names (head, "RMT_EVENT_NOTIFICATION");
        const bool dropped = notice || drop_if_named (head);
        note_seen (false, head, dropped);
        if (notice)
          dropped_count++;
        else if (dropped)
          ;
        else if (!send_all (to, kept.data () + at, size))
          return false;
        else
          count_if_named (replies, head);
        at += size;
      }
    kept.erase (kept.begin (), kept.begin () + static_cast<long> (at));
    return true;
  }


  void close_pair (size_t index)
  {
    ::shutdown (pairs[index].first, SHUT_RDWR);
    ::shutdown (pairs[index].second, SHUT_RDWR);
    ::close (pairs[index].first);
    ::close (pairs[index].second);
    pairs.erase (pairs.begin () + static_cast<long> (index));
    partial.erase (partial.begin () + static_cast<long> (index));
    walks.erase (walks.begin () + static_cast<long> (index));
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
            const bool ok = (!from_ready || pass_on_requests (pairs[i].first, pairs[i].second, walks[i]))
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
