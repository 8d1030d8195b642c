/*
 * Replaces a leading folder of a path, matching whole segments only. The source folder loses one
 * trailing slash, the part of the path after it is kept, and that part is joined to the target
 * folder, which is normalised the same way.
 */
#include "core/path_mapping.h"

namespace
{
// The folder without its trailing "/"; the root stays "/".
QString without_trailing_slash (const QString &folder)
{
  if (folder.size () > 1 && folder.endsWith ('/'))
    return folder.left (folder.size () - 1);
  return folder;
}
} // namespace

std::optional<QString> map_path_prefix (const QString &path, const QString &from, const QString &to)
{
  if (from.isEmpty ())
    return std::nullopt;
  const QString folder = without_trailing_slash (from);
  QString rest; // what follows the folder, starting with "/" or empty
  if (folder == "/")
    {
      if (!path.startsWith ('/'))
        return std::nullopt;
      // With the root as source, the whole path is the rest, e.g. from / to /mnt maps /a/b to
      // /mnt/a/b.
      rest = path == "/" ? QString () : path;
    }
  else if (path == folder)
    rest = QString ();
  else if (path.startsWith (folder + '/'))
    rest = path.mid (folder.size ());
  else
    return std::nullopt;

  QString target = without_trailing_slash (to);
  // A root target is cleared so the rest's own leading slash is not doubled; an empty result, as
  // when mapping / to /, becomes /.
  if (target == "/")
    target.clear ();
  const QString mapped = target + rest;
  return mapped.isEmpty () ? QString ("/") : mapped;
}
