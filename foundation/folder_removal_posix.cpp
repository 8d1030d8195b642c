/*
 * Removes folder trees by descriptor. The top folder is opened with O_NOFOLLOW, and tree_remover
 * walks it with fstatat, openat and unlinkat relative to the open parent, so no name below the top
 * is resolved through a link. remove_contents reads all names first and then removes each entry,
 * recursing through remove_subfolder for folders; each folder descriptor is closed once its
 * contents are done. Failures become orvn_error_t texts that start with a prefix naming the given
 * path.
 */
#include "foundation/folder_removal.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/file_system.h"
#include "foundation/long_path.h"
#include "foundation/message_catalogue.h"
#include "foundation/system_info.h"

namespace
{
constexpr int folder_open_flags
  = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string message (const char *text)
{
  return translate_message (text);
}

// The prefix (already formatted: paths may hold braces), the message (a
// format of the path) and the system's text of the errno that the failed
// call left.
orvn_error_t removal_failure (const std::string &prefix, const char *text,
                              const std::string &path, int error)
{
  // fmt inserts the path into the translated message, while the prefix is joined unformatted,
  // because braces inside it would be read as fields.
  return orvn_error_t (prefix + fmt::format (fmt::runtime (message (text)), path)
                       + system_error_text (error));
}

orvn_error_t listing_failure (const std::string &prefix,
                              const std::string &folder, int error)
{
  return orvn_error_t (
    prefix + message ("failed to get list of files: ") + system_error_text (error)
    + fmt::format (fmt::runtime (message (". (path is {})")), folder + "/*"));
}

// The names in an open folder except "." and ".."; takes the descriptor.
// Gives 0, or the errno of the failed step.
int read_entry_names (int folder_fd, std::vector<std::string> &names)
{
  // On success fdopendir takes over the descriptor and closedir later closes it, so only the
  // failure branch closes it here.
  DIR *listing = ::fdopendir (folder_fd);
  if (!listing)
    {
      const int error = errno;
      ::close (folder_fd);
      return error;
    }
  int error = 0;
  for (;;)
    {
      // errno is reset because readdir returns null both at the end and on an error; only an errno
      // changed by readdir marks an error.
      errno = 0;
      const dirent *entry = ::readdir (listing);
      if (!entry)
        {
          error = errno;
          break;
        }
      const std::string name = entry->d_name;
      if (name != "." && name != "..")
        names.push_back (name);
    }
  ::closedir (listing);
  return error;
}

class tree_remover
{
public:
  explicit tree_remover (std::string prefix_) : prefix (std::move (prefix_)) {}

  // Empties the folder open as folder_fd (named `folder` in messages); takes
  // the descriptor.
  orvn_error_t remove_contents (int folder_fd, const std::string &folder)
  {
    // A duplicate is listed because read_entry_names closes the descriptor it is given, while
    // folder_fd must stay open for the fstatat and unlinkat calls that follow.
    const int listing_fd = ::fcntl (folder_fd, F_DUPFD_CLOEXEC, 0);
    std::vector<std::string> names;
    const int error = listing_fd < 0 ? errno : read_entry_names (listing_fd, names);
    if (error != 0)
      {
        ::close (folder_fd);
        return listing_failure (prefix, folder, error);
      }
    orvn_error_t status;
    // Every entry is tried even after a failure; only the first failure is kept.
    for (const std::string &name : names)
      {
        orvn_error_t entry = remove_entry (folder_fd, folder, name);
        if (status.ok () && !entry.ok ())
          status = std::move (entry);
      }
    ::close (folder_fd);
    return status;
  }

private:
  std::string prefix;

  orvn_error_t remove_entry (int folder_fd, const std::string &folder,
                             const std::string &name)
  {
    const std::string full = folder + "/" + name;
    struct stat info;
    // With AT_SYMLINK_NOFOLLOW a link to a folder is not counted as a folder, so it is unlinked
    // rather than entered. A failed fstatat also falls through to unlinkat, which then reports the
    // error.
    if (::fstatat (folder_fd, name.c_str (), &info, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR (info.st_mode))
      return remove_subfolder (folder_fd, full, name);
    if (::unlinkat (folder_fd, name.c_str (), 0) != 0)
      return removal_failure (prefix, "failed to remove '{}': ", full, errno);
    return orvn_error_t ();
  }

  orvn_error_t remove_subfolder (int parent_fd, const std::string &full,
                                 const std::string &name)
  {
    // O_NOFOLLOW: an entry swapped for a link since fstatat is not entered.
    const int fd = ::openat (parent_fd, name.c_str (), folder_open_flags);
    if (fd < 0)
      {
        const int error = errno;
        return listing_failure (prefix, full, error);
      }
    orvn_error_t status = remove_contents (fd, full);
    // A folder whose contents were not all removed is not removed itself, so its own failure does
    // not replace the first one.
    if (!status.ok ())
      return status;
    if (::unlinkat (parent_fd, name.c_str (), AT_REMOVEDIR) != 0)
      return removal_failure (prefix, "failed to remove folder '{}': ", full,
                              errno);
    return orvn_error_t ();
  }
};

orvn_error_t remove_top_link (const std::string &prefix,
                              const std::string &path, bool keep_folder)
{
  if (keep_folder)
    return orvn_error_t (prefix + message ("it is a symbolic link"));
  if (::unlink (path.c_str ()) != 0)
    return removal_failure (prefix, "failed to remove '{}': ", path, errno);
  return orvn_error_t ();
}
}

orvn_error_t remove_empty_folder (const std::string &path)
{
  if (::rmdir (os_path (path.c_str ()).c_str ()) != 0)
    {
      const int error = errno;
      return orvn_error_t (system_error_text (error));
    }
  return orvn_error_t ();
}

orvn_error_t remove_folder_tree (const std::string &path, bool keep_folder)
{
  const std::string prefix = fmt::format (
    fmt::runtime (message ("Cannot remove directory \"{}\": ")), path);
  // path_is_directory follows links, so a link to a folder passes this check and is handled as a
  // link just below.
  if (!path_is_directory (path.c_str ()))
    return orvn_error_t (prefix + message ("it does not exist"));

  std::string folder = os_path (path.c_str ());
  // Final slashes are dropped because lstat on "link/" would follow the link.
  while (folder.size () > 1 && folder.back () == '/')
    folder.pop_back ();
  struct stat info;
  if (::lstat (folder.c_str (), &info) == 0 && S_ISLNK (info.st_mode))
    return remove_top_link (prefix, folder, keep_folder);

  tree_remover remover (prefix);
  const int fd = ::open (folder.c_str (), folder_open_flags);
  if (fd < 0)
    {
      const int error = errno;
      return listing_failure (prefix, folder, error);
    }
  orvn_error_t status = remover.remove_contents (fd, folder);
  // The top folder is removed by name only when all of its contents went and keep_folder is clear.
  if (status.ok () && !keep_folder && ::rmdir (folder.c_str ()) != 0)
    return removal_failure (prefix, "failed to remove folder '{}': ", folder,
                            errno);
  return status;
}
