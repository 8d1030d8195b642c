/*
 * Runs one job's window. A 200 ms timer calls check_and_update, which takes the next event from
 * job_poll_t and turns it into log lines, the first set-up, a pause refresh or the end. The first
 * pause loads the static data, the well list and the well table; every pause after it refreshes
 * the table, its columns and the dates. A failed call goes through handle_api_error or
 * says_job_ended to either report_job_end or the error dialog, both guarded by end_told and both
 * ending in end_window. Slots and modal boxes hold a window_use_t, and closeEvent refuses while
 * may_close_now is false.
 */
#include "gui/job_window.h"

#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QMenu>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTime>

#include <vector>

#include "core/api_text.h"
#include "core/job_reaper.h"
#include "core/job_state_text.h"
#include "core/well_table_filter_model.h"
#include "core/well_table_model.h"
#include "gui/error_dialog.h"
#include "gui/ipr_dialog.h"
#include "gui/message_boxes.h"
#include "gui/shown_props_dialog.h"
#include "gui/static_data_dialog.h"
#include "gui/table_column_fitter.h"
#include "gui/well_limits_dialog.h"
#include "gui/window_fit.h"
#include "ui_job_window.h"

namespace
{
void show_moment (QDateTimeEdit *edit, const Orvapi_time_moment_t &moment)
{
  // An invalid moment leaves whatever the edit showed before.
  if (!moment.is_valid ().ok ())
    return;
  edit->setDateTime (QDateTime (QDate (moment.get_year (), static_cast<int> (moment.get_month ()), moment.get_day ()),
                                QTime (moment.get_hour (), moment.get_minute (), moment.get_second ())));
}

// Sets a flag for the life of a scope.
class flag_scope_t
{
public:
  // The destructor clears the flag on every return path, which the re-entry guards of
  // check_and_update and first_setup rely on.
  explicit flag_scope_t (bool *flag_) : flag (flag_) { *flag = true; }
  ~flag_scope_t () { *flag = false; }
  flag_scope_t (const flag_scope_t &) = delete;
  flag_scope_t &operator= (const flag_scope_t &) = delete;

private:
  bool *flag;
};
} // namespace

job_window::job_window (Orvapi_job_t *job_, const QString &model_path_, const QString &out_path_,
                        const QString &err_path_)
  : QWidget (nullptr), job (job_), job_calls (make_job_access (job_)), poll (job_calls.get ()), ui (new Ui::jobWindow),
    model_path (model_path_), out_path (out_path_), err_path (err_path_)
{
  const window_use_t use (this); // a failure here closes the window once made
  setAttribute (Qt::WA_DeleteOnClose);
  // Taken before any tick, so says_job_ended can read an early failure as the end of a job that
  // was already running.
  handed_started = job->is_job_started () != 0;
  ui->setupUi (this);
  column_fitter = new table_column_fitter_t (ui->tableView);
  ui->splitter->setSizes ({500, 150});
  ui->splitter_2->setSizes ({200, 900});
  keep_window_on_screen (this);

  Orvapi_string version;
  // On failure handle_api_error has already ended the window. Returning here leaves the timer
  // unstarted and nothing connected, so no tick ever runs.
  if (!handle_api_error (job->get_orvn_version (&version)) || !handle_api_error (job->api_version (&job_api_version)))
    return;
  setWindowTitle (QString ("Orvane API Demo - %1 (orvn version %2)").arg (model_path, text_of (version)));

  connect (&timer, &QTimer::timeout, this, &job_window::check_and_update);
  wells_menu = new QMenu (this);
  connect (wells_menu->addAction ("Change well controls"), &QAction::triggered, this,
           &job_window::show_well_control_dialog);
  connect (wells_menu->addAction ("View IPR table"), &QAction::triggered, this, &job_window::show_well_ipr_dialog);
  // The poll starts only after the menu and buttons are wired.
  timer.start (200);

  // Both stay disabled until first_setup sets set_up; update_controls enables them from then on.
  ui->staticDataButton->setEnabled (false);
  ui->shownWellParamsButton->setEnabled (false);
  connect (ui->calculateStepToolButton, &QToolButton::clicked, this, &job_window::run_simulation_to_date);
  connect (ui->staticDataButton, &QPushButton::clicked, this, &job_window::show_static_data_dialog);
  connect (ui->shownWellParamsButton, &QPushButton::clicked, this,
           &job_window::show_configure_shown_well_params_dialog);
  connect (ui->wellsTreeView, &QTreeView::customContextMenuRequested, this, &job_window::show_wells_tree_menu);
  update_controls ();
}

job_window::~job_window ()
{
  // Stopped first so that no tick runs while the window is torn down.
  timer.stop ();
  stop_job ();
  delete ui;
  // The children (table, dialogs) make no call when destroyed.
  job_reaper_t::instance ().hand_over (job, model_path);
  job = nullptr;
}

void job_window::stop_job ()
{
  // This can run several times (failure, close, destructor). The checks skip a job that never
  // started or has already ended.
  if (job != nullptr && job->is_job_started () && !job->is_job_ended ())
    (void) job_calls->stop (); // best effort: the window is ending anyway
}

QString job_window::log_text () const
{
  return ui->logTextEdit->toPlainText ();
}

void job_window::append_log (const QString &line)
{
  ui->logTextEdit->appendPlainText (line);
}

// The poll.
void job_window::check_and_update ()
{
  // A modal box opened during a tick or during set-up runs an event loop in which the timer fires
  // again. Such nested ticks return at once.
  if (in_tick || setting_up)
    return;
  const window_use_t use (this);
  flag_scope_t tick (&in_tick);
  bool started_now = false;
  // started_now is set by the poll in the tick in which it first sees the job started.
  const job_poll_t::event_t event = poll.tick (&started_now);
  if (started_now)
    append_log ("Task started");
  switch (event)
    {
    case job_poll_t::NOTHING:
      return;
    case job_poll_t::ENDED:
      report_job_end ();
      return;
    case job_poll_t::FAILED:
      handle_api_error (poll.error ());
      return;
    case job_poll_t::RUNNING:
      update_controls ();
      return;
    // on_pause may itself fail and finish the poll; a window that is ending logs no pause.
    case job_poll_t::PAUSED:
      on_pause ();
      if (poll.is_finished ())
        return;
      append_log ("Task paused");
      break;
    // Still paused: nothing is logged, but set-up still runs if it has not completed yet.
    case job_poll_t::STAY_PAUSED:
      break;
    }
  // Before set-up, the on_pause call above does nothing. first_setup calls on_pause itself once
  // the table exists.
  if (!set_up)
    first_setup ();
  if (!poll.is_finished ())
    update_controls ();
}

// Returns true for an ok error. Otherwise the window's end is told once, and callers return at
// once on false.
bool job_window::handle_api_error (const Orvapi_error_t &error)
{
  if (error.ok ())
    return true;
  if (end_told)
    return false; // the window is ending: told once
  // A call that failed because the job has ended reports the end, once,
  // as the poll would have.
  if (says_job_ended (error))
    {
      report_job_end ();
      return false;
    }
  // Set, and the poll and timer stopped, before the modal dialog. Errors or ticks arising while it
  // is up then tell nothing more.
  end_told = true;
  poll.finish ();
  timer.stop ();
  update_controls ();
  stop_job ();
  error_dialog_t dialog (description_of (error), out_path, err_path, this);
  run_modal (dialog);
  end_window ();
  return false;
}

bool job_window::says_job_ended (const Orvapi_error_t &error) const
{
  // The started flag holds if the poll has seen the start or the job was started when handed over.
  // A job the library reports as ended counts whatever the error id.
  return means_job_ended (error.id (), poll.is_started () || handed_started, job->is_job_started () != 0)
         || job->is_job_ended ();
}

void job_window::report_job_end ()
{
  if (end_told)
    return;
  end_told = true;
  // update_view shows "Ended" from this flag instead of the poll's state.
  ended = true;
  poll.finish ();
  timer.stop ();
  update_controls ();
  // Emitted before the box, so a running well control dialog stops allowing changes before the
  // user reads "Job ended".
  emit job_ended ();
  warn ("Error", "Job ended");
  end_window ();
}

void job_window::end_window ()
{
  poll.finish ();
  timer.stop ();
  // Closes only if nothing uses the window; otherwise the close is left until the last use
  // returns.
  if (may_close_now ())
    close ();
}

bool job_window::run_modal (QDialog &dialog, int *result)
{
  const int answer = exec_modal (dialog);
  if (result != nullptr)
    *result = answer;
  // False when the poll finished while the dialog was up, so the caller skips work on an ending
  // window.
  return !poll.is_finished ();
}

void job_window::warn (const QString &title, const QString &text)
{
  QMessageBox box (QMessageBox::Warning, title, text, QMessageBox::Ok, this);
  // Library error text is never read as rich text.
  box.setTextFormat (Qt::PlainText);
  run_modal (box);
}

void job_window::closeEvent (QCloseEvent *event)
{
  if (!may_close_now ())
    {
      // Code that uses the window still runs: it closes when that returns.
      event->ignore ();
      return;
    }
  // The same shutdown as the failure paths, for a close the user asked for.
  poll.finish ();
  timer.stop ();
  stop_job ();
  event->accept ();
}

// Set-up and pauses.
void job_window::first_setup ()
{
  // Keeps ticks out while the loads and any error box run.
  flag_scope_t scope (&setting_up);
  const static_data_struct_t &statics = job_data.static_data;
  // A failure here shows the plain error box, not the error dialog that handle_api_error uses.
  if (const Orvapi_error_t error = load_static_data (&job_data.static_data, job->get_static_data_requester ());
      !error.ok ())
    {
      if (says_job_ended (error))
        {
          report_job_end ();
          return;
        }
      end_told = true;
      poll.finish ();
      show_error_description_box (this, error);
      stop_job ();
      end_window ();
      return;
    }
  // A non-null static_data_dialog is what the well dialog slots test to know that the static data
  // loaded.
  static_data_dialog = new static_data_dialog_t (statics, model_path, this);
  // Kept so that the tree menu and the well dialogs can query wells later.
  well_requester = job->get_well_data_requester ();
  if (!handle_api_error (job_data.load_set_up (job_calls.get (), well_requester)))
    return;
  fill_wells_tree ();

  const std::vector<Orvapi_string> &components = statics.all_component_names;
  well_table = new well_table_model (well_requester, statics.math_model_type, static_cast<int> (components.size ()),
                                     components.data (), this);
  if (!handle_api_error (well_table->load ()))
    return;
  well_filter = new well_table_filter_model (Qt::UserRole, this);
  well_filter->setSourceModel (well_table);
  ui->tableView->setModel (well_filter);
  column_fitter->fit ();

  // The filter is set from the current selection once, then kept in step by the selection signal.
  update_filter_model ();
  update_view ();
  connect (ui->wellsTreeView->selectionModel (), &QItemSelectionModel::selectionChanged, this,
           &job_window::update_filter_model);
  // Set before on_pause, which returns at once without it.
  set_up = true;
  on_pause ();
}

void job_window::fill_wells_tree ()
{
  const int well_count = job_data.well_count;
  // Row i holds well index i under Qt::UserRole. The selection handlers convert it back and check
  // it against well_count.
  wells_model = new QStandardItemModel (well_count, 1, this);
  for (int i = 0; i < well_count; ++i)
    {
      auto *item = new QStandardItem (text_of (job_data.well_names[static_cast<std::size_t> (i)]));
      item->setData (i, Qt::UserRole);
      item->setFlags (Qt::ItemIsSelectable | Qt::ItemIsEnabled);
      wells_model->setItem (i, 0, item);
    }
  wells_model->setHorizontalHeaderLabels ({"Wells"});
  ui->wellsTreeView->setModel (wells_model);
}

void job_window::on_pause ()
{
  if (!set_up)
    return;
  update_filter_model ();
  // Each failing call ends the window and skips the rest of the refresh.
  if (!handle_api_error (well_table->refresh ()))
    return;
  // Taken after the refresh, so the well dialogs read the statuses of this pause.
  job_data.take_well_states (*well_table);
  column_fitter->fit (); // the refresh reset the columns; values may be wider now
  if (!handle_api_error (job_data.load_pause_dates (job_calls.get ())))
    return;
  update_view ();
  // The run-to edit defaults to the next report date.
  show_moment (ui->runToDateTimeEdit, job_data.next_report_date);
}

// After a well dialog: the well data again; a failure is only reported,
// unless it says that the job has ended.
void job_window::refresh_after_dialog ()
{
  // Nothing to refresh before set-up or once the window is ending.
  if (well_table == nullptr || poll.is_finished ())
    return;
  const Orvapi_error_t error = well_table->refresh ();
  // States and columns are taken even when the refresh fails. The failure is then only warned of,
  // and the window stays open unless the job ended.
  job_data.take_well_states (*well_table);
  column_fitter->fit ();
  if (error.ok ())
    return;
  if (says_job_ended (error))
    report_job_end ();
  else
    warn ("Warning!", QString ("The well data could not be refreshed: %1").arg (description_of (error)));
}

void job_window::update_view ()
{
  show_moment (ui->startDateTimeEdit, job_data.start_date);
  show_moment (ui->endDateTimeEdit, job_data.end_date);
  show_moment (ui->nextReportDateTimeEdit, job_data.next_report_date);
  show_moment (ui->currentSimDateTimeEdit, job_data.current_date);
  const QString state_text = ended ? QString ("Ended") : job_state_text (poll.state ());
  // An empty state text is shown as "Error".
  ui->stateLabel->setText (state_text.isEmpty () ? QString ("Error") : state_text);
  // A negative step total is clamped to 0 so that the range stays valid.
  ui->jobProgressBar->setRange (0, std::max (job_data.total_steps, 0));
  ui->jobProgressBar->setValue (poll.current_step ());
}

void job_window::update_controls ()
{
  const bool paused = poll.is_paused () && !poll.is_finished ();
  ui->wellsTreeView->setEnabled (paused);
  ui->tableView->setEnabled (paused);
  // Steps must also remain: at step 10 of 10, the button is disabled.
  ui->calculateStepToolButton->setEnabled (paused && set_up && poll.current_step () < job_data.total_steps);
  // Once set up, until the job ends (or the window fails).
  ui->staticDataButton->setEnabled (set_up && !poll.is_finished ());
  ui->shownWellParamsButton->setEnabled (set_up && !poll.is_finished ());
  update_view ();
}

// User actions.
void job_window::run_simulation_to_date ()
{
  if (!poll.is_paused () || poll.is_finished ())
    return;
  const window_use_t use (this);
  const QDateTime chosen = ui->runToDateTimeEdit->dateTime ();
  Orvapi_time_moment_t moment (chosen.date ().year (), static_cast<Orvapi_month_t> (chosen.date ().month ()),
                               chosen.date ().day ());
  moment.set_hour (chosen.time ().hour ());
  moment.set_minute (chosen.time ().minute ());
  moment.set_second (chosen.time ().second ());
  // The moment is checked before any call is made.
  if (!moment.is_valid ().ok ())
    {
      warn ("Error!", "Invalid date specified!");
      return;
    }
  const Orvapi_error_t error = job_calls->run (moment);
  if (!error.ok () && says_job_ended (error))
    {
      report_job_end ();
      return;
    }
  if (!error.ok ())
    {
      // The job stays paused; the next tick finds it so. Nothing ran, so
      // the log does not say it did.
      warn ("Error!", QString ("Error: %1").arg (description_of (error)));
      return;
    }
  append_log ("Task is calculating");
  // Controls are disabled right away instead of waiting for the next tick to see the run.
  poll.resume ();
  ui->wellsTreeView->setEnabled (false);
  ui->tableView->setEnabled (false);
  ui->calculateStepToolButton->setEnabled (false);
  update_view ();
}

void job_window::update_filter_model ()
{
  // Reached from on_pause and from the selection signal, possibly before the wells tree and filter
  // exist.
  if (well_filter == nullptr || wells_model == nullptr)
    return;
  const int well_count = job_data.well_count;
  std::vector<int> flags (static_cast<std::size_t> (well_count), 0);
  for (const QModelIndex &index : ui->wellsTreeView->selectionModel ()->selectedIndexes ())
    {
      bool converts = false;
      const int well = index.data (Qt::UserRole).toInt (&converts);
      // Indices that do not convert or fall out of range are skipped. With well_count 3 and row 2
      // selected, flags become {0,0,1}.
      if (converts && well >= 0 && well < well_count)
        flags[static_cast<std::size_t> (well)] = 1;
    }
  well_filter->set_selected_wells (flags.data (), well_count);
  column_fitter->fit ();
}

// Uses the tree's current item, not the selection; returns -1 when there is no model, no current
// item or a bad index.
int job_window::selected_well_index () const
{
  if (ui->wellsTreeView->model () == nullptr)
    return -1;
  const QModelIndex index = ui->wellsTreeView->currentIndex ();
  if (!index.isValid ())
    return -1;
  bool converts = false;
  const int well = index.data (Qt::UserRole).toInt (&converts);
  return converts && well >= 0 && well < job_data.well_count ? well : -1;
}

void job_window::show_wells_tree_menu (const QPoint &position)
{
  const int well = selected_well_index ();
  if (well < 0 || well_requester == nullptr || poll.is_finished ())
    return;
  const window_use_t use (this);
  Orvapi_well_status_t status = ORVN_WELL_STATUS__INVALID;
  // The status is asked of the library at the click, not taken from job_data. A well whose status
  // is NONE gets no menu.
  if (!handle_api_error (well_requester->get_well_statuses (&well, 1, &status)))
    return;
  if (status != ORVN_WELL_STATUS__NONE)
    wells_menu->popup (ui->wellsTreeView->viewport ()->mapToGlobal (position));
}

void job_window::show_well_control_dialog ()
{
  const int well = selected_well_index ();
  // static_data_dialog is null until first_setup got past the static data load.
  if (well < 0 || static_data_dialog == nullptr || poll.is_finished ())
    return;
  const window_use_t use (this);
  const static_data_struct_t &statics = job_data.static_data;
  well_limits_dialog dialog (well_requester, statics.math_model_type, well,
                             job_data.well_names[static_cast<std::size_t> (well)].c_str (), statics, this);
  // A load that found the job lost opens nothing: the window tells the
  // end, once; so does a job that ended while a box of the load was up.
  if (!handle_api_error (dialog.lost_job ()) || poll.is_finished ())
    return;
  connect (this, &job_window::job_ended, &dialog, &well_limits_dialog::job_has_ended);
  // An Ok that found the job lost has told nothing: the window tells the
  // end, once, over the dialog.
  connect (&dialog, &well_limits_dialog::job_lost, this, [this, &dialog] { handle_api_error (dialog.lost_job ()); });
  // False means the window is ending, so nothing is refreshed.
  if (!run_modal (dialog))
    return;
  refresh_after_dialog ();
}

void job_window::show_well_ipr_dialog ()
{
  const int well = selected_well_index ();
  if (well < 0 || static_data_dialog == nullptr || poll.is_finished ())
    return;
  const window_use_t use (this);
  const static_data_struct_t &statics = job_data.static_data;
  const bool compositional = statics.is_compositional ();
  // Only compositional models pass components; the names point into job_data, which outlives the
  // dialog.
  const int components = compositional ? statics.hydrocarbon_component_count : 0;
  ipr_dialog dialog (well_requester, well, job_data.well_names[static_cast<std::size_t> (well)].c_str (),
                     job_data.well_status (well), job_data.well_injector_phase (well), components > 0 ? components : 0,
                     compositional ? statics.hydrocarbon_component_names.data () : nullptr, &job_api_version,
                     statics.unit_system, this);
  // The dialog may record a lost job while it is being built; it is then never run.
  if (!handle_api_error (dialog.lost_job ()) || poll.is_finished ())
    return;
  run_modal (dialog);
  // A call of the dialog that found the job lost closed it: the window
  // tells the end.
  handle_api_error (dialog.lost_job ());
}

void job_window::show_static_data_dialog ()
{
  if (poll.is_finished ())
    return;
  const window_use_t use (this);
  if (!set_up)
    {
      warn ("Warning!", "Model have not been opened yet!");
      return;
    }
  // Modeless and reused across clicks: shown and raised instead of run modally.
  static_data_dialog->show ();
  static_data_dialog->raise ();
  static_data_dialog->activateWindow ();
}

void job_window::show_configure_shown_well_params_dialog ()
{
  if (poll.is_finished ())
    return;
  const window_use_t use (this);
  if (!set_up)
    {
      warn ("Warning!", "Model have not been opened yet!");
      return;
    }
  // The columns shown now are preselected in the dialog.
  const QList<int> &shown = well_table->shown_items ();
  shown_props_dialog_t dialog ("Shown Params", well_table->item_display_names (),
                               QVector<int> (shown.begin (), shown.end ()), this);
  int result = QDialog::Rejected;
  if (!run_modal (dialog, &result) || result != QDialog::Accepted)
    return;
  QVector<int> chosen;
  dialog.read_back (&chosen);
  well_table->set_shown_items (QList<int> (chosen.begin (), chosen.end ()));
  column_fitter->forget_user_widths (); // the columns are others now
  column_fitter->fit ();
}
