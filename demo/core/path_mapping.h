#pragma once

#include <QString>

#include <optional>

// Local and cluster paths of one shared folder: a model chosen through the
// local mount is launched under the cluster's path, and the output paths
// that the cluster reports are read back through the local mount.
//
// A prefix matches a whole folder only: "/mnt/proj" maps "/mnt/proj" and
// "/mnt/proj/a.data", never "/mnt/project2/a.data". One trailing "/" of
// either prefix is ignored; the root "/" matches every absolute path. Only
// the leading prefix is replaced, a repeated segment further on stays.
// Case-sensitive. Pure functions, any thread.

// `path` with its leading `from` folder replaced by `to`; nothing when
// `from` is empty or `path` does not lie in it.
std::optional<QString> map_path_prefix (const QString &path, const QString &from, const QString &to);

// The pair of folders; mapping is on when both are set.
struct path_mapping_t
{
  QString local_path;
  QString remote_path;

  bool is_on () const { return !local_path.isEmpty () && !remote_path.isEmpty (); }
  std::optional<QString> to_remote (const QString &local) const
  {
    return map_path_prefix (local, local_path, remote_path);
  }
  std::optional<QString> to_local (const QString &remote) const
  {
    return map_path_prefix (remote, remote_path, local_path);
  }
};
