/*
 * Open-workflow decisions read straight from the settings and their path mapping. They choose the
 * connection road, report the first missing cluster setting and pick where the file dialog opens.
 * They also translate chosen models and reported outputs between local and cluster paths, and
 * compare model paths.
 */
#include "core/open_workflow.h"

#include <QDir>
#include <QFileInfo>

connection_road_t connection_road (const demo_settings_t &settings)
{
  if (settings.run_jobs_on_cluster)
    return connection_road_t::cluster;
  return settings.run_gui_jobs ? connection_road_t::main_window : connection_road_t::local_dispatcher;
}

QString cluster_config_problem (const demo_settings_t &settings)
{
  if (settings.dispatcher_host.isEmpty ())
    return "Connection to remote cluster is not configured: host name is empty";
  if (settings.user_on_cluster.isEmpty ())
    return "Connection to remote cluster is not configured: user name is empty";
  if (!settings.mapping.is_on ())
    return "Connection to remote cluster is not configured: path mapping is not set";
  return {};
}

QString file_dialog_start_folder (const demo_settings_t &settings)
{
  if (settings.maps_paths () && !settings.mapping.to_remote (settings.last_dir))
    return settings.mapping.local_path;
  return settings.last_dir;
}

launch_path_t launch_path_of (const QString &chosen_file, const demo_settings_t &settings)
{
  if (!settings.maps_paths ())
    return {chosen_file, {}};
  // to_remote succeeds only for paths inside local_path. For example, with local /mnt/proj and
  // remote /data, /mnt/proj/a.data launches as /data/a.data, while any other path falls through to
  // the refusal.
  if (const auto remote = settings.mapping.to_remote (chosen_file))
    return {*remote, {}};
  return {{}, QString ("Model path have to start with %1").arg (settings.mapping.local_path)};
}

QString local_output_path (const QString &reported, const demo_settings_t &settings)
{
  if (!settings.maps_paths ())
    return reported;
  return settings.mapping.to_local (reported).value_or (reported);
}

namespace
{
QString model_file_key (const QString &path)
{
  const QFileInfo file (path);
  // canonicalFilePath resolves symbolic links but is empty for a file that does not exist here.
  // Such paths fall back to the cleaned absolute path, e.g. /data/./run/../a.data becomes
  // /data/a.data.
  const QString canonical = file.canonicalFilePath ();
  return canonical.isEmpty () ? QDir::cleanPath (file.absoluteFilePath ()) : canonical;
}
} // namespace

bool same_model_file (const QString &a, const QString &b)
{
  // Empty paths never match anything, not even each other.
  return !a.isEmpty () && !b.isEmpty () && model_file_key (a) == model_file_key (b);
}
