#pragma once

#include <QString>

#include "core/demo_settings.h"

// The decisions of the main window's open workflow that need no screen: which
// road a connection takes, whether the cluster road is configured, and
// which path a chosen or remembered model is launched under. Pure functions
// of the settings, any thread.

enum class connection_road_t
{
  cluster,          // a dispatcher on another host ("run_jobs_on_cluster")
  main_window,      // a simulator main window on an in-process dispatcher ("run_gui_jobs")
  local_dispatcher, // an in-process dispatcher that starts console jobs
};

// The cluster road wins when both flags are set.
connection_road_t connection_road (const demo_settings_t &settings);

// The first thing missing from the cluster road's settings, as the message
// the user sees (host, then user, then path mapping), or the empty text.
QString cluster_config_problem (const demo_settings_t &settings);

// The file dialog starts in the last folder, or in the local folder of the
// mapping when the last folder lies outside it.
QString file_dialog_start_folder (const demo_settings_t &settings);

// A model the user chose (or chose before: Open Recent) as the path to
// launch: unchanged without path mapping, else under the cluster's folder.
// A model outside the local folder is refused with the message to show.
struct launch_path_t
{
  QString path;    // empty when refused
  QString refusal; // empty when accepted
};
launch_path_t launch_path_of (const QString &chosen_file, const demo_settings_t &settings);

// An output path the cluster reported, as read through the local mount;
// unchanged without mapping or outside the cluster's folder.
QString local_output_path (const QString &reported, const demo_settings_t &settings);

// Whether two model paths name the same file: the same file reached through
// another path or a symbolic link counts as the same. Paths of files that
// do not exist here (a cluster's) are compared as cleaned absolute paths.
bool same_model_file (const QString &a, const QString &b);
