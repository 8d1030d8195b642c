#include "dispatcher/dispatcher_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/system_info.h"

namespace
{

const char *kind_of (mode_t mode)
{
  if (S_ISFIFO (mode))
    return "a FIFO";
  if (S_ISDIR (mode))
    return "a folder";
  if (S_ISSOCK (mode))
    return "a socket";
  if (S_ISCHR (mode) || S_ISBLK (mode))
    return "a device";
  return "no regular file";
}

// Whether `mode` is a regular file's; `reason` otherwise.
bool regular (mode_t mode, std::string &reason)
{
  if (S_ISREG (mode))
    return true;
  reason = std::string ("not a regular file but ") + kind_of (mode);
  return false;
}

std::FILE *refuse (int file, std::string &reason, int error)
{
  reason = system_error_text (error);
  if (file >= 0)
    ::close (file);
  return nullptr;
}

}

std::FILE *open_dispatcher_log_file (const std::string &path, std::string &reason)
{
  // Looked at first: opening a FIFO for writing would wait for a reader, or
  // fail with a text that names no FIFO.
  struct stat status {};
  if (::stat (path.c_str (), &status) == 0 && !regular (status.st_mode, reason))
    return nullptr;
  // O_NONBLOCK: should the path have become a FIFO meanwhile, the open
  // fails instead of waiting.
  const int file = ::open (path.c_str (), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (file < 0)
    return refuse (file, reason, errno);
  if (::fstat (file, &status) != 0)
    return refuse (file, reason, errno);
  if (!regular (status.st_mode, reason))
    {
      ::close (file);
      return nullptr;
    }
  // A file that takes no writes says so to an empty one.
  if (::write (file, "", 0) < 0)
    return refuse (file, reason, errno);
  std::FILE *stream = ::fdopen (file, "a");
  if (!stream)
    return refuse (file, reason, errno);
  return stream;
}
