#pragma once

#include <QString>

#include <memory>

#include "core/path_mapping.h"

class QObject;
class QSettings;

// The program's settings: one QSettings store (organisation "Quillmark",
// application "Orvane", the native format; on Linux an .ini file under
// $XDG_CONFIG_HOME), written by the options dialog and by the main window's
// file dialog, read at each open. Keys at the top level:
namespace settings_key
{
inline constexpr const char *path_to_console = "path_to_console";
inline constexpr const char *run_gui_jobs = "run_gui_jobs";
inline constexpr const char *run_jobs_on_cluster = "run_jobs_on_cluster";
inline constexpr const char *dispatcher_host = "dispatcher_host";
inline constexpr const char *dispatcher_port = "dispatcher_port";
inline constexpr const char *local_path = "local_path";
inline constexpr const char *remote_path = "remote_path";
inline constexpr const char *user_on_cluster = "user_on_cluster";
// The crypted-password text of the cluster user: as good as the password,
// so the store is readable by its owner only (open_demo_settings).
inline constexpr const char *encrypted_password = "encrypted_password";
inline constexpr const char *add_cmdline_params = "add_cmdline_params";
inline constexpr const char *last_dir = "last_dir";
inline constexpr const char *last_data_file = "last_data_file";
// Seconds a launched job may take to start before the program gives it up
// (default 60; set in the store only, not in the options dialog).
inline constexpr const char *job_start_timeout_s = "job_start_timeout_s";
} // namespace settings_key

inline constexpr int default_dispatcher_port = 5555;
inline constexpr int max_dispatcher_port = 65000;
inline constexpr double default_job_start_timeout_s = 60;
// What the options dialog shows while "add_cmdline_params" is absent; a job
// launched before the dialog was ever confirmed gets no parameters.
inline constexpr const char *dialog_default_cmdline_params = "--no-dump-res";

// Opens the program's store, parented to `parent`. Before anything is
// written, the store's folder is made owner-only (0700) and its file is
// created owner-only (0600); Qt keeps a file's mode when it rewrites it.
// GUI thread.
QSettings *open_demo_settings (QObject *parent);

// Makes the folder of the store's file 0700 and the file 0600 (created
// empty when missing). False when either cannot be done.
bool secure_settings_file (const QSettings &settings);

// The settings one open reads, with their defaults for absent keys.
struct demo_settings_t
{
  QString path_to_console;
  bool run_gui_jobs = false;
  bool run_jobs_on_cluster = false;
  QString dispatcher_host;
  int dispatcher_port = default_dispatcher_port;
  path_mapping_t mapping;
  QString user_on_cluster;
  QString encrypted_password;
  QString add_cmdline_params;
  QString last_dir;
  QString last_data_file;
  // Above 0; a stored value that is not is taken as the default.
  double job_start_timeout_s = default_job_start_timeout_s;

  // Paths are mapped between the local mount and the cluster only on the
  // cluster road with both folders set.
  bool maps_paths () const { return run_jobs_on_cluster && mapping.is_on (); }
};

demo_settings_t read_demo_settings (const QSettings &settings);
