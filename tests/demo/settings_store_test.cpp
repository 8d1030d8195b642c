// The settings store: defaults of absent keys, the keys as written, and a
// store that only its owner can read (it holds a crypted password).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

#include "core/demo_settings.h"

namespace
{
// Returns the permission bits, including setuid, setgid and sticky, or 0 when stat fails, so a
// missing path never equals 0600 or 0700.
mode_t mode_of (const QString &path)
{
  struct stat st
  {
  };
  if (stat (QFile::encodeName (path).constData (), &st) != 0)
    return 0;
  return st.st_mode & 07777;
}

// Each test runs in its own process with a fresh private config folder; the
// store's own folder does not exist before the first open.
struct settings_store : testing::Test
{
  void SetUp () override
  {
    // A QSettings with these names yields the file path the tests check. It must lie under
    // XDG_CONFIG_HOME and not exist yet, so no test reads a real user's store or a file left by an
    // earlier run.
    const QString file = QSettings ("Quillmark", "Orvane").fileName ();
    ASSERT_TRUE (file.startsWith (qEnvironmentVariable ("XDG_CONFIG_HOME"))) << file.toStdString ();
    ASSERT_FALSE (QFileInfo::exists (file));
  }
};

TEST_F (settings_store, fresh_store_gives_the_defaults)
{
  QObject parent;
  // A fresh store has no keys, so every field must come back as its default.
  const demo_settings_t s = read_demo_settings (*open_demo_settings (&parent));
  EXPECT_EQ (s.path_to_console, "");
  EXPECT_FALSE (s.run_gui_jobs);
  EXPECT_FALSE (s.run_jobs_on_cluster);
  EXPECT_EQ (s.dispatcher_port, 5555);
  EXPECT_EQ (s.add_cmdline_params, "");
  EXPECT_EQ (s.encrypted_password, "");
  EXPECT_EQ (s.last_data_file, "");
  EXPECT_EQ (s.job_start_timeout_s, 60);
  EXPECT_FALSE (s.maps_paths ());
}

TEST_F (settings_store, job_start_timeout_takes_positive_seconds_only)
{
  QObject parent;
  QSettings *settings = open_demo_settings (&parent);
  // Stored values paired with the seconds expected back. Positive numbers, whether stored as text
  // or as numbers, are taken as given. Zero, negatives, non-numbers and 1e9 fall back to the
  // default of 60.
  const std::pair<QVariant, double> cases[] = {{"2.5", 2.5}, {120, 120}, {"0", 60}, {-5, 60}, {"soon", 60}, {1e9, 60}};
  for (const auto &[stored, expected] : cases)
    {
      // The same key is overwritten each round, so each case is read on its own.
      settings->setValue (settings_key::job_start_timeout_s, stored);
      EXPECT_EQ (read_demo_settings (*settings).job_start_timeout_s, expected) << stored.toString ().toStdString ();
    }
}

TEST_F (settings_store, folder_and_file_are_owner_only_before_and_after_writing)
{
  QObject parent;
  QSettings *settings = open_demo_settings (&parent);
  const QString file = settings->fileName ();
  const QString folder = QFileInfo (file).absolutePath ();
  // Checked right after opening, before anything is written, so the store is narrowed on open and
  // not only when written.
  EXPECT_EQ (mode_of (folder), 0700u);
  EXPECT_EQ (mode_of (file), 0600u);

  settings->setValue (settings_key::encrypted_password, "crypted");
  settings->setValue (settings_key::last_data_file, "/m/a.data");
  // sync forces the write to disk, so the modes read after it are those a real write leaves.
  settings->sync ();
  ASSERT_EQ (settings->status (), QSettings::NoError);
  EXPECT_EQ (mode_of (file), 0600u);
  EXPECT_EQ (mode_of (folder), 0700u);

  // A separate QSettings with the same names reads the file back, showing the value reached disk.
  QSettings reread ("Quillmark", "Orvane");
  EXPECT_EQ (read_demo_settings (reread).encrypted_password, "crypted");
}

TEST_F (settings_store, an_existing_open_store_is_narrowed)
{
  const QString file = QSettings ("Quillmark", "Orvane").fileName ();
  const QString folder = QFileInfo (file).absolutePath ();
  ASSERT_TRUE (QDir ().mkpath (folder));
  {
    QFile open_file (file);
    ASSERT_TRUE (open_file.open (QIODevice::WriteOnly));
    // Writes a store and leaves it readable by others (0644, folder 0755). Opening must narrow
    // both while keeping the stored values.
    open_file.write ("[General]\nrun_jobs_on_cluster=true\ndispatcher_port=7000\n");
  }
  // The loosened modes must really be set, or the narrowing check below would prove nothing.
  ASSERT_EQ (chmod (QFile::encodeName (file).constData (), 0644), 0);
  ASSERT_EQ (chmod (QFile::encodeName (folder).constData (), 0755), 0);

  QObject parent;
  const demo_settings_t s = read_demo_settings (*open_demo_settings (&parent));
  EXPECT_EQ (mode_of (file), 0600u);
  EXPECT_EQ (mode_of (folder), 0700u);
  EXPECT_TRUE (s.run_jobs_on_cluster);
  EXPECT_EQ (s.dispatcher_port, 7000);
}
} // namespace
