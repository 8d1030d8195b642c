/*
 * Creates folders with mkdir after normalising the path text. creation_text turns backslashes into
 * "/" and drops one final "/", and creatable_start finds where the root ends.
 * parent_folders_to_create lists the prefixes after the root, create_folders makes them one by one
 * while ignoring their failures, and it reports only the result for the folder itself.
 */
#include "foundation/folder_creation.h"

#include <algorithm>
#include <cerrno>
#include <fmt/format.h>
#include <sys/stat.h>

#include "foundation/long_path.h"
#include "foundation/message_catalogue.h"
#include "foundation/path_text.h"

namespace
{
std::string creation_text (const char *path)
{
  std::string text = path;
  std::replace (text.begin (), text.end (), '\\', '/');
  // The size test keeps "/" alone intact.
  if (text.size () > 1 && text.back () == '/')
    text.pop_back ();
  return text;
}

// Where the components that may be created begin.
size_t creatable_start (const std::string &text)
{
  // For "//server/share/" paths, skips the leading slashes and then two components. For
  // "//srv/share/a" the search starts at index 12, at "a"; a path with fewer components starts
  // past its end, so no prefix is made.
  if (text.rfind ("//", 0) == 0)
    {
      size_t at = text.find_first_not_of ('/');
      for (int skipped = 0; skipped < 2 && at != std::string::npos; ++skipped)
        {
          at = text.find ('/', at);
          if (at != std::string::npos)
            ++at;
        }
      return at == std::string::npos ? text.size () : at;
    }
  // A drive root: "C:/x" starts past "C:/", at index 3.
  if (text.size () > 2 && text[1] == ':')
    return 3;
  if (!text.empty () && text[0] == '/')
    return 1;
  return 0;
}
}

int make_folder (const char *path)
{
  if (!path)
    return -1;
  // EEXIST covers a concurrent creator, and also a file of that name, which is still reported as
  // 0.
  if (::mkdir (os_path (path).c_str (), 0777) == 0 || errno == EEXIST)
    return 0;
  return -1;
}

std::vector<std::string> parent_folders_to_create (const char *path)
{
  std::vector<std::string> parents;
  if (!path || !*path)
    return parents;
  const std::string text = creation_text (path);
  for (size_t cut = text.find ('/', creatable_start (text));
       cut != std::string::npos; cut = text.find ('/', cut + 1))
    if (cut > 0 && text[cut - 1] != '.')
      parents.push_back (text.substr (0, cut));
  return parents;
}

int create_folders (const char *path, bool with_parents)
{
  if (!path || !*path)
    return 0;
  if (with_parents)
    for (const std::string &parent : parent_folders_to_create (path))
      make_folder (parent.c_str ());
  return make_folder (creation_text (path).c_str ());
}

orvn_error_t create_folder_of_file (const std::string &path)
{
  std::string folder, name;
  if (split_path (path.c_str (), folder, name) != 0)
    return orvn_error_t (fmt::format (
      fmt::runtime (translate_message ("Failed to determine folder from path '{}'")),
      path));
  if (create_folders (folder.c_str (), true) != 0)
    return orvn_error_t (fmt::format (
      fmt::runtime (translate_message ("Failed to create folder '{}'")), folder));
  return orvn_error_t ();
}
