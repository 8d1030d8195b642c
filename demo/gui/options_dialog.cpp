/*
 * Edits the program's settings in a modal dialog. load fills every widget from the store at
 * construction, using defaults for missing keys. save writes the widgets back only when Ok was the
 * button clicked, and any button closes the dialog. A password reset crypts the typed text at once
 * and keeps only the crypted form until save stores it. The GUI-jobs check box and the cluster
 * group box each clear the other when turned on.
 */
#include "gui/options_dialog.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QSettings>

#include "core/api_text.h"
#include "core/demo_settings.h"
#include "gui/message_boxes.h"
#include "gui/window_fit.h"
#include "ui_options_dialog.h"

namespace key = settings_key;

options_dialog::options_dialog (QSettings *settings_) : ui (new Ui::options_dialog), settings (settings_)
{
  ui->setupUi (this);
  keep_window_on_screen (this);
  load ();
  connect (ui->choosePathExeButton, &QToolButton::clicked, this, &options_dialog::choose_path_to_exe_clicked);
  connect (ui->buttonBox, &QDialogButtonBox::clicked, this, &options_dialog::button_clicked);
  connect (ui->resetPasswordButton, &QPushButton::clicked, this, &options_dialog::password_reset_requested);
  connect (ui->guiJobsCheckBox, &QCheckBox::stateChanged, this, &options_dialog::run_gui_jobs_check_state_changed);
  connect (ui->remoteDispatcherGroupBox, &QGroupBox::toggled, this,
           &options_dialog::run_jobs_on_cluster_check_state_changed);
}

options_dialog::~options_dialog ()
{
  delete ui;
}

QString options_dialog::executable_filter ()
{
  // Each pattern matches a name ending in the program's name, with and without ".exe".
  return QString ("Orvane (%1 %2 %3 %4);;All files (*)")
    .arg ("*Orvane-con", "*Orvane", "*Orvane-con.exe", "*Orvane.exe");
}

void options_dialog::load ()
{
  ui->pathToExeLineEdit->setText (settings->value (key::path_to_console).toString ());
  ui->remoteDispatcherGroupBox->setChecked (settings->value (key::run_jobs_on_cluster, false).toBool ());
  ui->guiJobsCheckBox->setChecked (settings->value (key::run_gui_jobs, false).toBool ());
  ui->hostLineEdit->setText (settings->value (key::dispatcher_host).toString ());
  ui->portSpinBox->setValue (settings->value (key::dispatcher_port, default_dispatcher_port).toInt ());
  ui->localPathLineEdit->setText (settings->value (key::local_path).toString ());
  ui->remotePathLineEdit->setText (settings->value (key::remote_path).toString ());
  ui->userLineEdit->setText (settings->value (key::user_on_cluster).toString ());
  ui->addCmdLineParamsEdit->setText (
    settings->value (key::add_cmdline_params, dialog_default_cmdline_params).toString ());
  // Only the key's presence is read; the stored crypted value is never loaded into the dialog.
  password_set = settings->contains (key::encrypted_password);
  ui->passwordLabel->setText (password_set ? "Password Set" : "Password is not Set");
}

void options_dialog::save ()
{
  settings->setValue (key::path_to_console, ui->pathToExeLineEdit->text ());
  settings->setValue (key::run_gui_jobs, ui->guiJobsCheckBox->isChecked ());
  settings->setValue (key::run_jobs_on_cluster, ui->remoteDispatcherGroupBox->isChecked ());
  settings->setValue (key::dispatcher_host, ui->hostLineEdit->text ());
  settings->setValue (key::dispatcher_port, ui->portSpinBox->value ());
  settings->setValue (key::local_path, ui->localPathLineEdit->text ());
  settings->setValue (key::remote_path, ui->remotePathLineEdit->text ());
  settings->setValue (key::user_on_cluster, ui->userLineEdit->text ());
  // The extra parameters are stored trimmed of surrounding blanks.
  settings->setValue (key::add_cmdline_params, ui->addCmdLineParamsEdit->text ().trimmed ());
  // Empty means no reset was made in this dialog, so the stored password stays as it was.
  if (!new_encrypted_password.isEmpty ())
    settings->setValue (key::encrypted_password, new_encrypted_password);
}

void options_dialog::choose_path_to_exe_clicked ()
{
  const QString chosen = QFileDialog::getOpenFileName (this, "Choose Orvane executable", ui->pathToExeLineEdit->text (),
                                                       executable_filter ());
  // A cancelled chooser returns an empty name and leaves the path unchanged.
  if (!chosen.isEmpty ())
    ui->pathToExeLineEdit->setText (chosen);
}

void options_dialog::button_clicked (QAbstractButton *button)
{
  // Any other button of the box closes without saving.
  if (button == ui->buttonBox->button (QDialogButtonBox::Ok))
    save ();
  close ();
}

void options_dialog::password_reset_requested ()
{
  bool confirmed = false;
  QString password =
    QInputDialog::getText (this, "Please Enter New Password", "Password", QLineEdit::Password, QString (), &confirmed);
  // Cancel leaves the password state untouched.
  if (!confirmed)
    return;
  QByteArray plain = utf8_of (password);
  Orvapi_string crypted;
  const Orvapi_error_t error = Orvapi::encrypt_password_checked (Orvapi_string (plain.constData ()), crypted);
  // Both plain buffers are overwritten before the result is checked, so the success and error
  // paths both leave them cleared.
  plain.fill ('\0');
  password.fill ('\0');
  // A cipher setting of the environment that cannot be used: nothing is set.
  if (!error.ok ())
    {
      show_error_description_box (this, error);
      return;
    }
  new_encrypted_password = text_of (crypted);
  password_set = true;
  ui->passwordLabel->setText ("Password Set");
}

void options_dialog::run_gui_jobs_check_state_changed (int state)
{
  // Only a check clears the group box; unchecking leaves it alone, so the two slots do not keep
  // toggling each other.
  if (state == Qt::Checked)
    ui->remoteDispatcherGroupBox->setChecked (false);
}

void options_dialog::run_jobs_on_cluster_check_state_changed (bool checked)
{
  // Only turning the group on clears the check box, mirroring the slot above.
  if (checked)
    ui->guiJobsCheckBox->setChecked (false);
}
