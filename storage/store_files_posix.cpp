/*
 * POSIX versions of the store's file checks, built on stat, lstat, open, syncfs, mkdir and
 * sysconf. A key name is checked first as text and then walked one component at a time with lstat,
 * so a link anywhere below the folder is seen. The identity and file-system checks compare st_dev
 * and st_ino from stat.
 */
#include "storage/store_files.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// lstat reports a symbolic link as itself instead of following it.
bool link_status (const std::string &path, struct stat &status)
{
  return ::lstat (path.c_str (), &status) == 0;
}

// The nearest existing path at or above `path`.
bool nearest_existing_status (std::string path, struct stat &status)
{
  // Climbs one component for each failed stat, but only when the entry is missing or a component
  // is not a folder; any other error gives up. Example: for "a/b/c" where only "a" exists, it
  // tries "a/b/c", then "a/b", then "a"; a relative "x" with no slash falls back to ".".
  while (::stat (path.c_str (), &status) != 0)
    {
      if (errno != ENOENT && errno != ENOTDIR)
        return false;
      const std::size_t slash = path.find_last_of ('/');
      // Characters, not the literals "." and "/": g++ 12 warns of a bogus
      // overlap (-Wrestrict, GCC bug 105329) when it inlines the assignment
      // of a one-character literal to a std::string.
      if (slash == std::string::npos)
        path = '.';
      else if (slash == 0)
        path = '/';
      else
        path.resize (slash);
      // The root and the working folder cannot be climbed past, so their stat result is final.
      if (path == "." || path == "/")
        return ::stat (path.c_str (), &status) == 0;
    }
  return true;
}
}

bool is_store_key_name (std::string_view name)
{
  if (name.empty () || name.front () == '/')
    return false;
  if (name.find ('\\') != std::string_view::npos
      || name.find ('\0') != std::string_view::npos)
    return false;
  std::size_t start = 0;
  // Uses <= so that a trailing slash yields one last empty component: both "a/" and "a//b" are
  // refused.
  while (start <= name.size ())
    {
      std::size_t end = name.find ('/', start);
      if (end == std::string_view::npos)
        end = name.size ();
      const std::string_view component = name.substr (start, end - start);
      if (component.empty () || component == "." || component == "..")
        return false;
      start = end + 1;
    }
  return true;
}

bool passes_through_link (const std::string &folder,
                          std::string_view relative)
{
  std::string path = folder;
  std::size_t start = 0;
  // Walks downward, so "a/b" checks folder/a before folder/a/b; the folder itself is never
  // checked.
  while (start < relative.size ())
    {
      std::size_t end = relative.find ('/', start);
      if (end == std::string_view::npos)
        end = relative.size ();
      path += '/';
      path.append (relative.substr (start, end - start));
      struct stat status;
      if (!link_status (path, status))
        return false;
      if (S_ISLNK (status.st_mode))
        return true;
      start = end + 1;
    }
  return false;
}

bool is_plain_file (const std::string &path)
{
  struct stat status;
  return link_status (path, status) && S_ISREG (status.st_mode);
}

bool is_same_file (const std::string &a, const std::string &b)
{
  struct stat first, second;
  return ::stat (a.c_str (), &first) == 0 && ::stat (b.c_str (), &second) == 0
         && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool on_same_file_system (const std::string &a, const std::string &b)
{
  struct stat first, second;
  return nearest_existing_status (a, first)
         && nearest_existing_status (b, second)
         && first.st_dev == second.st_dev;
}

int flush_file_system (const std::string &path)
{
  const int fd = ::open (path.c_str (), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  const int result = ::syncfs (fd);
  ::close (fd);
  return result == 0 ? 0 : -1;
}

int make_private_folder (const std::string &path)
{
  return ::mkdir (path.c_str (), 0700) == 0 ? 0 : errno;
}

std::uint64_t blob_memory_limit ()
{
  const long pages = ::sysconf (_SC_PHYS_PAGES);
  const long page_size = ::sysconf (_SC_PAGESIZE);
  // When sysconf fails or does not know, all bits are set, so no size is refused.
  if (pages <= 0 || page_size <= 0)
    return ~0ull;
  return static_cast<std::uint64_t> (pages)
         * static_cast<std::uint64_t> (page_size);
}
