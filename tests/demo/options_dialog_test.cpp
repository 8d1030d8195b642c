// The Options dialog over a private settings store.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "core/demo_settings.h"
#include "gui/options_dialog.h"
#include "modal_watcher.h"
#include "named_child.h"
#include "screenshot.h"

namespace
{
namespace key = settings_key;

struct options_fixture : testing::Test
{
  QObject owner;
  // owner is declared first because its address is passed to open_demo_settings in this
  // initializer, and members are built in declaration order, so each test gets its own store.
  QSettings *settings = open_demo_settings (&owner);
  // The watcher's timer fires only while an event loop runs, such as the one inside a dialog's
  // exec, so it answers the boxes that a click opens and then waits on.
  modal_watcher watcher;

  // Clicks the standard button in the dialog's button box, so whatever the dialog has connected to
  // that box runs as it would for a user.
  static void press (QWidget &dialog, QDialogButtonBox::StandardButton which)
  {
    child<QDialogButtonBox> (dialog, "buttonBox")->button (which)->click ();
  }

  // The password row lies in the cluster group, enabled while it is checked.
  static void reset_password (QWidget &dialog)
  {
    // The group is checked first because click() does nothing on a disabled button, and the reset
    // button is disabled while the group is unchecked.
    child<QGroupBox> (dialog, "remoteDispatcherGroupBox")->setChecked (true);
    // The click returns only after the watcher has closed the password input box; with no
    // on_dialog set the watcher rejects it, so answer_password must be called before this.
    child<QPushButton> (dialog, "resetPasswordButton")->click ();
  }

  // Types the password into the reset's input box (or cancels it).
  void answer_password (const QString &password, bool confirm = true)
  {
    // The lambda runs later from the watcher's timer, after this call has returned, so it captures
    // by value; it replaces any earlier handler and gets every later non-message-box dialog.
    watcher.on_dialog = [password, confirm] (QDialog *dialog) {
      auto *input = qobject_cast<QInputDialog *> (dialog);
      ASSERT_NE (input, nullptr);
      EXPECT_EQ (input->windowTitle (), "Please Enter New Password");
      EXPECT_EQ (input->labelText (), "Password");
      EXPECT_EQ (input->textEchoMode (), QLineEdit::Password);
      EXPECT_EQ (input->textValue (), "");
      // The text is typed even when cancelling, so a rejected reset also checks that typed text is
      // thrown away.
      input->setTextValue (password);
      if (confirm)
        input->accept ();
      else
        input->reject ();
    };
  }
};

TEST_F (options_fixture, fresh_store_shows_the_defaults)
{
  options_dialog dialog (settings);
  EXPECT_EQ (dialog.windowTitle (), "Options");
  EXPECT_EQ (child<QLineEdit> (dialog, "pathToExeLineEdit")->text (), "");
  EXPECT_EQ (child<QLineEdit> (dialog, "addCmdLineParamsEdit")->text (), "--no-dump-res");
  EXPECT_FALSE (child<QCheckBox> (dialog, "guiJobsCheckBox")->isChecked ());
  EXPECT_FALSE (child<QGroupBox> (dialog, "remoteDispatcherGroupBox")->isChecked ());
  EXPECT_FALSE (child<QLineEdit> (dialog, "hostLineEdit")->isEnabled ());
  EXPECT_EQ (child<QSpinBox> (dialog, "portSpinBox")->value (), 5555);
  EXPECT_EQ (child<QLabel> (dialog, "passwordLabel")->text (), "Password is not Set");
  // The saved file is loaded back to check that the picture shows something, not an empty surface.
  const QString shot = save_screenshot (dialog, "options_dialog");
  ASSERT_FALSE (shot.isEmpty ());
  EXPECT_FALSE (is_blank (QImage (shot)));
}

// Every key is stored before the dialog is built, so the constructor's load is checked first; Ok
// then writes the edited fields back.
TEST_F (options_fixture, loads_and_saves_every_key)
{
  settings->setValue (key::path_to_console, "/opt/orvane/Orvane-con");
  settings->setValue (key::run_jobs_on_cluster, true);
  settings->setValue (key::dispatcher_host, "head.example");
  settings->setValue (key::dispatcher_port, 7001);
  settings->setValue (key::local_path, "/mnt/p");
  settings->setValue (key::remote_path, "/cl/p");
  settings->setValue (key::user_on_cluster, "ann");
  settings->setValue (key::add_cmdline_params, "--x");
  {
    options_dialog dialog (settings);
    EXPECT_TRUE (child<QGroupBox> (dialog, "remoteDispatcherGroupBox")->isChecked ());
    EXPECT_EQ (child<QLineEdit> (dialog, "hostLineEdit")->text (), "head.example");
    EXPECT_EQ (child<QSpinBox> (dialog, "portSpinBox")->value (), 7001);
    EXPECT_EQ (child<QLineEdit> (dialog, "userLineEdit")->text (), "ann");
    EXPECT_EQ (child<QLineEdit> (dialog, "localPathLineEdit")->text (), "/mnt/p");
    EXPECT_EQ (child<QLineEdit> (dialog, "remotePathLineEdit")->text (), "/cl/p");
    EXPECT_EQ (child<QLineEdit> (dialog, "addCmdLineParamsEdit")->text (), "--x");
    child<QLineEdit> (dialog, "hostLineEdit")->setText ("");
    child<QLineEdit> (dialog, "addCmdLineParamsEdit")->setText ("  --a  --b=1   ");
    // Shown first, so that isVisible turning false shows that Ok closed the dialog.
    dialog.show ();
    press (dialog, QDialogButtonBox::Ok);
    EXPECT_FALSE (dialog.isVisible ());
  }
  const demo_settings_t s = read_demo_settings (*settings);
  EXPECT_EQ (s.path_to_console, "/opt/orvane/Orvane-con");
  EXPECT_TRUE (s.run_jobs_on_cluster);
  EXPECT_FALSE (s.run_gui_jobs);
  EXPECT_TRUE (settings->contains (key::dispatcher_host)); // empty texts are stored, not removed
  EXPECT_EQ (s.dispatcher_host, "");
  EXPECT_EQ (s.dispatcher_port, 7001);
  EXPECT_EQ (s.add_cmdline_params, "--a  --b=1"); // ends trimmed, inner spaces kept
  EXPECT_FALSE (settings->contains (key::encrypted_password));
}

// Checking either box unchecks the other: gui on then cluster on leaves gui off, and gui on again
// leaves cluster off; unchecking never checks the other.
TEST_F (options_fixture, gui_jobs_and_cluster_exclude_each_other)
{
  options_dialog dialog (settings);
  auto *gui = child<QCheckBox> (dialog, "guiJobsCheckBox");
  auto *cluster = child<QGroupBox> (dialog, "remoteDispatcherGroupBox");
  gui->setChecked (true);
  cluster->setChecked (true);
  EXPECT_FALSE (gui->isChecked ());
  gui->setChecked (true);
  EXPECT_FALSE (cluster->isChecked ());
  gui->setChecked (false); // unchecking one leaves the other
  EXPECT_FALSE (cluster->isChecked ());
  cluster->setChecked (true);
  cluster->setChecked (false);
  EXPECT_FALSE (gui->isChecked ());
}

// The exclusion follows the user's toggles only: a store holding both flags true loads with both
// boxes checked.
TEST_F (options_fixture, both_flags_stored_load_without_running_the_exclusion)
{
  settings->setValue (key::run_gui_jobs, true);
  settings->setValue (key::run_jobs_on_cluster, true);
  options_dialog dialog (settings);
  EXPECT_TRUE (child<QCheckBox> (dialog, "guiJobsCheckBox")->isChecked ());
  EXPECT_TRUE (child<QGroupBox> (dialog, "remoteDispatcherGroupBox")->isChecked ());
}

// A password cipher key set too short in the environment: the reset says
// which setting and what it needs, and sets nothing. The setting is read
// once per process: the case runs in a child of its own.
TEST_F (options_fixture, a_cipher_key_set_too_short_sets_no_password_and_says_why)
{
  // The threadsafe style re-runs the test program to run just this test in the child, so the
  // once-per-process key read happens fresh there.
  GTEST_FLAG_SET (death_test_style, "threadsafe");
  const auto reset_with_a_short_key = [this] {
    // Set in the child only, because EXPECT_EXIT runs this lambda there; the parent's environment
    // keeps no short key.
    setenv ("ORVAPI_PASSWORD_CIPHER_KEY", "too-short", 1);
    options_dialog dialog (settings);
    dialog.show ();
    watcher.on_box = [] (QMessageBox *box) { save_screenshot (*box, "options_dialog_cipher_key_too_short"); };
    answer_password ("s3cret");
    reset_password (dialog);
    press (dialog, QDialogButtonBox::Ok);
    const QString told = watcher.boxes.empty () ? QString () : watcher.boxes.front ().text;
    // The box text goes to stderr because EXPECT_EXIT matches its last argument as a regular
    // expression against the child's stderr.
    std::fprintf (stderr, "%s\n", told.toUtf8 ().constData ());
    // True only if exactly one box was shown, naming the variable and the 16-byte need without
    // echoing the value, and nothing changed in the label or the store.
    return watcher.boxes.size () == 1 && told.contains ("ORVAPI_PASSWORD_CIPHER_KEY")
           && told.contains ("16 bytes") && !told.contains ("too-short")
           && child<QLabel> (dialog, "passwordLabel")->text () == "Password is not Set"
           && !settings->contains (key::encrypted_password);
  };
  // _exit: the child leaves without the application's tear-down, which
  // the leak check at exit would take for leaks of Qt's font cache.
  EXPECT_EXIT (_exit (reset_with_a_short_key () ? 0 : 1), ::testing::ExitedWithCode (0),
               "Error: Cannot crypt the password: ORVAPI_PASSWORD_CIPHER_KEY");
}

// A fresh dialog on the same store each time: after Cancel nothing was stored though the label had
// said Password Set; after Ok the encrypted value is there.
TEST_F (options_fixture, password_reset_is_kept_only_by_ok)
{
  for (const auto closing : {QDialogButtonBox::Cancel, QDialogButtonBox::Ok})
    {
      options_dialog dialog (settings);
      dialog.show ();
      answer_password ("s3cret-ü");
      reset_password (dialog);
      EXPECT_EQ (child<QLabel> (dialog, "passwordLabel")->text (), "Password Set");
      press (dialog, closing);
      if (closing == QDialogButtonBox::Cancel)
        {
          EXPECT_FALSE (settings->contains (key::encrypted_password));
        }
    }
  const QString stored = settings->value (key::encrypted_password).toString ();
  EXPECT_FALSE (stored.isEmpty ());
  EXPECT_FALSE (stored.contains ("s3cret"));

  // A later Ok without a reset keeps it; a cancelled reset changes nothing.
  options_dialog again (settings);
  EXPECT_EQ (child<QLabel> (again, "passwordLabel")->text (), "Password Set");
  again.show ();
  // The watcher types other and then rejects, so this reset is cancelled and Ok must leave the
  // stored value as it was.
  answer_password ("other", false);
  reset_password (again);
  press (again, QDialogButtonBox::Ok);
  EXPECT_EQ (settings->value (key::encrypted_password).toString (), stored);

  // sync writes the store to its file so that stat sees it.
  settings->sync ();
  struct stat st
  {
  };
  ASSERT_EQ (stat (QFile::encodeName (settings->fileName ()).constData (), &st), 0);
  // Only the owner may read or write the file holding the encrypted password; the group and other
  // bits must be clear.
  EXPECT_EQ (st.st_mode & 0777, 0600u);
}

// After a reset, every line edit and label of the dialog is searched for the typed text; the
// object name tells which field failed.
TEST_F (options_fixture, the_password_field_never_shows_the_password)
{
  options_dialog dialog (settings);
  dialog.show ();
  answer_password ("visible?");
  reset_password (dialog);
  for (const QLineEdit *edit : dialog.findChildren<QLineEdit *> ())
    EXPECT_FALSE (edit->text ().contains ("visible?")) << edit->objectName ().toStdString ();
  for (const QLabel *label : dialog.findChildren<QLabel *> ())
    EXPECT_FALSE (label->text ().contains ("visible?"));
}

// 70000 loads as 65000, so the spin box's maximum is 65000; even 65535 is cut to it, and Ok stores
// the clamped value.
TEST_F (options_fixture, port_is_clamped_to_the_dialogs_range)
{
  settings->setValue (key::dispatcher_port, 70000);
  options_dialog dialog (settings);
  auto *port = child<QSpinBox> (dialog, "portSpinBox");
  EXPECT_EQ (port->value (), 65000);
  port->setValue (65535);
  EXPECT_EQ (port->value (), 65000);
  dialog.show ();
  press (dialog, QDialogButtonBox::Ok);
  EXPECT_EQ (settings->value (key::dispatcher_port).toInt (), 65000);
}

TEST_F (options_fixture, executable_chooser_lists_programs_without_a_dot)
{
  QTemporaryDir folder;
  ASSERT_TRUE (folder.isValid ());
  for (const char *name : {"Orvane-con", "Orvane", "notes.txt"})
    {
      QFile file (folder.filePath (name));
      ASSERT_TRUE (file.open (QIODevice::WriteOnly));
    }
  // Takes the first filter of the ';;' list and the patterns between its first '(' and the next
  // ')', e.g. 'Name (a b)' gives 'a b'; listing the folder with them must keep only the names
  // without a dot.
  const QString first_filter = options_dialog::executable_filter ().split (";;").first ();
  const QString inside = first_filter.section ('(', 1).section (')', 0, 0);
  const QStringList listed = QDir (folder.path ()).entryList (inside.split (' '), QDir::Files, QDir::Name);
  EXPECT_EQ (listed, QStringList ({"Orvane", "Orvane-con"}));

  options_dialog dialog (settings);
  dialog.show ();
  // The chooser is opened by the click below and handled here while that click waits; folder
  // outlives both uses of the reference capture.
  watcher.on_dialog = [&] (QDialog *shown) {
    auto *chooser = qobject_cast<QFileDialog *> (shown);
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->windowTitle (), "Choose Orvane executable");
    chooser->selectFile (folder.filePath ("Orvane-con"));
    static_cast<QDialog *> (chooser)->accept ();
  };
  child<QToolButton> (dialog, "choosePathExeButton")->click ();
  EXPECT_EQ (child<QLineEdit> (dialog, "pathToExeLineEdit")->text (), folder.filePath ("Orvane-con"));

  watcher.on_dialog = nullptr; // cancelled: the field stays
  child<QToolButton> (dialog, "choosePathExeButton")->click ();
  EXPECT_EQ (child<QLineEdit> (dialog, "pathToExeLineEdit")->text (), folder.filePath ("Orvane-con"));
}
} // namespace
