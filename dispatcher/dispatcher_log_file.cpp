#include "dispatcher/dispatcher_log_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <fmt/format.h>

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

// The kernel's own file systems, whose files are settings and reports of
// the kernel, not logs: a write may change the system (the host name, say).
const char *kernel_file_system (const struct statfs &system)
{
  static const struct
  {
    unsigned long magic;
    const char *name;
  } kinds[] = {
    {PROC_SUPER_MAGIC, "proc"},       {SYSFS_MAGIC, "sysfs"},        {DEBUGFS_MAGIC, "debugfs"},
    {TRACEFS_MAGIC, "tracefs"},       {SECURITYFS_MAGIC, "securityfs"}, {SELINUX_MAGIC, "selinuxfs"},
    {SMACK_MAGIC, "smackfs"},         {CGROUP_SUPER_MAGIC, "cgroup"}, {CGROUP2_SUPER_MAGIC, "cgroup2"},
    {PSTOREFS_MAGIC, "pstore"},       {EFIVARFS_MAGIC, "efivarfs"},  {BPF_FS_MAGIC, "bpf"},
    {BINFMTFS_MAGIC, "binfmt_misc"},  {DEVPTS_SUPER_MAGIC, "devpts"}, {USBDEVICE_SUPER_MAGIC, "usbdevfs"},
    {NSFS_MAGIC, "nsfs"},
  };
  for (const auto &kind : kinds)
    if (static_cast<unsigned long> (system.f_type) == kind.magic)
      return kind.name;
  return nullptr;
}

// Whether `system` is an ordinary file system; `reason` otherwise.
bool ordinary (const struct statfs &system, std::string &reason)
{
  const char *kernel = kernel_file_system (system);
  if (!kernel)
    return true;
  reason = fmt::format ("not a regular file but a file of the kernel ({} file system)", kernel);
  return false;
}

// Looked at before anything is opened: the file system the path is on (its
// folder's, for a file still to be made). A path that cannot be looked at
// is left to the open, which says why.
bool on_ordinary_file_system (const std::string &path, std::string &reason)
{
  struct statfs system {};
  if (::statfs (path.c_str (), &system) == 0)
    return ordinary (system, reason);
  std::filesystem::path folder = std::filesystem::path (path).parent_path ();
  if (folder.empty ())
    folder = std::filesystem::path (".");
  if (::statfs (folder.c_str (), &system) == 0)
    return ordinary (system, reason);
  return true;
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
  if (!on_ordinary_file_system (path, reason))
    return nullptr;
  // O_NONBLOCK: should the path have become a FIFO meanwhile, the open
  // fails instead of waiting.
  const int file = ::open (path.c_str (), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (file < 0)
    return refuse (file, reason, errno);
  if (::fstat (file, &status) != 0)
    return refuse (file, reason, errno);
  // Looked at again on what was opened: the path may have changed meanwhile.
  struct statfs system {};
  if (::fstatfs (file, &system) != 0)
    return refuse (file, reason, errno);
  if (!regular (status.st_mode, reason) || !ordinary (system, reason))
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
