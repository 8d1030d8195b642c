/*
 * getrandom may return fewer bytes than asked, so the loop advances the pointer and retries on
 * EINTR or EAGAIN; any other error leaves the remaining bytes to std::random_device.
 */
#include "foundation/platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <random>

void fill_random_bytes (void *buffer, size_t size)
{
  unsigned char *bytes = static_cast<unsigned char *> (buffer);
  while (size > 0)
    {
      ssize_t got = getrandom (bytes, size, 0);
      if (got < 0)
        {
          if (errno == EINTR || errno == EAGAIN)
            continue;
          break;
        }
      bytes += got;
      size -= static_cast<size_t> (got);
    }
  // Kernels without getrandom: the C++ runtime's device reads /dev/urandom.
  if (size > 0)
    {
      std::random_device device;
      for (; size > 0; --size)
        *bytes++ = static_cast<unsigned char> (device ());
    }
}
