// The job window against stand-in jobs: the window follows the job from
// its first pause to its end, every end is reported once, shown in the
// window's state and told to a running well control dialog, and never
// destroys the window under a running dialog; closing never waits for the
// job.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <tuple>

#include "core/job_reaper.h"
#include "core/well_table_filter_model.h"
#include "core/well_table_model.h"
#include "gui/error_dialog.h"
#include "gui/ipr_dialog.h"
#include "gui/job_window.h"
#include "gui/static_data_dialog.h"
#include "gui/well_limits_dialog.h"
#include "modal_watcher.h"
#include "named_child.h"
#include "screenshot.h"
#include "stand_in_job.h"

namespace
{
constexpr int patience_ms = 90000;

// A stand-in job followed by a job window (which owns the job), set up at
// the job's first pause.
struct window_fixture
{
  explicit window_fixture (const char *model, const char *fault = nullptr, int box_delay_ms = 0)
  {
    watcher.box_delay_ms = box_delay_ms;
    std::vector<std::string> environment;
    if (fault != nullptr)
      environment.push_back (std::string ("ORVANE_STAND_IN_FAULT=") + fault);
    job = std::make_unique<stand_in_job> (model, environment);
    if (!job->ready ())
      return;
    raw_job = job->job;
    window = new job_window (job->release_job (), QString::fromStdString (job->model_path),
                             QString::fromUtf8 (job->std_out.c_str ()), QString::fromUtf8 (job->std_err.c_str ()));
    window->show ();
    set_up =
      QTest::qWaitFor ([this] { return window.isNull () || window->is_set_up (); }, patience_ms) && !window.isNull ();
  }

  ~window_fixture ()
  {
    if (!window.isNull ())
      window->close ();
    QTest::qWait (1);
  }

  bool wait_paused_again (int pauses)
  {
    return QTest::qWaitFor ([&] { return window.isNull () || window->log_text ().count ("Task paused") >= pauses; },
                            patience_ms);
  }
  bool wait_closed ()
  {
    return QTest::qWaitFor ([&] { return window.isNull (); }, patience_ms);
  }

  modal_watcher watcher;
  std::unique_ptr<stand_in_job> job;
  Orvapi_job_t *raw_job = nullptr;
  QPointer<job_window> window;
  bool set_up = false;
};

QStringList vertical_headers (const QAbstractItemModel *model)
{
  QStringList names;
  for (int row = 0; row < model->rowCount (); ++row)
    names.append (model->headerData (row, Qt::Vertical).toString ());
  return names;
}

void select_rows (QTreeView *tree, std::initializer_list<int> rows)
{
  for (int row : rows)
    tree->selectionModel ()->select (tree->model ()->index (row, 0), QItemSelectionModel::Select);
}
} // namespace

TEST (stand_in_job_window, follows_the_job_and_runs_to_the_next_report_date)
{
  window_fixture f ("black_oil.data");
  ASSERT_TRUE (f.set_up);
  job_window &window = *f.window;
  EXPECT_EQ (window.log_text (), "Task started\nTask paused");
  EXPECT_TRUE (window.windowTitle ().startsWith ("Orvane API Demo - " + QString::fromStdString (f.job->model_path)));
  EXPECT_EQ (child<QLabel> (window, "stateLabel")->text (), "Paused");
  EXPECT_EQ (child<QDateTimeEdit> (window, "startDateTimeEdit")->dateTime (),
             QDateTime (QDate (2024, 1, 1), QTime (0, 0)));

  // The wells in the tree; the table shows exactly the selected ones.
  QStandardItemModel *wells = window.wells_tree_model ();
  ASSERT_NE (wells, nullptr);
  QStringList names;
  for (int row = 0; row < wells->rowCount (); ++row)
    names.append (wells->item (row)->text ());
  EXPECT_EQ (names, QStringList ({"P1", "P2", "I1", "P3"}));
  EXPECT_EQ (window.filter_model ()->rowCount (), 0);
  auto *tree = child<QTreeView> (window, "wellsTreeView");
  select_rows (tree, {2, 0});
  EXPECT_EQ (vertical_headers (window.filter_model ()), QStringList ({"P1", "I1"}));
  EXPECT_EQ (window.filter_model ()->index (1, 0).data ().toString (), "INJECTOR");
  window.resize (1103, 727);
  const QString shot = save_screenshot (window, "job_window_paused");
  ASSERT_FALSE (shot.isEmpty ());
  EXPECT_FALSE (is_blank (QImage (shot)));

  // Run to the next report date: paused there, the selection kept.
  const QDateTime next = child<QDateTimeEdit> (window, "nextReportDateTimeEdit")->dateTime ();
  EXPECT_EQ (child<QDateTimeEdit> (window, "runToDateTimeEdit")->dateTime (), next);
  auto *run = child<QToolButton> (window, "calculateStepToolButton");
  ASSERT_TRUE (run->isEnabled ());
  run->click ();
  EXPECT_TRUE (window.log_text ().endsWith ("Task is calculating"));
  EXPECT_FALSE (tree->isEnabled ());
  ASSERT_TRUE (f.wait_paused_again (2));
  EXPECT_EQ (child<QDateTimeEdit> (window, "currentSimDateTimeEdit")->dateTime (), next);
  EXPECT_GT (child<QDateTimeEdit> (window, "nextReportDateTimeEdit")->dateTime (), next);
  EXPECT_TRUE (tree->isEnabled ());
  EXPECT_EQ (vertical_headers (window.filter_model ()), QStringList ({"P1", "I1"}));
  EXPECT_TRUE (f.watcher.boxes.empty ());
}

// The refresh after a run brings wider values (a BHP of 250 becomes one
// with decimals): every column of the well table is as wide as its header
// and values again.
TEST (stand_in_job_window, columns_fit_the_values_after_a_refresh)
{
  window_fixture f ("black_oil.data");
  ASSERT_TRUE (f.set_up);
  auto *table = child<QTableView> (*f.window, "tableView");
  child<QTreeView> (*f.window, "wellsTreeView")->selectAll ();
  const auto unfit_columns = [table] {
    const QAbstractItemView *cells = table; // the table's own hint, protected in QTableView
    QStringList unfit;
    for (int column = 0; column < table->model ()->columnCount (); ++column)
      if (table->columnWidth (column)
          < std::max (cells->sizeHintForColumn (column), table->horizontalHeader ()->sectionSizeHint (column)))
        unfit.append (table->model ()->headerData (column, Qt::Horizontal).toString ());
    return unfit;
  };
  const auto widest_value = [table] (int column) {
    int widest = 0;
    for (int row = 0; row < table->model ()->rowCount (); ++row)
      widest = std::max (
        widest, table->fontMetrics ().horizontalAdvance (table->model ()->index (row, column).data ().toString ()));
    return widest;
  };
  EXPECT_EQ (unfit_columns (), QStringList ());
  const int bhp = table->model ()->columnCount () - 1;
  ASSERT_EQ (table->model ()->headerData (bhp, Qt::Horizontal).toString (), "BHP");
  const int bhp_before = widest_value (bhp);

  child<QToolButton> (*f.window, "calculateStepToolButton")->click ();
  ASSERT_TRUE (f.wait_paused_again (2));
  EXPECT_GT (widest_value (bhp), bhp_before);
  EXPECT_EQ (unfit_columns (), QStringList ());
  EXPECT_TRUE (f.watcher.boxes.empty ());
}

TEST (stand_in_job_window, the_last_step_disables_run)
{
  window_fixture f ("black_oil.data");
  ASSERT_TRUE (f.set_up);
  auto *run = child<QToolButton> (*f.window, "calculateStepToolButton");
  auto *progress = child<QProgressBar> (*f.window, "jobProgressBar");
  for (int pauses = 2; run->isEnabled () && pauses < 100; ++pauses)
    {
      run->click ();
      ASSERT_TRUE (f.wait_paused_again (pauses));
      ASSERT_FALSE (f.window.isNull ());
    }
  EXPECT_FALSE (run->isEnabled ());
  EXPECT_EQ (progress->value (), progress->maximum ());
  EXPECT_EQ (progress->maximum (), 16);
  EXPECT_EQ (child<QLabel> (*f.window, "stateLabel")->text (), "Calculated");
  EXPECT_TRUE (child<QTreeView> (*f.window, "wellsTreeView")->isEnabled ());
  EXPECT_TRUE (f.watcher.boxes.empty ());
}

TEST (stand_in_job_window, a_job_dying_in_its_run_ends_the_window_once)
{
  window_fixture f ("black_oil.data", "die_in_run");
  ASSERT_TRUE (f.set_up);
  QStringList errors;
  f.watcher.on_dialog = [&] (QDialog *dialog) {
    if (auto *error = qobject_cast<error_dialog_t *> (dialog))
      errors.append (error->error_label->text ());
    dialog->reject ();
  };
  child<QToolButton> (*f.window, "calculateStepToolButton")->click ();
  ASSERT_TRUE (f.wait_closed ());
  QTest::qWait (500); // later ticks would report again
  EXPECT_TRUE (errors.isEmpty ()) << errors.join (" | ").toStdString ();
  ASSERT_EQ (f.watcher.boxes.size (), 1u);
  EXPECT_EQ (f.watcher.boxes[0].title, "Error");
  EXPECT_EQ (f.watcher.boxes[0].text, "Job ended");
}

TEST (stand_in_job_window, a_dropped_connection_is_reported_once)
{
  window_fixture f ("black_oil.data");
  ASSERT_TRUE (f.set_up);
  std::vector<QString> errors;
  f.watcher.on_dialog = [&] (QDialog *dialog) {
    if (auto *error = qobject_cast<error_dialog_t *> (dialog))
      errors.push_back (error->error_label->text ());
    dialog->reject ();
  };
  f.job->manager->disconnect ();
  ASSERT_TRUE (f.wait_closed ());
  QTest::qWait (500);
  ASSERT_EQ (errors.size (), 1u);
  EXPECT_TRUE (errors[0].startsWith ("Error: ")) << errors[0].toStdString ();
  EXPECT_TRUE (f.watcher.boxes.empty ());
}

// The job ends while one of the window's modal dialogs runs: "Job ended" is
// shown once, and the window closes only after that dialog has returned.
TEST (stand_in_job_window, a_job_ending_under_an_open_dialog)
{
  using opener_t = void (job_window::*) ();
  const std::pair<const char *, opener_t> openers[] = {
    {"well controls", &job_window::show_well_control_dialog},
    {"IPR", &job_window::show_well_ipr_dialog},
    {"shown columns", &job_window::show_configure_shown_well_params_dialog},
  };
  for (auto [name, open] : openers)
    {
      SCOPED_TRACE (name);
      window_fixture f ("black_oil.data");
      ASSERT_TRUE (f.set_up);
      auto *tree = child<QTreeView> (*f.window, "wellsTreeView");
      tree->setCurrentIndex (tree->model ()->index (0, 0));
      bool stopped = false, window_alive_under_dialog = true;
      f.watcher.on_dialog = [&] (QDialog *dialog) {
        if (!stopped)
          {
            stopped = true;
            (void) f.raw_job->stop (); // ends the job under the dialog
            return;
          }
        if (f.watcher.boxes.empty ())
          return; // still waiting for "Job ended"
        window_alive_under_dialog = !f.window.isNull ();
        dialog->reject ();
      };
      ((*f.window).*open) ();
      EXPECT_TRUE (stopped);
      EXPECT_TRUE (window_alive_under_dialog);
      ASSERT_TRUE (f.wait_closed ());
      ASSERT_EQ (f.watcher.boxes.size (), 1u);
      EXPECT_EQ (f.watcher.boxes[0].text, "Job ended");
    }
}

// The job's process is killed while the well control dialog is open: the
// window reports "Job ended" once and shows the end in its state, with its
// controls and buttons disabled; the dialog, still open, has its Ok
// disabled and says that the job has ended and nothing can be changed; an
// Ok reached anyway sends nothing and claims nothing. The window closes
// once the dialog has returned.
TEST (stand_in_job_window, a_job_killed_under_the_well_control_dialog)
{
  window_fixture f ("black_oil.data");
  ASSERT_TRUE (f.set_up);
  auto *tree = child<QTreeView> (*f.window, "wellsTreeView");
  tree->setCurrentIndex (tree->model ()->index (3, 0)); // P3
  bool killed = false, seen = false;
  f.watcher.on_dialog = [&] (QDialog *dialog) {
    auto *controls = qobject_cast<well_limits_dialog *> (dialog);
    if (controls == nullptr)
      {
        dialog->reject ();
        return;
      }
    if (seen)
      return; // closed by the Ok below
    if (!killed)
      {
        killed = f.job->kill_job_process ();
        return;
      }
    if (f.watcher.boxes.empty ())
      return; // "Job ended" not shown yet
    seen = true;
    QPushButton *ok = child<QDialogButtonBox> (*controls, "buttonBox")->button (QDialogButtonBox::Ok);
    EXPECT_FALSE (ok->isEnabled ());
    auto *label = child<QLabel> (*controls, "jobEndedLabel");
    EXPECT_TRUE (label != nullptr && label->isVisible ());
    EXPECT_EQ (label != nullptr ? label->text () : QString (), "The job has ended: nothing can be changed.");
    EXPECT_FALSE (f.window.isNull ());
    if (!f.window.isNull ())
      {
        EXPECT_EQ (child<QLabel> (*f.window, "stateLabel")->text (), "Ended");
        EXPECT_FALSE (child<QToolButton> (*f.window, "calculateStepToolButton")->isEnabled ());
        EXPECT_FALSE (child<QPushButton> (*f.window, "staticDataButton")->isEnabled ());
        EXPECT_FALSE (child<QPushButton> (*f.window, "shownWellParamsButton")->isEnabled ());
        f.window->resize (1103, 727);
        EXPECT_FALSE (is_blank (QImage (save_screenshot (*f.window, "job_window_job_ended"))));
      }
    EXPECT_FALSE (is_blank (QImage (save_screenshot (*controls, "well_limits_dialog_job_ended_in_window"))));
    // An Ok reached anyway (outside this look, so that a box it opened
    // would be answered and counted).
    QTimer::singleShot (0, controls, [controls, ok] {
      controls->button_clicked (ok);
      controls->reject ();
    });
  };
  f.window->show_well_control_dialog ();
  EXPECT_TRUE (killed);
  EXPECT_TRUE (seen);
  ASSERT_TRUE (f.wait_closed ());
  QTest::qWait (500); // later ticks would report again
  ASSERT_EQ (f.watcher.boxes.size (), 1u);
  EXPECT_EQ (f.watcher.boxes[0].text, "Job ended");
}

TEST (stand_in_job_window, closing_does_not_wait_for_the_job)
{
  window_fixture f ("black_oil.data");
  ASSERT_TRUE (f.set_up);
  f.window->close ();
  // The job is stopped and handed on; the reaper frees it once it has ended.
  ASSERT_TRUE (f.wait_closed ());
  EXPECT_TRUE (QTest::qWaitFor ([] { return job_reaper_t::instance ().pending () == 0; }, patience_ms));
  EXPECT_TRUE (f.watcher.boxes.empty ());
}

TEST (stand_in_job_window, a_close_before_the_first_pause_frees_what_was_made)
{
  stand_in_job job ("black_oil.data");
  ASSERT_TRUE (job.ready ());
  modal_watcher watcher;
  QPointer<job_window> window = new job_window (job.release_job (), "model", "", "");
  window->show ();
  window->close (); // before any tick: nothing set up yet
  EXPECT_TRUE (QTest::qWaitFor ([&] { return window.isNull (); }, patience_ms));
  EXPECT_TRUE (QTest::qWaitFor ([] { return job_reaper_t::instance ().pending () == 0; }, patience_ms));
  EXPECT_TRUE (watcher.boxes.empty ());
}

TEST (stand_in_job_window, menu_static_data_and_shown_columns)
{
  window_fixture f ("black_oil.data");
  ASSERT_TRUE (f.set_up);
  job_window &window = *f.window;

  // A right-click on a well of a known status pops the menu up.
  auto *tree = child<QTreeView> (window, "wellsTreeView");
  tree->setCurrentIndex (tree->model ()->index (1, 0));
  window.show_wells_tree_menu (QPoint (5, 5));
  ASSERT_NE (window.wells_tree_menu (), nullptr);
  EXPECT_TRUE (window.wells_tree_menu ()->isVisible ());
  QStringList entries;
  for (QAction *action : window.wells_tree_menu ()->actions ())
    entries.append (action->text ());
  EXPECT_EQ (entries, QStringList ({"Change well controls", "View IPR table"}));
  window.wells_tree_menu ()->hide ();

  // The static data dialog is the window's one, loaded once.
  child<QPushButton> (window, "staticDataButton")->click ();
  ASSERT_NE (window.static_data_window (), nullptr);
  EXPECT_TRUE (window.static_data_window ()->isVisible ());
  EXPECT_EQ (&window.static_data_window ()->shown_data (), &window.shown_data ().static_data);
  EXPECT_EQ (window.shown_data ().static_data.math_model_type, ORVN_API_MATH_MODEL_TYPE__BLACK_OIL);

  // Shown columns: keeping only the first item leaves one column.
  QString title;
  f.watcher.on_dialog = [&title] (QDialog *dialog) {
    title = dialog->windowTitle ();
    auto *model = dialog->findChild<QStandardItemModel *> ();
    for (int row = 1; model != nullptr && row < model->rowCount (); ++row)
      model->item (row)->setCheckState (Qt::Unchecked);
    dialog->accept ();
  };
  child<QPushButton> (window, "shownWellParamsButton")->click ();
  EXPECT_EQ (window.table_model ()->columnCount (), 1);
  EXPECT_EQ (window.table_model ()->headerData (0, Qt::Horizontal).toString (), "Status");
  EXPECT_EQ (title, "Shown Params");
  EXPECT_TRUE (f.watcher.boxes.empty ());
}

TEST (stand_in_job_window, a_refused_run_leaves_the_job_paused_and_the_window_open)
{
  window_fixture f ("black_oil.data");
  ASSERT_TRUE (f.set_up);
  // Beyond the model's last step: the job refuses the run.
  child<QDateTimeEdit> (*f.window, "runToDateTimeEdit")->setDateTime (QDateTime (QDate (2090, 1, 1), QTime (0, 0)));
  auto *run = child<QToolButton> (*f.window, "calculateStepToolButton");
  run->click ();
  ASSERT_EQ (f.watcher.boxes.size (), 1u);
  EXPECT_EQ (f.watcher.boxes[0].title, "Error!");
  EXPECT_TRUE (f.watcher.boxes[0].text.startsWith ("Error: ")) << f.watcher.boxes[0].text.toStdString ();
  QTest::qWait (600); // a few ticks
  ASSERT_FALSE (f.window.isNull ());
  EXPECT_TRUE (f.window->is_paused ());
  EXPECT_TRUE (run->isEnabled ());
  EXPECT_EQ (f.watcher.boxes.size (), 1u);
  // Nothing ran: the log does not say so.
  EXPECT_EQ (f.window->log_text (), "Task started\nTask paused");
}

// The first set-up fails in the static data load (the job answers negative
// counts) and reports it in a box that stays open over several ticks: no
// tick starts a second set-up, and the window closes once.
TEST (stand_in_job_window, ticks_during_a_failed_set_up_start_no_second_one)
{
  window_fixture f ("black_oil.data", "negative_counts", 1000);
  EXPECT_FALSE (f.set_up);
  ASSERT_TRUE (f.wait_closed ());
  QTest::qWait (500);
  ASSERT_EQ (f.watcher.boxes.size (), 1u);
  EXPECT_EQ (f.watcher.boxes[0].title, "Error");
  // The static data load's report (a count the job should never answer).
  EXPECT_TRUE (f.watcher.boxes[0].text.contains ("PVT regions")) << f.watcher.boxes[0].text.toStdString ();
}

namespace
{
// The texts of the boxes seen, for failure messages.
std::string box_texts (const modal_watcher &watcher)
{
  QStringList texts;
  for (const seen_box &box : watcher.boxes)
    texts.append (box.title + ": " + box.text);
  return texts.join (" | ").toStdString ();
}

// A dialog's class, with the error of an error dialog; rejects it.
QString dialog_name (QDialog *dialog)
{
  QString name = dialog->metaObject ()->className ();
  if (auto *error = qobject_cast<error_dialog_t *> (dialog))
    name += " " + error->error_label->text ();
  dialog->reject ();
  return name;
}

// The number of boxes that said "Job ended".
long job_ended_boxes (const modal_watcher &watcher)
{
  return std::count_if (watcher.boxes.begin (), watcher.boxes.end (),
                        [] (const seen_box &box) { return box.text == "Job ended"; });
}
} // namespace

// The job's process is stopped, then killed while one of the window's
// dialogs (or the window's own call: a well's status, a run) loads from
// it: the load surely meets the end. The window says "Job ended" once, with no box of the dialog's
// own and no error dialog, opens no dialog on the ended job and closes;
// nothing is destroyed under code that still runs (ASan).
struct loading_case_t
{
  const char *name;
  std::function<void (job_window &)> open;
};

void PrintTo (const loading_case_t &c, std::ostream *out)
{
  *out << c.name;
}

class job_killed_while_loading : public testing::TestWithParam<loading_case_t>
{
};

TEST_P (job_killed_while_loading, ends_the_window_once)
{
  window_fixture f ("black_oil.data");
  ASSERT_TRUE (f.set_up);
  auto *tree = child<QTreeView> (*f.window, "wellsTreeView");
  tree->setCurrentIndex (tree->model ()->index (0, 0));
  QStringList dialogs;
  f.watcher.on_dialog = [&dialogs] (QDialog *dialog) { dialogs.append (dialog_name (dialog)); };
  {
    job_killed_later_t kill (*f.job);
    ASSERT_TRUE (kill.stopped ());
    GetParam ().open (*f.window);
  }
  ASSERT_TRUE (f.wait_closed ());
  QTest::qWait (300); // later ticks would report again
  EXPECT_TRUE (dialogs.isEmpty ()) << dialogs.join (", ").toStdString ();
  EXPECT_EQ (f.watcher.boxes.size (), 1u) << box_texts (f.watcher);
  EXPECT_EQ (job_ended_boxes (f.watcher), 1) << box_texts (f.watcher);
}

INSTANTIATE_TEST_SUITE_P (
  stand_in_job_window, job_killed_while_loading,
  testing::Values (loading_case_t {"well_controls", [] (job_window &w) { w.show_well_control_dialog (); }},
                   loading_case_t {"ipr", [] (job_window &w) { w.show_well_ipr_dialog (); }},
                   loading_case_t {"status_for_the_wells_menu",
                                   [] (job_window &w) { w.show_wells_tree_menu (QPoint (5, 5)); }},
                   loading_case_t {"run_to_the_next_report", [] (job_window &w) { w.run_simulation_to_date (); }}),
  [] (const testing::TestParamInfo<loading_case_t> &info) { return std::string (info.param.name); });

// The job's process dies while the IPR dialog recalculates an edited rate
// (stopped first, so that the call surely meets the end): the dialog closes
// without a box of its own, and the window says "Job ended" once.
TEST (stand_in_job_window, a_job_killed_while_the_ipr_dialog_recalculates)
{
  window_fixture f ("black_oil.data");
  ASSERT_TRUE (f.set_up);
  auto *tree = child<QTreeView> (*f.window, "wellsTreeView");
  tree->setCurrentIndex (tree->model ()->index (0, 0));
  std::unique_ptr<job_killed_later_t> kill;
  QStringList others;
  f.watcher.on_dialog = [&] (QDialog *dialog) {
    auto *ipr = qobject_cast<ipr_dialog *> (dialog);
    if (ipr == nullptr)
      {
        others.append (dialog_name (dialog));
        return;
      }
    if (kill != nullptr)
      return; // it closes by itself
    kill = std::make_unique<job_killed_later_t> (*f.job);
    QStandardItemModel *curves = ipr->ipr_model ();
    QTimer::singleShot (0, ipr, [curves] { curves->setData (curves->index (4, 1), 123.0); });
  };
  f.window->show_well_ipr_dialog ();
  ASSERT_NE (kill, nullptr);
  EXPECT_TRUE (kill->stopped ());
  ASSERT_TRUE (f.wait_closed ());
  QTest::qWait (300);
  EXPECT_TRUE (others.isEmpty ()) << others.join (", ").toStdString ();
  EXPECT_EQ (f.watcher.boxes.size (), 1u) << box_texts (f.watcher);
  EXPECT_EQ (job_ended_boxes (f.watcher), 1) << box_texts (f.watcher);
}

// The job's process dies during an Ok of the well control dialog (stopped
// first, so that the Ok's call surely meets the end): the end is told once,
// by the window's "Job ended" over the dialog, with no box of the dialog's
// own; the dialog, still open, shows that nothing can be changed, and the
// window closes once it has returned.
TEST (stand_in_job_window, a_job_killed_during_an_ok_of_the_well_control_dialog)
{
  window_fixture f ("black_oil.data");
  ASSERT_TRUE (f.set_up);
  auto *tree = child<QTreeView> (*f.window, "wellsTreeView");
  tree->setCurrentIndex (tree->model ()->index (0, 0)); // P1
  std::unique_ptr<job_killed_later_t> kill;
  QStringList others;
  QImage box;
  f.watcher.on_box = [&box] (QMessageBox *shown) { box = shown->grab ().toImage (); };
  bool looked = false;
  f.watcher.on_dialog = [&] (QDialog *dialog) {
    auto *controls = qobject_cast<well_limits_dialog *> (dialog);
    if (controls == nullptr)
      {
        others.append (dialog_name (dialog));
        return;
      }
    if (kill == nullptr)
      {
        child<QDoubleSpinBox> (*controls, "producerOilRateLimitSpinBox")->setValue (800);
        kill = std::make_unique<job_killed_later_t> (*f.job);
        QPushButton *ok = child<QDialogButtonBox> (*controls, "buttonBox")->button (QDialogButtonBox::Ok);
        QTimer::singleShot (0, controls, [ok] { ok->click (); });
        return;
      }
    if (f.watcher.boxes.empty ())
      return; // the Ok still waits, or "Job ended" is not shown yet
    looked = true;
    EXPECT_FALSE (child<QDialogButtonBox> (*controls, "buttonBox")->button (QDialogButtonBox::Ok)->isEnabled ());
    EXPECT_TRUE (child<QLabel> (*controls, "jobEndedLabel")->isVisible ());
    EXPECT_FALSE (controls->lost_job ().ok ());
    EXPECT_FALSE (f.window.isNull ());
    const QString path = save_with_box (*controls, box, "well_limits_dialog_job_killed_during_the_ok");
    EXPECT_FALSE (is_blank (QImage (path)));
    dialog->reject ();
  };
  f.window->show_well_control_dialog ();
  ASSERT_NE (kill, nullptr);
  EXPECT_TRUE (kill->stopped ());
  EXPECT_TRUE (looked);
  ASSERT_TRUE (f.wait_closed ());
  QTest::qWait (300); // later ticks would report again
  EXPECT_TRUE (others.isEmpty ()) << others.join (", ").toStdString ();
  EXPECT_EQ (f.watcher.boxes.size (), 1u) << box_texts (f.watcher);
  EXPECT_EQ (job_ended_boxes (f.watcher), 1) << box_texts (f.watcher);
}

// The same while the window itself loads: made on a stopped job, whose
// process is killed before the window has read it.
TEST (stand_in_job_window, a_job_killed_while_the_window_loads)
{
  stand_in_job job ("black_oil.data");
  ASSERT_TRUE (job.ready ());
  modal_watcher watcher;
  QStringList dialogs;
  watcher.on_dialog = [&dialogs] (QDialog *dialog) { dialogs.append (dialog_name (dialog)); };
  QPointer<job_window> window;
  {
    job_killed_later_t kill (job);
    ASSERT_TRUE (kill.stopped ());
    window = new job_window (job.release_job (), QString::fromStdString (job.model_path),
                             QString::fromUtf8 (job.std_out.c_str ()), QString::fromUtf8 (job.std_err.c_str ()));
    if (!window.isNull () && !window->has_failed ())
      window->show ();
  }
  ASSERT_TRUE (QTest::qWaitFor ([&] { return window.isNull (); }, patience_ms));
  QTest::qWait (300);
  EXPECT_TRUE (dialogs.isEmpty ()) << dialogs.join (", ").toStdString ();
  EXPECT_EQ (watcher.boxes.size (), 1u) << box_texts (watcher);
  EXPECT_EQ (job_ended_boxes (watcher), 1) << box_texts (watcher);
}

// The job's process is killed while a dialog or box that the window (or
// its static data window) opened is up: "Job ended" comes once, over it;
// the window lives on until what is up has returned, then closes.
struct box_case_t
{
  const char *name;
  const char *model;
  std::function<void (job_window &)> open;   // opens the dialog or box
  std::function<void (QDialog *)> in_dialog; // its first look at a dialog (null: nothing)
  int own_boxes;                             // boxes besides "Job ended"
};

void PrintTo (const box_case_t &c, std::ostream *out)
{
  *out << c.name;
}

class job_killed_while_a_box_is_up : public testing::TestWithParam<box_case_t>
{
};

TEST_P (job_killed_while_a_box_is_up, ends_the_window_once_it_has_returned)
{
  const box_case_t &c = GetParam ();
  window_fixture f (c.model, nullptr, 800);
  ASSERT_TRUE (f.set_up);
  auto *tree = child<QTreeView> (*f.window, "wellsTreeView");
  tree->setCurrentIndex (tree->model ()->index (0, 0));
  std::set<QDialog *> looked_at;
  bool window_alive_under_dialog = true;
  f.watcher.on_dialog = [&] (QDialog *dialog) {
    if (looked_at.insert (dialog).second && c.in_dialog)
      c.in_dialog (dialog);
    if (job_ended_boxes (f.watcher) == 0)
      return; // kept up until "Job ended" has been answered
    window_alive_under_dialog = window_alive_under_dialog && !f.window.isNull ();
    dialog->reject ();
  };
  bool killed = false;
  QTimer::singleShot (100, [&] { killed = f.job->kill_job_process (); });
  c.open (*f.window);
  EXPECT_TRUE (killed);
  EXPECT_TRUE (window_alive_under_dialog);
  ASSERT_TRUE (f.wait_closed ());
  QTest::qWait (300);
  EXPECT_EQ (job_ended_boxes (f.watcher), 1) << box_texts (f.watcher);
  EXPECT_EQ (f.watcher.boxes.size (), 1u + c.own_boxes) << box_texts (f.watcher);
}

namespace
{
// Ok on a producer made injector without a phase: the dialog's refusal box.
void ok_without_phase (QDialog *dialog)
{
  auto *controls = qobject_cast<well_limits_dialog *> (dialog);
  if (controls == nullptr)
    return;
  child<QRadioButton> (*controls, "injectorWellRadioButton")->setChecked (true);
  QPushButton *ok = child<QDialogButtonBox> (*controls, "buttonBox")->button (QDialogButtonBox::Ok);
  QTimer::singleShot (0, controls, [controls, ok] { controls->button_clicked (ok); });
}
} // namespace

INSTANTIATE_TEST_SUITE_P (
  stand_in_job_window, job_killed_while_a_box_is_up,
  testing::Values (box_case_t {"shown_props_of_the_static_data_window", "compositional.data",
                               [] (job_window &w) {
                                 w.show_static_data_dialog ();
                                 w.static_data_window ()->shown_props_configuration_requested ();
                               },
                               nullptr, 0},
                   box_case_t {"shown_params", "black_oil.data",
                               [] (job_window &w) { w.show_configure_shown_well_params_dialog (); }, nullptr, 0},
                   box_case_t {"refused_run_box", "black_oil.data",
                               [] (job_window &w) {
                                 child<QDateTimeEdit> (w, "runToDateTimeEdit")
                                   ->setDateTime (QDateTime (QDate (2090, 1, 1), QTime (0, 0)));
                                 w.run_simulation_to_date ();
                               },
                               nullptr, 1},
                   box_case_t {"refusal_box_of_the_well_control_dialog", "black_oil.data",
                               [] (job_window &w) { w.show_well_control_dialog (); }, ok_without_phase, 1}),
  [] (const testing::TestParamInfo<box_case_t> &info) { return std::string (info.param.name); });
