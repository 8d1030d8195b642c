/*
 * Opens the program's settings store, restricts the file-system modes of its folder and file, and
 * reads every known key into a demo_settings_t. open_demo_settings runs secure_settings_file
 * before anything is written, so the store's file exists owner-only from the start.
 * read_demo_settings only reads; an absent key takes the default passed to value or the struct's
 * initialiser.
 */
#include "core/demo_settings.h"

#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QSettings *open_demo_settings (QObject *parent)
{
  auto *settings = new QSettings ("Quillmark", "Orvane", parent);
  (void) secure_settings_file (*settings); // a store that stays world-readable still works
  return settings;
}

bool secure_settings_file (const QSettings &settings)
{
  const QFileInfo file (settings.fileName ());
  const QByteArray folder = QFile::encodeName (file.absolutePath ());
  // mkdir's mode is reduced by the umask and does nothing to a folder that already exists
  // (EEXIST), so the chmod below sets 0700 exactly in both cases.
  if (mkdir (folder.constData (), 0700) != 0 && errno != EEXIST)
    return false;
  if (chmod (folder.constData (), 0700) != 0)
    return false;
  const QByteArray path = QFile::encodeName (file.absoluteFilePath ());
  // O_CREAT with mode 0600 makes the file empty when missing; O_NOFOLLOW makes open fail when the
  // final path component is a symbolic link. Nothing is written through fd.
  const int fd = open (path.constData (), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return false;
  // fchmod on the descriptor also covers a file that already existed, whose mode open does not
  // change.
  const bool owner_only = fchmod (fd, 0600) == 0;
  close (fd);
  return owner_only;
}

demo_settings_t read_demo_settings (const QSettings &settings)
{
  namespace key = settings_key;
  demo_settings_t values;
  values.path_to_console = settings.value (key::path_to_console).toString ();
  values.run_gui_jobs = settings.value (key::run_gui_jobs, false).toBool ();
  values.run_jobs_on_cluster = settings.value (key::run_jobs_on_cluster, false).toBool ();
  values.dispatcher_host = settings.value (key::dispatcher_host).toString ();
  values.dispatcher_port = settings.value (key::dispatcher_port, default_dispatcher_port).toInt ();
  values.mapping.local_path = settings.value (key::local_path).toString ();
  values.mapping.remote_path = settings.value (key::remote_path).toString ();
  values.user_on_cluster = settings.value (key::user_on_cluster).toString ();
  values.encrypted_password = settings.value (key::encrypted_password).toString ();
  values.add_cmdline_params = settings.value (key::add_cmdline_params).toString ();
  values.last_dir = settings.value (key::last_dir).toString ();
  values.last_data_file = settings.value (key::last_data_file).toString ();
  // An absent key, a non-number, 0 or less, or more than 24 x 3600 = 86400 seconds keeps the
  // default of 60; a stored 90 gives 90 and -5 gives 60.
  bool valid = false;
  const double timeout = settings.value (key::job_start_timeout_s).toDouble (&valid);
  if (valid && timeout > 0 && timeout <= 24 * 3600)
    values.job_start_timeout_s = timeout;
  return values;
}
