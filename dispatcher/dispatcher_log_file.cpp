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

// Magic numbers of kernel file systems that no public header names.
constexpr unsigned long mqueue_magic = 0x19800202;
constexpr unsigned long configfs_magic = 0x62656570;
constexpr unsigned long fusectl_magic = 0x65735543;
constexpr unsigned long nfsd_magic = 0x6e667364;
constexpr unsigned long rpc_pipefs_magic = 0x67596969;
constexpr unsigned long gadgetfs_magic = 0xaee71ee7;
constexpr unsigned long functionfs_magic = 0xa647361;

// The kernel's own file systems, whose files are settings, reports, message
// queues, memory or devices of the kernel, not logs: a write may change the
// system (the host name, say), and merely creating a file may make
// something else than a file (a message queue). Of the kernel's file
// systems without a device, those that keep ordinary files stay allowed:
// tmpfs (devtmpfs shows as tmpfs), ramfs, overlay, fuse and the network
// file systems.
const char *kernel_file_system (const struct statfs &system)
{
  static const struct
  {
    unsigned long magic;
    const char *name;
  } kinds[] = {
    {PROC_SUPER_MAGIC, "proc"},
    {SYSFS_MAGIC, "sysfs"},
    {DEBUGFS_MAGIC, "debugfs"},
    {TRACEFS_MAGIC, "tracefs"},
    {SECURITYFS_MAGIC, "securityfs"},
    {SELINUX_MAGIC, "selinuxfs"},
    {SMACK_MAGIC, "smackfs"},
    {AAFS_MAGIC, "apparmorfs"},
    {CGROUP_SUPER_MAGIC, "cgroup"},
    {CGROUP2_SUPER_MAGIC, "cgroup2"},
    {RDTGROUP_SUPER_MAGIC, "resctrl"},
    {PSTOREFS_MAGIC, "pstore"},
    {EFIVARFS_MAGIC, "efivarfs"},
    {BPF_FS_MAGIC, "bpf"},
    {BINFMTFS_MAGIC, "binfmt_misc"},
    {DEVPTS_SUPER_MAGIC, "devpts"},
    {USBDEVICE_SUPER_MAGIC, "usbdevfs"},
    {NSFS_MAGIC, "nsfs"},
    {mqueue_magic, "mqueue"},
    {HUGETLBFS_MAGIC, "hugetlbfs"},
    {configfs_magic, "configfs"},
    {fusectl_magic, "fusectl"},
    {nfsd_magic, "nfsd"},
    {rpc_pipefs_magic, "rpc_pipefs"},
    {BINDERFS_SUPER_MAGIC, "binder"},
    {gadgetfs_magic, "gadgetfs"},
    {functionfs_magic, "functionfs"},
    {XENFS_SUPER_MAGIC, "xenfs"},
    {OPENPROM_SUPER_MAGIC, "openpromfs"},
    {SOCKFS_MAGIC, "sockfs"},
    {PIPEFS_MAGIC, "pipefs"},
    {ANON_INODE_FS_MAGIC, "anon_inodefs"},
    {BDEVFS_MAGIC, "bdev"},
    {DMA_BUF_MAGIC, "dmabuf"},
    {SECRETMEM_MAGIC, "secretmem"},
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

// The folder in which opening `path` to write would make a new file: the
// path's own folder, or, for a link whose target does not exist, the folder
// of that target (through links to links, as far as the system follows
// them).
std::filesystem::path creation_folder (std::filesystem::path path)
{
  constexpr int most_links = 40;
  for (int links = 0; links < most_links; ++links)
    {
      std::error_code error;
      if (!std::filesystem::is_symlink (path, error))
        break;
      const std::filesystem::path target = std::filesystem::read_symlink (path, error);
      if (error)
        break;
      path = target.is_absolute () ? target : path.parent_path () / target;
    }
  const std::filesystem::path folder = path.parent_path ();
  return folder.empty () ? std::filesystem::path (".") : folder;
}

// Looked at before anything is opened: the file system the path is on (for
// a file still to be made, that of the folder it would be made in). A path
// that cannot be looked at is left to the open, which says why.
bool on_ordinary_file_system (const std::string &path, std::string &reason)
{
  struct statfs system {};
  if (::statfs (path.c_str (), &system) == 0)
    return ordinary (system, reason);
  if (::statfs (creation_folder (path).c_str (), &system) == 0)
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
