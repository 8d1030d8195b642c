#pragma once

#include <QMainWindow>
#include <QHash>
#include <QString>

#include <functional>

#include "Orvapi.h"
#include "core/demo_settings.h"

class QLabel;
class QSettings;
namespace Ui
{
class MainWindow;
}

// The program's main window: owns the settings store and the library's
// manager, and carries out the open workflow: choose a model (or take the
// last one: Open Recent), connect once (to a cluster dispatcher, an
// in-process dispatcher, or a simulator main window it launches), then open
// the model as a job, shown in a job window once it has started and passed
// its compatibility check, or as a graphical document in a control window.
// Waiting for a job to start never blocks the window: a busy cursor and a
// status line show it, and a job that has not started within the setting
// "job_start_timeout_s" (60 s) is given up with a message. The windows it
// opens are top-level and own their job or document. A model file that a
// job of the demo runs on (or is being started on, or is still ending on)
// is not launched again: its job window comes to the front, or a message
// says the job is starting or ending. File > Quit closes them all as their
// own close does, waits (at most 15 s) for their jobs to end, and ends the
// program. Every library call is blocking, on the GUI
// thread.
class main_window : public QMainWindow
{
  Q_OBJECT

public:
  explicit main_window (QWidget *parent = nullptr);
  ~main_window () override;

  Orvapi_manager_t *get_manager () const { return manager; }
  // The status line's text while jobs start (empty otherwise).
  QString start_status_text () const;

  // Where started jobs go: `show` gets a started, compatible job with its
  // model and output paths, `release` a job that is not shown (stopped when
  // it ran); both take the job over. `window_of` finds the window showing
  // the job of a model file (null: none, or no lookup given). By default the
  // job window and the program's release of unshown jobs (app/job_handoff.h).
  struct job_handoff_t
  {
    std::function<void (Orvapi_job_t *job, const QString &model_path, const QString &std_out, const QString &std_err)>
      show;
    std::function<void (Orvapi_job_t *job)> release;
    std::function<QWidget *(const QString &model_path)> window_of;
  };
  void set_job_handoff (job_handoff_t handoff_) { handoff = std::move (handoff_); }

private slots:
  void open_act_clicked ();
  void open_recent_act_clicked ();
  void quit_act_clicked ();
  void options_act_clicked ();
  void about_act_clicked ();

private:
  void open_model (QString path);
  // When a job of the demo runs (or is being started, or is still ending) on
  // the model file: brings its window to the front, or says that it is
  // starting or ending; true then, and nothing is launched.
  bool show_running_job_of (const QString &model_path);
  QString choose_model_file ();
  bool ensure_connected ();
  bool connect_to_cluster (const demo_settings_t &values);
  bool connect_locally (const demo_settings_t &values);
  int launch_job (const QString &model_path, QString &std_out, QString &std_err);
  Orvapi_graphical_document_t *launch_document (const QString &model_path);
  void show_api_error (const QString &context, const Orvapi_error_t &error);
  void watch_job_start (Orvapi_job_t *job, const QString &model_path, const QString &std_out, const QString &std_err);
  // Once per watch: its busy cursor goes, and the status line with the last.
  void end_start_feedback (QObject *watch);
  // Runs the event loop (without user input) until the reaper holds no job
  // or the time is up; true when no job is left.
  bool wait_for_released_jobs (int limit_ms);

  Ui::MainWindow *ui;
  Orvapi_manager_t *manager = nullptr;
  QSettings *settings;
  job_handoff_t handoff;
  // Watches of jobs being started, while their feedback shows, with their
  // model files, and the status line that says so (made at the first start).
  QHash<QObject *, QString> starting;
  QLabel *start_status = nullptr;
};
