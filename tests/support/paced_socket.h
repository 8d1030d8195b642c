#pragma once

// Moving bytes on a raw connected socket at a set pace, as a slow peer
// does: for tests and benchmarks that play a job's dispatcher or clients.

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace paced_socket
{

// Writes all `count` bytes, at once or at `per_second` (0: at once), in
// pieces of a tenth of that, each at its time (one that comes late is made
// up for at once); false when the connection broke first.
inline bool send_all (int socket, const unsigned char *bytes, size_t count, size_t per_second = 0)
{
  const size_t piece = per_second > 0 ? std::max<size_t> (per_second / 10, 1) : count;
  std::chrono::steady_clock::time_point next = std::chrono::steady_clock::now ();
  for (size_t done = 0; done < count;)
    {
      const size_t end = std::min (count, done + piece);
      for (; done < end;)
        {
          const ssize_t sent = ::send (socket, bytes + done, end - done, MSG_NOSIGNAL);
          if (sent <= 0)
            return false;
          done += size_t (sent);
        }
      if (per_second > 0)
        {
          next += std::chrono::milliseconds (100);
          std::this_thread::sleep_until (next);
        }
    }
  return true;
}

// Reads and drops exactly `count` bytes, at once or at most `per_second`
// (0: at once), in pieces of a tenth of that, each at its time; false when
// the connection ended first.
inline bool drop_exactly (int socket, size_t count, size_t per_second = 0)
{
  std::vector<unsigned char> buffer (per_second > 0 ? std::max<size_t> (per_second / 10, 1) : size_t (1) << 20);
  std::chrono::steady_clock::time_point next = std::chrono::steady_clock::now ();
  for (size_t done = 0; done < count;)
    {
      const ssize_t got = ::recv (socket, buffer.data (), std::min (buffer.size (), count - done), 0);
      if (got <= 0)
        return false;
      done += size_t (got);
      if (per_second > 0)
        {
          next += std::chrono::milliseconds (100);
          std::this_thread::sleep_until (next);
        }
    }
  return true;
}

}
