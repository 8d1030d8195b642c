// The job window and the well control dialog against stand-in jobs: the
// window follows the job from its first pause to its end, every end is
// reported once and never destroys the window under a running dialog,
// closing never waits for the job; an Ok without edits in the well control
// dialog changes nothing in the job, read back through the requester.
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
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

#include "core/job_reaper.h"
#include "core/well_table_filter_model.h"
#include "core/well_table_model.h"
#include "gui/error_dialog.h"
#include "gui/job_window.h"
#include "gui/static_data_dialog.h"
#include "gui/well_limits_dialog.h"
#include "modal_watcher.h"
#include "screenshot.h"
#include "stand_in_job.h"
#include "well_dialog_edits.h"

namespace
{
constexpr int patience_ms = 90000;

template <class T>
T *child (QWidget &parent, const char *name)
{
  T *found = parent.findChild<T *> (name);
  EXPECT_NE (found, nullptr) << name;
  return found;
}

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

namespace
{
// Everything the well control dialog can change, read through the requester.
struct well_snapshot_t
{
  int status = -1, producer_target = -1, injector_target = -1, phase = -1;
  std::vector<bool> producer_enabled, injector_enabled, thermal_set;
  std::vector<double> producer_values, injector_values, thermal_values;
  double efficiency = -1;

  bool operator== (const well_snapshot_t &o) const
  {
    return std::tie (status, producer_target, injector_target, phase, producer_enabled, injector_enabled, thermal_set,
                     producer_values, injector_values, thermal_values, efficiency)
           == std::tie (o.status, o.producer_target, o.injector_target, o.phase, o.producer_enabled, o.injector_enabled,
                        o.thermal_set, o.producer_values, o.injector_values, o.thermal_values, o.efficiency);
  }
};

template <class Kind>
std::vector<Kind> all_kinds (int count)
{
  std::vector<Kind> kinds;
  for (int k = 0; k < count; ++k)
    kinds.push_back (static_cast<Kind> (k));
  return kinds;
}

well_snapshot_t snapshot (Orvapi_well_data_requester_t *r, int well)
{
  well_snapshot_t s;
  Orvapi_well_status_t status;
  Orvapi_producer_limit_t producer_target;
  Orvapi_injector_limit_t injector_target;
  Orvapi_phase_t phase;
  const auto producer = all_kinds<Orvapi_producer_limit_t> (ORVN_API_PRODUCER_LIMIT__INVALID);
  const auto injector = all_kinds<Orvapi_injector_limit_t> (ORVN_API_INJECTOR_LIMIT__INVALID);
  const auto thermal = all_kinds<Orvapi_thermal_injection_parameter_t> (ORVN_API_THERMAL_INJECTION_PARAMETER__INVALID);
  bool flags[16] = {};
  s.producer_values.resize (producer.size ());
  s.injector_values.resize (injector.size ());
  s.thermal_values.resize (thermal.size ());
  const Orvapi_error_t errors[] = {
    r->get_well_statuses (&well, 1, &status),
    r->get_producer_targets (&well, 1, &producer_target),
    r->get_injector_targets (&well, 1, &injector_target),
    r->get_injector_phases (&well, 1, &phase),
    r->get_producer_limit_values (&well, 1, producer.data (), int (producer.size ()), s.producer_values.data ()),
    r->get_injector_limit_values (&well, 1, injector.data (), int (injector.size ()), s.injector_values.data ()),
    r->get_injector_thermal_parameter_values (&well, 1, thermal.data (), int (thermal.size ()),
                                              s.thermal_values.data ()),
    r->get_well_efficiency_factors (&well, 1, &s.efficiency),
  };
  for (const Orvapi_error_t &error : errors)
    EXPECT_TRUE (error.ok ()) << error.description ();
  s.status = status;
  s.producer_target = producer_target;
  s.injector_target = injector_target;
  s.phase = phase;
  EXPECT_TRUE (r->get_producer_enabled_limits (&well, 1, producer.data (), int (producer.size ()), flags).ok ());
  s.producer_enabled.assign (flags, flags + producer.size ());
  EXPECT_TRUE (r->get_injector_enabled_limits (&well, 1, injector.data (), int (injector.size ()), flags).ok ());
  s.injector_enabled.assign (flags, flags + injector.size ());
  EXPECT_TRUE (r->get_injector_set_thermal_parameters (&well, 1, thermal.data (), int (thermal.size ()), flags).ok ());
  s.thermal_set.assign (flags, flags + thermal.size ());
  return s;
}

void PrintTo (const well_snapshot_t &s, std::ostream *out)
{
  out->precision (17);
  *out << "status " << s.status << " targets " << s.producer_target << "/" << s.injector_target << " phase " << s.phase
       << " efficiency " << s.efficiency << " producer";
  for (std::size_t k = 0; k < s.producer_values.size (); ++k)
    *out << " " << k << (s.producer_enabled[k] ? "+" : "-") << s.producer_values[k];
  *out << " injector";
  for (std::size_t k = 0; k < s.injector_values.size (); ++k)
    *out << " " << k << (s.injector_enabled[k] ? "+" : "-") << s.injector_values[k];
  *out << " thermal";
  for (std::size_t k = 0; k < s.thermal_values.size (); ++k)
    *out << " " << k << (s.thermal_set[k] ? "+" : "-") << s.thermal_values[k];
}

int click_ok (well_limits_dialog &dialog)
{
  child<QDialogButtonBox> (dialog, "buttonBox")->button (QDialogButtonBox::Ok)->click ();
  return dialog.result ();
}

// A stand-in job paused at its start with its static data loaded, for well
// control dialogs.
struct controls_fixture
{
  explicit controls_fixture (const char *model) : job (model)
  {
    loaded = job.ready () && static_data.load (job.static_requester ()).ok ();
    if (loaded)
      requester = job.well_requester ();
  }

  // The control dialog of one well (not yet shown).
  std::unique_ptr<well_limits_dialog> open (int well, const char *name)
  {
    return std::make_unique<well_limits_dialog> (requester, static_data.math_model_type, well, name, static_data);
  }

  stand_in_job job;
  modal_watcher watcher;
  static_data_struct_t static_data;
  Orvapi_well_data_requester_t *requester = nullptr;
  bool loaded = false;
};
} // namespace

TEST (stand_in_well_controls, ok_without_edits_changes_nothing)
{
  controls_fixture f ("well_controls_si.data");
  ASSERT_TRUE (f.loaded);
  Orvapi_well_data_requester_t *requester = f.requester;
  const char *names[] = {"PROD1", "WINJ", "GINJ", "PROD2"};
  for (int well = 0; well < 4; ++well)
    {
      SCOPED_TRACE (names[well]);
      const well_snapshot_t before = snapshot (requester, well);
      const auto dialog = f.open (well, names[well]);
      EXPECT_FALSE (dialog->is_view_only ());
      if (well == 0)
        {
          const QString path = save_screenshot (*dialog, "well_limits_dialog_stand_in");
          EXPECT_FALSE (is_blank (QImage (path)));
        }
      EXPECT_EQ (click_ok (*dialog), QDialog::Accepted);
      EXPECT_EQ (snapshot (requester, well), before);
    }
  EXPECT_TRUE (f.watcher.boxes.empty ());

  // An edit does reach the job.
  const auto dialog = f.open (0, "PROD1");
  child<QDoubleSpinBox> (*dialog, "producerBHPLimitSpinBox")->setValue (11111111.125);
  EXPECT_EQ (click_ok (*dialog), QDialog::Accepted);
  EXPECT_DOUBLE_EQ (snapshot (requester, 0).producer_values[ORVN_API_PRODUCER_LIMIT__BHP], 11111111.125);
}

// The user makes a producer an injector and forgets its phase: the dialog
// says so before anything reaches the job, and keeps what was entered; the
// phase chosen, the same dialog turns the producer into an injector. A
// well the job knows a phase of needs none chosen.
TEST (stand_in_well_controls, a_missing_phase_is_refused_before_sending_and_can_be_chosen_after)
{
  controls_fixture f ("black_oil.data");
  ASSERT_TRUE (f.loaded);
  Orvapi_well_data_requester_t *requester = f.requester;
  const well_snapshot_t before = snapshot (requester, 0);
  ASSERT_EQ (before.status, ORVN_WELL_STATUS__PRODUCER);
  const auto dialog = f.open (0, "P1");
  dialog->show ();
  child<QRadioButton> (*dialog, "injectorWellRadioButton")->setChecked (true);
  child<QCheckBox> (*dialog, "injectorRateLimitCheckBox")->setChecked (true);
  child<QDoubleSpinBox> (*dialog, "injectorRateLimitSpinBox")->setValue (400);
  click_ok (*dialog);
  ASSERT_EQ (f.watcher.boxes.size (), 1u);
  EXPECT_EQ (f.watcher.boxes[0].title, "Error");
  EXPECT_EQ (f.watcher.boxes[0].text, "Well 'P1' has no injection phase: choose one.");
  EXPECT_TRUE (dialog->isVisible ());
  EXPECT_EQ (child<QDoubleSpinBox> (*dialog, "injectorRateLimitSpinBox")->value (), 400);
  EXPECT_EQ (snapshot (requester, 0), before);

  // With the phase chosen in the same dialog, the producer becomes an injector.
  QComboBox *phase = child<QComboBox> (*dialog, "injectorPhaseComboBox");
  phase->setCurrentIndex (phase->findData (int (ORVN_API_PHASE__WATER)));
  ASSERT_GE (phase->currentIndex (), 0);
  EXPECT_EQ (click_ok (*dialog), QDialog::Accepted);
  const well_snapshot_t injector = snapshot (requester, 0);
  EXPECT_EQ (injector.status, ORVN_WELL_STATUS__INJECTOR);
  EXPECT_EQ (injector.phase, ORVN_API_PHASE__WATER);
  EXPECT_EQ (injector.injector_values[ORVN_API_INJECTOR_LIMIT__RATE], 400);

  // The water injector I1, shut and opened again as an injector (a shut
  // well's limits are not loaded: its rate limit is given again): the job
  // still holds its phase and target, so none need be chosen.
  for (const char *radio : {"shutWellRadioButton", "injectorWellRadioButton"})
    {
      SCOPED_TRACE (radio);
      const auto again = f.open (2, "I1");
      again->show ();
      child<QRadioButton> (*again, radio)->setChecked (true);
      child<QCheckBox> (*again, "injectorRateLimitCheckBox")->setChecked (true);
      child<QDoubleSpinBox> (*again, "injectorRateLimitSpinBox")->setValue (400);
      EXPECT_EQ (click_ok (*again), QDialog::Accepted);
    }
  EXPECT_EQ (f.watcher.boxes.size (), 1u) << f.watcher.boxes.back ().text.toStdString ();
  const well_snapshot_t after = snapshot (requester, 2);
  EXPECT_EQ (after.status, ORVN_WELL_STATUS__INJECTOR);
  EXPECT_EQ (after.phase, ORVN_API_PHASE__WATER);
  EXPECT_EQ (after.injector_values[ORVN_API_INJECTOR_LIMIT__RATE], 400);
}

// Oks the job used to take in part, on the example models: each is refused
// (by the dialog before sending, or by the job part-way, the well then put
// back), the dialog stays open with the input, the job's controls are as
// they were, also after a step, and a sound change of another well then
// goes through.
TEST (stand_in_well_controls, a_refused_ok_leaves_the_job_as_it_was_also_after_a_step)
{
  struct case_t
  {
    const char *model;
    int well;
    const char *name;
    well_dialog_edit_t edit;
    std::vector<const char *> text_parts;
    const char *kept_spin; // holds 500 after the refusal
    int other;
    const char *other_name;
  };
  const case_t cases[] = {
    {"black_oil.data", 3, "P3", make_injector (ORVN_API_PHASE__WATER, 0),
     {"Well 'P3': the efficiency factor must be above 0 and at most 1."}, "injectorRateLimitSpinBox", 2, "I1"},
    {"compositional.data", 0, "PROD",
     [] (well_limits_dialog &d) {
       make_injector (ORVN_API_PHASE__WATER, 1) (d);
       auto *targets = child<QComboBox> (d, "injectorTargetComboBox");
       targets->setCurrentIndex (targets->findData (int (ORVN_API_INJECTOR_LIMIT__THP)));
       child<QCheckBox> (d, "injectorTHPLimitCheckBox")->setChecked (true);
       child<QDoubleSpinBox> (d, "injectorTHPLimitSpinBox")->setValue (100);
     },
     {"Error: well 'PROD': injector target ", " is not supported", "\nNothing was changed: well 'PROD' keeps the "
                                                                    "controls it had."},
     "injectorRateLimitSpinBox", 1, "GINJ"},
    {"black_oil.data", 0, "P1",
     [] (well_limits_dialog &d) {
       child<QDoubleSpinBox> (d, "producerOilRateLimitSpinBox")->setValue (500);
       child<QDoubleSpinBox> (d, "wefacProdSpinBox")->setValue (0);
     },
     {"Well 'P1': the efficiency factor must be above 0 and at most 1."}, "producerOilRateLimitSpinBox", 1, "P2"},
    {"thermal_compositional.data", 0, "HP1", make_injector (ORVN_API_PHASE__GAS, 1),
     {"Well 'HP1': the model has no gas phase: choose another injection phase."}, "injectorRateLimitSpinBox", 1,
     "STM1"},
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.name);
      controls_fixture f (c.model);
      ASSERT_TRUE (f.loaded);
      const well_snapshot_t before = snapshot (f.requester, c.well);
      QImage box;
      f.watcher.on_box = [&box] (QMessageBox *shown) { box = shown->grab ().toImage (); };
      auto dialog = f.open (c.well, c.name);
      dialog->show ();
      c.edit (*dialog);
      EXPECT_NE (click_ok (*dialog), QDialog::Accepted);
      ASSERT_EQ (f.watcher.boxes.size (), 1u);
      for (const char *part : c.text_parts)
        EXPECT_TRUE (f.watcher.boxes[0].text.contains (part)) << f.watcher.boxes[0].text.toStdString ();
      EXPECT_TRUE (dialog->isVisible ());
      EXPECT_EQ (child<QDoubleSpinBox> (*dialog, c.kept_spin)->value (), 500);
      EXPECT_EQ (snapshot (f.requester, c.well), before);
      const QString shot = save_screenshot (*dialog, QString ("well_limits_dialog_refused_%1").arg (c.name));
      EXPECT_FALSE (is_blank (QImage (shot)));
      box.save (QDir (DEMO_TEST_OUTPUT).filePath (QString ("well_limits_dialog_refused_%1_box.png").arg (c.name)));
      dialog.reset (); // cancelled

      ASSERT_TRUE (f.job.run_to_next_report ().ok ());
      EXPECT_EQ (snapshot (f.requester, c.well), before);
      const auto other = f.open (c.other, c.other_name);
      child<QDoubleSpinBox> (*other, "wefacProdSpinBox")->setValue (0.8);
      child<QDoubleSpinBox> (*other, "wefacInjSpinBox")->setValue (0.8);
      EXPECT_EQ (click_ok (*other), QDialog::Accepted);
      EXPECT_EQ (f.watcher.boxes.size (), 1u) << f.watcher.boxes.back ().text.toStdString ();
      EXPECT_EQ (snapshot (f.requester, c.other).efficiency, 0.8);
      EXPECT_EQ (snapshot (f.requester, c.well), before);
    }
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
