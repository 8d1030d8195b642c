/*
 * Replaces files atomically on POSIX: content goes to an O_EXCL temporary beside the target, is
 * written, fsync'd and closed, then renamed over the target, and the folder is fsync'd so the
 * rename reaches disk too.
 */
#include "foundation/platform/atomic_file_write.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "foundation/platform/random_bytes.h"

namespace
{

std::string
temporary_name (const std::string &path)
{
  uint64_t random = 0;
  fill_random_bytes (&random, sizeof random);
  char suffix[24];
  // Sixteen zero-padded hex digits plus ".tmp" take 20 characters; with the NUL they fit in 24.
  std::snprintf (suffix, sizeof suffix, ".tmp%016llx",
                 static_cast<unsigned long long> (random));
  return path + suffix;
}

} // namespace

int
create_temporary_beside (const std::string &path, std::string &name)
{
  // Only a name collision (EEXIST) tries another name, up to eight times; any other error returns
  // -1 at once.
  for (int attempt = 0; attempt < 8; ++attempt)
    {
      name = temporary_name (path);
      int fd = open (name.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     0666);
      if (fd >= 0 || errno != EEXIST)
        return fd;
    }
  return -1;
}

namespace
{

bool
write_all (int fd, std::string_view content)
{
  while (!content.empty ())
    {
      ssize_t written = write (fd, content.data (), content.size ());
      if (written < 0 && errno == EINTR)
        continue;
      // A zero-byte write would loop forever, so it counts as failure, like any error other than
      // EINTR.
      if (written <= 0)
        return false;
      content.remove_prefix (static_cast<size_t> (written));
    }
  return true;
}

} // namespace

int
sync_file (const std::string &path)
{
  int fd = open (path.c_str (), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  const bool synced = fsync (fd) == 0;
  close (fd);
  return synced ? 0 : -1;
}

void
sync_parent_folder (const std::string &path)
{
  size_t slash = path.rfind ('/');
  // For "/a" the folder is "/", not the empty text that substr (0, 0) would give.
  std::string folder = slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : path.substr (0, slash);
  int fd = open (folder.c_str (), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0)
    {
      fsync (fd);
      close (fd);
    }
}

int
replace_with_file (const std::string &file, const std::string &target)
{
  if (sync_file (file) != 0)
    return -2;
  if (rename (file.c_str (), target.c_str ()) != 0)
    return -3;
  sync_parent_folder (target);
  return 0;
}

int
write_file_atomically (const std::string &path, std::string_view content)
{
  std::string name;
  int fd = create_temporary_beside (path, name);
  if (fd < 0)
    return -1;
  bool written = write_all (fd, content) && fsync (fd) == 0;
  // close always runs, and its failure also fails the write; the temporary file is then unlinked.
  written = close (fd) == 0 && written;
  if (!written)
    {
      unlink (name.c_str ());
      return -2;
    }
  if (rename (name.c_str (), path.c_str ()) != 0)
    {
      unlink (name.c_str ());
      return -3;
    }
  sync_parent_folder (path);
  return 0;
}
