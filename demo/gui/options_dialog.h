#pragma once

#include <QDialog>
#include <QString>

class QAbstractButton;
class QSettings;
namespace Ui
{
class options_dialog;
}

// The modal Options dialog over the program's settings store (not owned):
// loads every setting when made, writes them back only on Ok. A password
// typed after "Reset Password" is kept crypted, is never shown, and is lost
// unless Ok follows. "Run GUI Jobs" and the cluster group exclude each
// other. GUI thread.
class options_dialog : public QDialog
{
  Q_OBJECT

public:
  explicit options_dialog (QSettings *settings);
  ~options_dialog () override;

  // The file filter of the executable chooser. Programs on this platform
  // have no ".exe", so the patterns name them without one too.
  static QString executable_filter ();

private slots:
  void choose_path_to_exe_clicked ();
  void button_clicked (QAbstractButton *button);
  void password_reset_requested ();
  void run_gui_jobs_check_state_changed (int state);
  void run_jobs_on_cluster_check_state_changed (bool checked);

private:
  void load ();
  void save ();

  Ui::options_dialog *ui;
  QSettings *settings;
  bool password_set = false;
  QString new_encrypted_password;
};
