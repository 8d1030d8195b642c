#pragma once

#include <unistd.h>

// Sole owner of a file descriptor (-1 for none), closed when the owner goes.
// Not copyable; one thread uses an owner at a time.
struct unique_descriptor
{
  int fd = -1;

  unique_descriptor () = default;
  explicit unique_descriptor (int fd_) : fd (fd_) {}
  unique_descriptor (const unique_descriptor &) = delete;
  unique_descriptor &operator= (const unique_descriptor &) = delete;
  ~unique_descriptor () { close_descriptor (fd); }

  // Closes fd when it is open and sets it to -1.
  static void close_descriptor (int &fd)
  {
    if (fd >= 0)
      ::close (fd);
    fd = -1;
  }
};
