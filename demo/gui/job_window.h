#pragma once

#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "Orvapi.h"
#include "core/job_access.h"
#include "core/job_data.h"
#include "core/job_poll.h"
#include "gui/window_use.h"

class QDialog;
class QMenu;
class QStandardItemModel;
class static_data_dialog_t;
class table_column_fitter_t;
class well_table_model;
class well_table_filter_model;
namespace Ui
{
class jobWindow;
}

// The window that follows one job: every 200 ms it polls the job
// (job_poll_t), shows its state, step and dates, and logs what happened
// ("Task started", "Task paused", "Task is calculating" once a run was
// accepted). At the first pause it loads the model's static data and the
// wells (tree on the left, table of the selected wells on the right); at
// every pause it refreshes the well data, and the table's columns are
// fitted to the values again (a column the user dragged keeps its width).
// From a paused job the user runs on to a date, opens a well's control or
// IPR dialog (context menu of the tree), the static data and the shown
// columns.
//
// The window owns the job. A failed call stops the job, shows the error
// dialog and closes the window; a job that ends (seen by the poll, or by a
// call failing because of it, the window's own or one of its dialogs',
// which tell nothing of it themselves) shows "Ended" as its state, disables the controls and buttons, signals
// job_ended (a running well control dialog then allows no change), shows
// "Job ended" and closes the window; either happens once. A dialog whose
// load found the job lost is not run. The window is never destroyed under
// code that uses it (used_window_t): a close asked while one of its slots,
// or a modal dialog or box over it or its children, still runs waits until
// the last of them has returned. Closing stops the job and hands it to
// job_reaper_t, which frees it once it has ended: no close waits for the
// job's process. Top-level, deletes itself on close.
// Every library call blocks on the GUI thread.
class job_window : public QWidget, public used_window_t
{
  Q_OBJECT

public:
  // job: a launched job, owned from now on. The paths are the model's and
  // the job's standard output and error files (shown by the error dialog).
  job_window (Orvapi_job_t *job, const QString &model_path, const QString &out_path, const QString &err_path);
  ~job_window () override;

  // For the main window and tests.
  bool has_failed () const { return poll.is_finished (); }
  const QString &model_file () const { return model_path; }
  bool is_set_up () const { return set_up; }
  bool is_paused () const { return poll.is_paused (); }
  QString log_text () const;
  well_table_model *table_model () const { return well_table; }
  well_table_filter_model *filter_model () const { return well_filter; }
  QStandardItemModel *wells_tree_model () const { return wells_model; }
  static_data_dialog_t *static_data_window () const { return static_data_dialog; }
  QMenu *wells_tree_menu () const { return wells_menu; }
  const job_data_t &shown_data () const { return job_data; }

signals:
  // The job has ended; emitted once, before "Job ended" is shown.
  void job_ended ();

public slots:
  void check_and_update ();
  void run_simulation_to_date ();
  void update_filter_model ();
  void show_wells_tree_menu (const QPoint &position);
  void show_well_control_dialog ();
  void show_well_ipr_dialog ();
  void show_static_data_dialog ();
  void show_configure_shown_well_params_dialog ();

protected:
  void closeEvent (QCloseEvent *event) override;
  void close_now () override { close (); }

private:
  bool handle_api_error (const Orvapi_error_t &error);
  // Whether a failed call says that the job has ended (means_job_ended).
  bool says_job_ended (const Orvapi_error_t &error) const;
  void first_setup ();
  void on_pause ();
  void refresh_after_dialog ();
  void update_controls ();
  void update_view ();
  int selected_well_index () const;
  void fill_wells_tree ();
  void append_log (const QString &line);
  // The job has ended: state, controls, job_ended, "Job ended", the end.
  void report_job_end ();
  // Ends the window: no tick does anything from now on; it closes now, or
  // once nothing uses it any more.
  void end_window ();
  // exec of one of the window's modal dialogs or boxes; false when the
  // window is ending (the caller returns at once).
  bool run_modal (QDialog &dialog, int *result = nullptr);
  void warn (const QString &title, const QString &text);
  void stop_job ();

  Orvapi_job_t *job;
  std::unique_ptr<job_access_t> job_calls;
  job_poll_t poll;
  Orvapi_well_data_requester_t *well_requester = nullptr;
  Ui::jobWindow *ui = nullptr;
  static_data_dialog_t *static_data_dialog = nullptr;
  QStandardItemModel *wells_model = nullptr;
  QMenu *wells_menu = nullptr;
  well_table_model *well_table = nullptr;
  well_table_filter_model *well_filter = nullptr;
  // The table's columns fit their values after every refresh.
  table_column_fitter_t *column_fitter = nullptr;
  // What the window shows of the job: filled at the pauses, read by the
  // views and dialogs.
  job_data_t job_data;
  bool set_up = false;
  bool ended = false;
  // The window's end (the job's, or a failure) was told: nothing more is.
  bool end_told = false;
  bool setting_up = false;
  bool in_tick = false;
  // The job was started when handed over (a call failing before the first
  // tick may then mean its end).
  bool handed_started = false;
  QString model_path, out_path, err_path;
  Orvapi_version_t job_api_version;
  QTimer timer;
};
