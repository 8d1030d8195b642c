// The well control dialog and its load and apply over hand-made wells: an
// Ok without edits changes nothing, a failed load allows no Ok, the apply
// stops at its first failure, nothing unchosen is sent, what the dialog or
// the job's check refuses keeps the dialog open; the injected gas
// composition and its dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "core/well_controls.h"
#include "fake_well_controls.h"
#include "gui/inj_gas_composition_dialog.h"
#include "gui/well_limits_dialog.h"
#include "modal_watcher.h"
#include "named_child.h"
#include "screenshot.h"
#include "well_dialog_edits.h"

namespace
{
// A producer on a target the dialog cannot show (RESV) with a limit it
// cannot show (DRAW), SI-sized values and an efficiency factor below 1.
fake_well_t resv_producer ()
{
  fake_well_t well;
  well.status = ORVN_WELL_STATUS__PRODUCER;
  well.producer_target = ORVN_API_PRODUCER_LIMIT__RESV;
  well.producer[ORVN_API_PRODUCER_LIMIT__RESV] = {true, 1500.0};
  well.producer[ORVN_API_PRODUCER_LIMIT__DRAW] = {true, 4.0e6};
  well.producer[ORVN_API_PRODUCER_LIMIT__BHP] = {true, 12345678.9};
  well.producer[ORVN_API_PRODUCER_LIMIT__ORAT] = {true, 900.1234567891};
  well.producer[ORVN_API_PRODUCER_LIMIT__WRAT] = {false, 77.0}; // disabled, keeps its value
  well.efficiency = 0.9375;
  return well;
}

// A steam injector of a thermal model with every kind of row set.
fake_well_t thermal_injector ()
{
  fake_well_t well;
  well.status = ORVN_WELL_STATUS__INJECTOR;
  well.phase = ORVN_API_PHASE__GAS;
  well.injector_target = ORVN_API_INJECTOR_LIMIT__RESV;
  well.injector[ORVN_API_INJECTOR_LIMIT__RESV] = {true, 900.0};
  well.injector[ORVN_API_INJECTOR_LIMIT__BHP] = {true, 33333333.3};
  well.injector[ORVN_API_INJECTOR_LIMIT__PFVR] = {true, 0.5};
  well.thermal[ORVN_API_THERMAL_INJECTION_PARAMETER__STEAM_QUALITY] = {true, 0.75};
  well.thermal[ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE] = {true, 473.15};
  well.efficiency = 0.85;
  well.composition = {0.2, 0.3, 0.5};
  return well;
}

struct dialog_fixture : testing::Test
{
  fake_well_controls_t fake;
  static_data_struct_t static_data;
  modal_watcher watcher;

  void SetUp () override
  {
    static_data.hydrocarbon_component_count = 3;
    static_data.hydrocarbon_component_names = {Orvapi_string ("C1"), Orvapi_string ("C4"), Orvapi_string ("C12")};
    static_data.default_producer_bhp_limit = 1.0e7;
    static_data.default_injector_bhp_limit = 4.5e7;
    static_data.water_present = 1;
    static_data.oil_present = 1;
    static_data.gas_present = 1;
  }

  std::unique_ptr<well_limits_dialog>
  open (const fake_well_t &well, Orvapi_math_model_type_t type = ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL)
  {
    fake.wells = {well};
    auto dialog = std::make_unique<well_limits_dialog> (&fake, type, 0, "W1", static_data);
    fake.calls.clear ();
    return dialog;
  }

  // The dialog of a well, shown, with no box seen yet; each box is grabbed
  // into *box before it is closed (to picture it beside the dialog).
  std::unique_ptr<well_limits_dialog> open_shown (const fake_well_t &well, QImage *box)
  {
    watcher.boxes.clear ();
    watcher.on_box = [box] (QMessageBox *shown) { *box = shown->grab ().toImage (); };
    auto dialog = open (well);
    dialog->show ();
    return dialog;
  }

  // Clicks Ok (or Cancel) and gives the dialog's result.
  static int click (well_limits_dialog &dialog, QDialogButtonBox::StandardButton which)
  {
    auto *box = dialog.findChild<QDialogButtonBox *> ("buttonBox");
    box->button (which)->click ();
    return dialog.result ();
  }

  std::vector<std::string> writes () const
  {
    std::vector<std::string> names;
    for (const std::string &name : fake.call_names ())
      if (name.rfind ("get_", 0) != 0)
        names.push_back (name);
    return names;
  }
};

} // namespace

TEST_F (dialog_fixture, ok_without_edits_changes_nothing_for_a_producer)
{
  const fake_well_t before = resv_producer ();
  auto dialog = open (before);
  EXPECT_FALSE (dialog->is_view_only ());
  // Values two decimals or a 9999 maximum could not hold are shown whole.
  EXPECT_DOUBLE_EQ (child<QDoubleSpinBox> (*dialog, "producerBHPLimitSpinBox")->value (), 12345678.9);
  // RESV, which the combo does not offer, is shown as the current choice.
  auto *target = child<QComboBox> (*dialog, "producerTargetComboBox");
  EXPECT_EQ (target->currentText (), "RESV");
  EXPECT_EQ (target->toolTip (), "In force: RESV (kept unless another is chosen)");

  EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
  EXPECT_EQ (fake.wells[0], before);
  EXPECT_EQ (writes (),
             (std::vector<std::string> {"set_new_well_statuses", "disable_producer_limits", "enable_producer_limits",
                                        "set_well_efficiency_factors", "check_new_controls"}));
  // Only the kinds the dialog shows are disabled; loaded values go back exactly.
  EXPECT_EQ (fake.find ("disable_producer_limits")->kinds, (std::vector<int> {1, 2, 0, 3, 5, 6}));
  EXPECT_EQ (fake.find ("enable_producer_limits")->kinds, (std::vector<int> {1, 5}));
  EXPECT_EQ (fake.find ("enable_producer_limits")->values, (std::vector<double> {900.1234567891, 12345678.9}));
  EXPECT_TRUE (watcher.boxes.empty ());
}

TEST_F (dialog_fixture, ok_without_edits_changes_nothing_for_a_thermal_gas_injector)
{
  const fake_well_t before = thermal_injector ();
  auto dialog = open (before);
  EXPECT_TRUE (child<QPushButton> (*dialog, "injGasCompositionButton")->isVisibleTo (dialog.get ()));
  EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
  EXPECT_EQ (fake.wells[0], before);
  // The target the combo lacks is not sent, the composition nobody edited neither.
  EXPECT_EQ (fake.count_of ("set_injector_targets"), 0);
  EXPECT_EQ (fake.count_of ("set_injected_gas_composition"), 0);
  EXPECT_EQ (fake.find ("set_injector_phases")->kinds, (std::vector<int> {ORVN_API_PHASE__GAS}));
  EXPECT_EQ (fake.find ("disable_injector_limits")->kinds, (std::vector<int> {0, 2, 3}));
  EXPECT_EQ (fake.find ("set_injector_thermal_parameters")->values, (std::vector<double> {0.75, 473.15}));
}

TEST_F (dialog_fixture, edits_are_sent_as_edited)
{
  auto dialog = open (resv_producer ());
  child<QDoubleSpinBox> (*dialog, "producerBHPLimitSpinBox")->setValue (2.5e7);
  child<QCheckBox> (*dialog, "producerWaterRateLimitCheckBox")->setChecked (true);
  child<QComboBox> (*dialog, "producerTargetComboBox")->setCurrentIndex (0); // Oil Rate
  child<QDoubleSpinBox> (*dialog, "wefacProdSpinBox")->setValue (0.123456);
  EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
  const fake_well_t &after = fake.wells[0];
  EXPECT_EQ (after.producer_target, ORVN_API_PRODUCER_LIMIT__ORAT);
  EXPECT_EQ (after.producer.at (ORVN_API_PRODUCER_LIMIT__BHP), (fake_limit_t {true, 2.5e7}));
  EXPECT_EQ (after.producer.at (ORVN_API_PRODUCER_LIMIT__WRAT), (fake_limit_t {true, 77.0}));
  EXPECT_EQ (after.producer.at (ORVN_API_PRODUCER_LIMIT__DRAW), (fake_limit_t {true, 4.0e6}));
  EXPECT_DOUBLE_EQ (after.efficiency, 0.123456);
}

TEST_F (dialog_fixture, cancel_sends_nothing)
{
  auto dialog = open (resv_producer ());
  child<QDoubleSpinBox> (*dialog, "producerBHPLimitSpinBox")->setValue (1.0);
  EXPECT_EQ (click (*dialog, QDialogButtonBox::Cancel), QDialog::Rejected);
  EXPECT_TRUE (fake.calls.empty ());
}

TEST_F (dialog_fixture, a_failed_load_opens_view_only_and_ok_sends_nothing)
{
  struct case_t
  {
    fake_well_t well;
    const char *failing;
    std::pair<const char *, int> forced;
  };
  const case_t cases[] = {
    {resv_producer (), "get_well_statuses", {}},
    {resv_producer (), "get_well_first_active_statuses", {}},
    {resv_producer (), "get_producer_targets", {}},
    {resv_producer (), "get_producer_enabled_limits", {}},
    {resv_producer (), "get_producer_limit_values", {}},
    {resv_producer (), "get_well_efficiency_factors", {}},
    {thermal_injector (), "get_injector_phases", {}},
    {thermal_injector (), "get_injector_targets", {}},
    {thermal_injector (), "get_injector_limit_values", {}},
    {thermal_injector (), "get_injector_set_thermal_parameters", {}},
    {thermal_injector (), "get_injector_thermal_parameter_values", {}},
    // Values no job should answer.
    {resv_producer (), "", {"get_producer_targets", ORVN_API_PRODUCER_LIMIT__INVALID}},
    {thermal_injector (), "", {"get_injector_phases", ORVN_API_PHASE__INVALID}},
    {thermal_injector (), "", {"get_injector_targets", ORVN_API_INJECTOR_LIMIT__INVALID}},
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (std::string (c.failing) + (c.forced.first != nullptr ? c.forced.first : ""));
      fake.failing = {c.failing};
      fake.forced_answers.clear ();
      if (c.forced.first != nullptr)
        fake.forced_answers[c.forced.first] = c.forced.second;
      watcher.boxes.clear ();
      auto dialog = open (c.well);
      EXPECT_TRUE (dialog->is_view_only ());
      ASSERT_EQ (watcher.boxes.size (), 1u);
      EXPECT_EQ (watcher.boxes[0].title, "Error");
      EXPECT_TRUE (watcher.boxes[0].text.startsWith ("Error: "));
      auto *box = child<QDialogButtonBox> (*dialog, "buttonBox");
      EXPECT_FALSE (box->button (QDialogButtonBox::Ok)->isEnabled ());
      dialog->button_clicked (box->button (QDialogButtonBox::Ok)); // even if it were reached
      EXPECT_TRUE (writes ().empty ());
      EXPECT_EQ (fake.wells[0], c.well);
    }
}

// A load that finds the job lost (ended, or out of reach) asks nothing
// more and reports nothing itself (the job's window tells the end, once):
// the dialog shows that nothing can be changed, with its Ok disabled.
TEST_F (dialog_fixture, a_load_that_finds_the_job_lost_asks_nothing_more)
{
  const std::pair<const char *, int> cases[] = {
    {"get_well_statuses", 33},
    {"get_producer_limit_values", 5},
    {"get_injector_targets", 35},
    {"get_well_efficiency_factors", 33},
  };
  for (const auto &[failing, code] : cases)
    {
      SCOPED_TRACE (failing);
      fake.failing = {failing};
      fake.failure_codes = {{failing, code}};
      fake.wells = {resv_producer ()};
      fake.calls.clear ();
      well_limits_dialog dialog (&fake, ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL, 0, "W1", static_data);
      EXPECT_EQ (dialog.lost_job ().id (), code);
      EXPECT_EQ (fake.call_names ().back (), failing);
      EXPECT_EQ (fake.count_of (failing), 1);
      EXPECT_TRUE (watcher.boxes.empty ()) << watcher.boxes.front ().text.toStdString ();
      dialog.show ();
      EXPECT_FALSE (child<QDialogButtonBox> (dialog, "buttonBox")->button (QDialogButtonBox::Ok)->isEnabled ());
      EXPECT_EQ (child<QLabel> (dialog, "jobEndedLabel")->text (), "The job has ended: nothing can be changed.");
      EXPECT_TRUE (child<QLabel> (dialog, "jobEndedLabel")->isVisible ());
    }
  // Another failure is reported as before, and finds no job lost.
  fake.failing = {"get_producer_limit_values"};
  fake.failure_codes.clear ();
  auto dialog = open (resv_producer ());
  EXPECT_TRUE (dialog->lost_job ().ok ());
  EXPECT_EQ (watcher.boxes.size (), 1u);
}

// A well's parts of another kind are read too (to put them back); a value
// outside its enumeration there only means the well has none of it: the
// dialog opens editable, and an Ok without edits changes nothing.
TEST_F (dialog_fixture, values_of_another_kind_outside_their_enumeration_mean_none)
{
  fake.forced_answers = {{"get_injector_phases", 77}, {"get_injector_targets", -1}};
  auto dialog = open (resv_producer ());
  EXPECT_FALSE (dialog->is_view_only ());
  EXPECT_TRUE (watcher.boxes.empty ());
  EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
  EXPECT_EQ (fake.wells[0], resv_producer ());

  fake.forced_answers = {{"get_producer_targets", 40}};
  fake_well_t shut = resv_producer ();
  shut.status = ORVN_WELL_STATUS__SHUT;
  dialog = open (shut);
  EXPECT_FALSE (dialog->is_view_only ());
  EXPECT_TRUE (watcher.boxes.empty ());
}

TEST_F (dialog_fixture, nothing_unchosen_is_sent)
{
  // A well of status none: no radio button, no page; Ok sends nothing.
  fake_well_t none = resv_producer ();
  none.status = ORVN_WELL_STATUS__NONE;
  auto dialog = open (none);
  EXPECT_FALSE (child<QStackedWidget> (*dialog, "controlsStackedWidget")->isVisibleTo (dialog.get ()));
  EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
  EXPECT_TRUE (writes ().empty ());

  // A shut well made producer without a chosen target keeps its target:
  // a target the combo lists is shown, and sent as it is; one it does not
  // list (RESV) is not sent.
  for (const int target : {ORVN_API_PRODUCER_LIMIT__BHP, ORVN_API_PRODUCER_LIMIT__RESV})
    {
      SCOPED_TRACE (target);
      fake_well_t shut = resv_producer ();
      shut.status = ORVN_WELL_STATUS__SHUT;
      shut.producer_target = target;
      dialog = open (shut);
      child<QRadioButton> (*dialog, "producerWellRadioButton")->setChecked (true);
      EXPECT_EQ (child<QStackedWidget> (*dialog, "controlsStackedWidget")->currentIndex (), 0);
      EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
      if (const sent_call_t *sent = fake.find ("set_producer_targets"))
        {
          EXPECT_EQ (sent->kinds, std::vector<int> ({target}));
        }
      EXPECT_EQ (fake.count_of ("set_producer_targets"), target == ORVN_API_PRODUCER_LIMIT__RESV ? 0 : 1);
      EXPECT_EQ (fake.wells[0].producer_target, target);
      EXPECT_EQ (fake.wells[0].status, ORVN_WELL_STATUS__PRODUCER);
    }
}

// What the well lacks for its new status is refused before anything is
// sent: the dialog stays open with the user's input, and once the choice is
// made Ok goes through.
TEST_F (dialog_fixture, a_missing_target_or_phase_keeps_the_dialog_and_its_input)
{
  fake_well_t producer = resv_producer ();
  producer.phase = ORVN_API_PHASE__INVALID; // never injected
  auto dialog = open (producer);
  dialog->show ();
  child<QRadioButton> (*dialog, "injectorWellRadioButton")->setChecked (true);
  child<QCheckBox> (*dialog, "injectorRateLimitCheckBox")->setChecked (true);
  child<QDoubleSpinBox> (*dialog, "injectorRateLimitSpinBox")->setValue (250);
  click (*dialog, QDialogButtonBox::Ok);
  ASSERT_EQ (watcher.boxes.size (), 1u);
  EXPECT_EQ (watcher.boxes[0].title, "Error");
  EXPECT_EQ (watcher.boxes[0].text, "Well 'W1' has no injection phase: choose one.");
  EXPECT_TRUE (dialog->isVisible ());
  EXPECT_TRUE (writes ().empty ());
  EXPECT_TRUE (child<QRadioButton> (*dialog, "injectorWellRadioButton")->isChecked ());
  EXPECT_TRUE (child<QCheckBox> (*dialog, "injectorRateLimitCheckBox")->isChecked ());
  EXPECT_EQ (child<QDoubleSpinBox> (*dialog, "injectorRateLimitSpinBox")->value (), 250);

  // The phase chosen, the job's injector target in force serves.
  child<QComboBox> (*dialog, "injectorPhaseComboBox")->setCurrentIndex (0); // Water
  EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
  EXPECT_EQ (watcher.boxes.size (), 1u);
  EXPECT_EQ (fake.wells[0].status, ORVN_WELL_STATUS__INJECTOR);
  EXPECT_EQ (fake.wells[0].phase, ORVN_API_PHASE__WATER);
  EXPECT_EQ (fake.wells[0].injector.at (ORVN_API_INJECTOR_LIMIT__RATE), (fake_limit_t {true, 250}));

  // Targets the job has none of, for each kind of well.
  struct target_case
  {
    const char *radio;
    int fake_well_t::*target;
    int none;
    const char *message;
  };
  const target_case cases[] = {
    {"producerWellRadioButton", &fake_well_t::producer_target, ORVN_API_PRODUCER_LIMIT__INVALID,
     "Well 'W1' has no producer target: choose one."},
    {"injectorWellRadioButton", &fake_well_t::injector_target, ORVN_API_INJECTOR_LIMIT__INVALID,
     "Well 'W1' has no injector target: choose one."},
  };
  for (const target_case &c : cases)
    {
      SCOPED_TRACE (c.radio);
      watcher.boxes.clear ();
      fake_well_t shut = resv_producer ();
      shut.status = ORVN_WELL_STATUS__SHUT;
      shut.*c.target = c.none;
      dialog = open (shut);
      dialog->show ();
      child<QRadioButton> (*dialog, c.radio)->setChecked (true);
      child<QComboBox> (*dialog, "injectorPhaseComboBox")->setCurrentIndex (0);
      click (*dialog, QDialogButtonBox::Ok);
      ASSERT_EQ (watcher.boxes.size (), 1u);
      EXPECT_EQ (watcher.boxes[0].text, c.message);
      EXPECT_TRUE (dialog->isVisible ());
      EXPECT_TRUE (writes ().empty ());
    }
}

namespace
{
// A producer on a gas rate target with its gas rate and BHP limits.
fake_well_t gas_rate_producer ()
{
  fake_well_t well;
  well.status = ORVN_WELL_STATUS__PRODUCER;
  well.producer_target = ORVN_API_PRODUCER_LIMIT__GRAT;
  well.producer[ORVN_API_PRODUCER_LIMIT__GRAT] = {true, 150000.0};
  well.producer[ORVN_API_PRODUCER_LIMIT__BHP] = {true, 90.0};
  return well;
}

} // namespace

// A target whose limit is not ticked is refused before anything is sent,
// wherever the target comes from (chosen, loaded, or in force in the job);
// a BHP target has the default BHP limit, and a target the dialog shows no
// row of is left to the job.
TEST_F (dialog_fixture, a_target_without_its_enabled_limit_keeps_the_dialog_and_sends_nothing)
{
  const auto untick = [] (const char *box) {
    return [box] (well_limits_dialog &d) { child<QCheckBox> (d, box)->setChecked (false); };
  };
  // Shut on a gas rate target whose limit the job holds disabled.
  fake_well_t shut_on_grat = gas_rate_producer ();
  shut_on_grat.status = ORVN_WELL_STATUS__SHUT;
  shut_on_grat.producer[ORVN_API_PRODUCER_LIMIT__GRAT].enabled = false;
  fake_well_t injector = gas_rate_producer ();
  injector.status = ORVN_WELL_STATUS__INJECTOR;
  injector.injector[ORVN_API_INJECTOR_LIMIT__RATE] = {true, 120000.0};
  fake_well_t bhp_target = gas_rate_producer ();
  bhp_target.producer_target = ORVN_API_PRODUCER_LIMIT__BHP;
  struct case_t
  {
    const char *name;
    fake_well_t well;
    std::function<void (well_limits_dialog &)> edit;
    const char *message; // null: sent and accepted
  };
  const case_t cases[] = {
    {"loaded target unticked", gas_rate_producer (), untick ("producerGasRateLimitCheckBox"), "Gas Rate"},
    {"chosen target unticked", gas_rate_producer (),
     [] (well_limits_dialog &d) { child<QComboBox> (d, "producerTargetComboBox")->setCurrentIndex (0); }, "Oil Rate"},
    {"target in force in the job", shut_on_grat,
     [] (well_limits_dialog &d) {
       child<QRadioButton> (d, "producerWellRadioButton")->setChecked (true);
       child<QCheckBox> (d, "producerOilRateLimitCheckBox")->setChecked (true);
     },
     "Gas Rate"},
    {"injector target unticked", injector, untick ("injectorRateLimitCheckBox"), "Rate"},
    {"a BHP target without its row", bhp_target, untick ("producerBHPLimitCheckBox"), nullptr},
    {"a target without a row", resv_producer (),
     [] (well_limits_dialog &d) {
       for (const control_row_spec_t &row : producer_rows)
         child<QCheckBox> (d, row.check_box)->setChecked (false);
     },
     nullptr},
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.name);
      QImage box;
      auto dialog = open_shown (c.well, &box);
      c.edit (*dialog);
      click (*dialog, QDialogButtonBox::Ok);
      if (c.message == nullptr)
        {
          EXPECT_TRUE (watcher.boxes.empty ());
          EXPECT_EQ (dialog->result (), QDialog::Accepted);
          EXPECT_FALSE (writes ().empty ());
          continue;
        }
      ASSERT_EQ (watcher.boxes.size (), 1u);
      EXPECT_EQ (watcher.boxes[0].title, "Error");
      EXPECT_EQ (watcher.boxes[0].text,
                 QString ("Well 'W1': the target %1 has no enabled limit: tick its row or choose another target.")
                   .arg (c.message));
      EXPECT_TRUE (dialog->isVisible ());
      EXPECT_TRUE (writes ().empty ());
      EXPECT_EQ (fake.wells[0], c.well);
      if (std::string (c.name) == "loaded target unticked")
        {
          const QString path = save_with_box (*dialog, box, "well_limits_dialog_target_without_limit");
          ASSERT_FALSE (path.isEmpty ());
          EXPECT_FALSE (is_blank (QImage (path)));
        }
    }
}

// Edits on a page an Ok will not send (the page of another status than
// the one chosen) are named before anything is sent: the dialog stays with
// its input, and a second Ok sends the chosen status without them. A value
// changed and changed back, or typed into a row left unticked, is no edit.
// Whatever of them changes after they were named (a value, a tick, a
// target), under the same names or not, is named again by the next Ok; the
// one after it sends. Changed and changed back after the warning, they are
// those named: the second Ok sends.
TEST_F (dialog_fixture, edits_on_the_page_not_sent_are_named_before_sending)
{
  struct case_t
  {
    const char *name;
    fake_well_t well;
    std::vector<well_dialog_edit_t> edits;
    int status_sent;
    const char *message; // null: sent at the first Ok
    // Made after the warning, before the second Ok.
    std::vector<well_dialog_edit_t> after_told = {};
    const char *told_again = nullptr; // null: the second Ok sends
  };
  const fake_well_t producer = resv_producer ();
  // Back on the producer page for an edit, then Injector again.
  const auto on_producer_page = [] (std::vector<well_dialog_edit_t> edits) {
    edits.insert (edits.begin (), pick_status ("producerWellRadioButton"));
    edits.push_back (pick_status ("injectorWellRadioButton"));
    return edits;
  };
  const char *oil_rate_not_sent = "Well 'W1' is sent as an injector: the changes on the producer page (Oil Rate) are "
                                  "not sent.\nPress OK again to send it without them.";
  const char *target_not_sent = "Well 'W1' is sent as an injector: the changes on the producer page (Target) are not "
                                "sent.\nPress OK again to send it without them.";
  const case_t cases[] = {
    {"producer edits, then Injector",
     producer,
     {pick_value ("producerTargetComboBox", ORVN_API_PRODUCER_LIMIT__ORAT),
      set_value ("producerOilRateLimitSpinBox", 500), press ("defaultProdBHPButton"),
      set_value ("wefacProdSpinBox", 0.5), make_injector (ORVN_API_PHASE__WATER, 1)},
     ORVN_WELL_STATUS__INJECTOR,
     "Well 'W1' is sent as an injector: the changes on the producer page (Target, Oil Rate, BHP, WEFAC) are not "
     "sent.\nPress OK again to send it without them."},
    {"injector edits, then Producer",
     thermal_injector (),
     {press ("injGasCompositionButton"), pick_value ("injectorPhaseComboBox", ORVN_API_PHASE__WATER),
      pick_value ("injectorTargetComboBox", ORVN_API_INJECTOR_LIMIT__BHP), set_tick ("injectorBHPLimitCheckBox", false),
      set_tick ("thermalPressureCheckBox", true), set_value ("thermalSteamQualitySpinBox", 0.5),
      set_value ("wefacInjSpinBox", 0.5), pick_status ("producerWellRadioButton"),
      pick_value ("producerTargetComboBox", ORVN_API_PRODUCER_LIMIT__BHP)},
     ORVN_WELL_STATUS__PRODUCER,
     "Well 'W1' is sent as a producer: the changes on the injector page (Target, Phase, BHP, Steam Quality, "
     "Pressure, WEFAC, Injected Gas Composition) are not sent.\nPress OK again to send it without them."},
    {"edits on both pages, then Shut",
     producer,
     {set_tick ("producerWaterRateLimitCheckBox", true), pick_status ("injectorWellRadioButton"),
      set_tick ("injectorRateLimitCheckBox", true), set_value ("injectorRateLimitSpinBox", 250),
      pick_status ("shutWellRadioButton")},
     ORVN_WELL_STATUS__SHUT,
     "Well 'W1' is sent as shut: the changes on the producer page (Water Rate) and on the injector page (Rate) are "
     "not sent.\nPress OK again to send it without them."},
    {"producer edits, then Stop",
     producer,
     {set_tick ("producerBHPLimitCheckBox", false), pick_status ("stopWellRadioButton")},
     ORVN_WELL_STATUS__STOP,
     "Well 'W1' is sent as stopped: the changes on the producer page (BHP) are not sent.\nPress OK again to send it "
     "without them."},
    {"edits changed back, then Injector",
     producer,
     {set_value ("producerBHPLimitSpinBox", 1.0), set_value ("producerBHPLimitSpinBox", 12345678.9),
      set_tick ("producerWaterRateLimitCheckBox", true), set_value ("producerWaterRateLimitSpinBox", 5),
      set_tick ("producerWaterRateLimitCheckBox", false),
      pick_value ("producerTargetComboBox", ORVN_API_PRODUCER_LIMIT__ORAT),
      pick_value ("producerTargetComboBox", ORVN_API_PRODUCER_LIMIT__RESV), set_value ("wefacProdSpinBox", 0.5),
      set_value ("wefacProdSpinBox", 0.9375), make_injector (ORVN_API_PHASE__WATER, 1)},
     ORVN_WELL_STATUS__INJECTOR,
     nullptr},
    {"injector edits changed back, then Shut",
     thermal_injector (),
     {pick_value ("injectorPhaseComboBox", ORVN_API_PHASE__WATER),
      pick_value ("injectorPhaseComboBox", ORVN_API_PHASE__GAS), set_tick ("injectorBHPLimitCheckBox", false),
      set_tick ("injectorBHPLimitCheckBox", true), pick_status ("shutWellRadioButton")},
     ORVN_WELL_STATUS__SHUT,
     nullptr},
    {"no edits on the other page",
     producer,
     {make_injector (ORVN_API_PHASE__WATER, 1)},
     ORVN_WELL_STATUS__INJECTOR,
     nullptr},
    {"a value typed after the warning",
     producer,
     {set_value ("producerOilRateLimitSpinBox", 800), make_injector (ORVN_API_PHASE__WATER, 1)},
     ORVN_WELL_STATUS__INJECTOR,
     oil_rate_not_sent,
     on_producer_page ({set_value ("producerOilRateLimitSpinBox", 700)}),
     oil_rate_not_sent},
    {"a tick changed after the warning",
     producer,
     {set_value ("producerOilRateLimitSpinBox", 800), make_injector (ORVN_API_PHASE__WATER, 1)},
     ORVN_WELL_STATUS__INJECTOR,
     oil_rate_not_sent,
     on_producer_page ({set_tick ("producerOilRateLimitCheckBox", false)}),
     oil_rate_not_sent},
    {"a target picked after the warning",
     producer,
     {pick_value ("producerTargetComboBox", ORVN_API_PRODUCER_LIMIT__ORAT), make_injector (ORVN_API_PHASE__WATER, 1)},
     ORVN_WELL_STATUS__INJECTOR,
     target_not_sent,
     on_producer_page ({pick_value ("producerTargetComboBox", ORVN_API_PRODUCER_LIMIT__BHP)}),
     target_not_sent},
    {"an injector value typed after the warning",
     thermal_injector (),
     {set_value ("thermalSteamQualitySpinBox", 0.5), pick_status ("shutWellRadioButton")},
     ORVN_WELL_STATUS__SHUT,
     "Well 'W1' is sent as shut: the changes on the injector page (Steam Quality) are not sent.\nPress OK again "
     "to send it without them.",
     {pick_status ("injectorWellRadioButton"), set_value ("thermalSteamQualitySpinBox", 0.25),
      pick_status ("shutWellRadioButton")},
     "Well 'W1' is sent as shut: the changes on the injector page (Steam Quality) are not sent.\nPress OK again "
     "to send it without them."},
    {"another edit after the warning",
     producer,
     {set_value ("producerOilRateLimitSpinBox", 800), make_injector (ORVN_API_PHASE__WATER, 1)},
     ORVN_WELL_STATUS__INJECTOR,
     oil_rate_not_sent,
     on_producer_page ({set_value ("wefacProdSpinBox", 0.5)}),
     "Well 'W1' is sent as an injector: the changes on the producer page (Oil Rate, WEFAC) are not sent.\nPress OK "
     "again to send it without them."},
    {"a value changed and changed back after the warning",
     producer,
     {set_value ("producerOilRateLimitSpinBox", 800), make_injector (ORVN_API_PHASE__WATER, 1)},
     ORVN_WELL_STATUS__INJECTOR,
     oil_rate_not_sent,
     on_producer_page (
       {set_value ("producerOilRateLimitSpinBox", 700), set_value ("producerOilRateLimitSpinBox", 800)})},
    {"the status changed and changed back after the warning",
     producer,
     {set_value ("producerOilRateLimitSpinBox", 800), make_injector (ORVN_API_PHASE__WATER, 1)},
     ORVN_WELL_STATUS__INJECTOR,
     oil_rate_not_sent,
     on_producer_page ({})},
  };
  watcher.on_dialog = [] (QDialog *d) { d->accept (); }; // the composition dialog
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.name);
      QImage box;
      auto dialog = open_shown (c.well, &box);
      for (const well_dialog_edit_t &edit : c.edits)
        edit (*dialog);
      const int first = click (*dialog, QDialogButtonBox::Ok);
      if (c.message == nullptr)
        {
          EXPECT_TRUE (watcher.boxes.empty ()) << watcher.boxes.front ().text.toStdString ();
          EXPECT_EQ (first, QDialog::Accepted);
          EXPECT_EQ (fake.wells[0].status, c.status_sent);
          continue;
        }
      // The warning as the box of that number: nothing sent, the dialog
      // open with its input; pictured beside the dialog under `picture`.
      const auto expect_told = [&] (std::size_t count, const char *text, const char *picture) {
        ASSERT_EQ (watcher.boxes.size (), count);
        EXPECT_EQ (watcher.boxes.back ().title, "Warning");
        EXPECT_EQ (watcher.boxes.back ().text, text);
        EXPECT_TRUE (dialog->isVisible ());
        EXPECT_TRUE (writes ().empty ());
        EXPECT_EQ (fake.wells[0], c.well);
        if (picture == nullptr)
          return;
        const QString path = save_with_box (*dialog, box, picture);
        ASSERT_FALSE (path.isEmpty ());
        EXPECT_FALSE (is_blank (QImage (path)));
      };
      const std::string name = c.name;
      expect_told (1, c.message,
                   name == "producer edits, then Injector" ? "well_limits_dialog_edits_not_sent" : nullptr);

      for (const well_dialog_edit_t &edit : c.after_told)
        edit (*dialog);
      std::size_t told = 1;
      if (c.told_again != nullptr)
        {
          // Changed since: told again, and still nothing sent.
          EXPECT_NE (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
          told = 2;
          expect_told (told, c.told_again,
                       name == "a value typed after the warning" ? "well_limits_dialog_edits_not_sent_told_again"
                                                                 : nullptr);
        }

      // The changes as told: the next Ok sends the status chosen, without
      // them.
      EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
      EXPECT_EQ (watcher.boxes.size (), told);
      EXPECT_EQ (fake.wells[0].status, c.status_sent);
      if (c.status_sent != ORVN_WELL_STATUS__PRODUCER)
        {
          EXPECT_EQ (fake.wells[0].producer, c.well.producer);
          EXPECT_EQ (fake.wells[0].producer_target, c.well.producer_target);
        }
      if (c.status_sent != ORVN_WELL_STATUS__INJECTOR)
        {
          EXPECT_EQ (fake.wells[0].injector, c.well.injector);
          EXPECT_EQ (fake.wells[0].phase, c.well.phase);
          EXPECT_EQ (fake.wells[0].composition, c.well.composition);
        }
    }
}

// More edits on a page not sent after being told are told again.
TEST_F (dialog_fixture, edits_not_sent_are_told_again_when_they_change)
{
  auto dialog = open (resv_producer ());
  dialog->show ();
  child<QDoubleSpinBox> (*dialog, "producerOilRateLimitSpinBox")->setValue (500);
  make_injector (ORVN_API_PHASE__WATER, 1) (*dialog);
  click (*dialog, QDialogButtonBox::Ok);
  child<QCheckBox> (*dialog, "producerTHPLimitCheckBox")->setChecked (true);
  click (*dialog, QDialogButtonBox::Ok);
  ASSERT_EQ (watcher.boxes.size (), 2u);
  EXPECT_EQ (watcher.boxes[1].text, "Well 'W1' is sent as an injector: the changes on the producer page (Oil Rate, "
                                    "THP) are not sent.\nPress OK again to send it without them.");
  EXPECT_TRUE (writes ().empty ());
  EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
  EXPECT_EQ (fake.wells[0].status, ORVN_WELL_STATUS__INJECTOR);
}

// What the dialog cannot see the job's check refuses: the job keeps its
// controls, the dialog stays open with the job's text and the user's input,
// and a later Ok goes through.
TEST_F (dialog_fixture, a_check_the_job_refuses_keeps_the_dialog_with_the_jobs_text)
{
  fake_well_t unlimited = resv_producer ();
  unlimited.producer[ORVN_API_PRODUCER_LIMIT__RESV].enabled = false; // no row shows it
  const char *refusal = "well 'W1': target RESV has no enabled limit; the controls are as before";
  fake.failure_texts["check_new_controls"] = refusal;
  auto dialog = open (unlimited);
  fake.failing = {"check_new_controls"};
  dialog->show ();
  child<QDoubleSpinBox> (*dialog, "producerBHPLimitSpinBox")->setValue (2.5e7);
  QImage box;
  watcher.on_box = [&box] (QMessageBox *shown) { box = shown->grab ().toImage (); };
  click (*dialog, QDialogButtonBox::Ok);
  ASSERT_EQ (watcher.boxes.size (), 1u);
  EXPECT_EQ (watcher.boxes[0].title, "Error");
  EXPECT_EQ (watcher.boxes[0].text, QString ("Error: %1").arg (refusal));
  EXPECT_TRUE (dialog->isVisible ());
  EXPECT_EQ (writes ().back (), "check_new_controls");
  EXPECT_EQ (fake.wells[0], unlimited);
  EXPECT_EQ (child<QDoubleSpinBox> (*dialog, "producerBHPLimitSpinBox")->value (), 2.5e7);
  const QString path = save_with_box (*dialog, box, "well_limits_dialog_refused_by_the_job");
  ASSERT_FALSE (path.isEmpty ());
  EXPECT_FALSE (is_blank (QImage (path)));

  fake.failing.clear ();
  EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
  EXPECT_FALSE (dialog->isVisible ());
  EXPECT_EQ (fake.wells[0].producer.at (ORVN_API_PRODUCER_LIMIT__BHP), (fake_limit_t {true, 2.5e7}));
}

namespace
{
// The text the dialog shows when the job refused a call and the well is
// back on its controls.
QString refused_and_put_back (const std::string &refused_call)
{
  return QString ("Error: %1 failed\nNothing was changed: well 'W1' keeps the controls it had.")
    .arg (QString::fromStdString (refused_call));
}

// The well as a client reads it back: a limit never set reads as one
// disabled at 0.
fake_well_t as_read (fake_well_t well)
{
  for (auto *table : {&well.producer, &well.injector, &well.thermal})
    for (auto it = table->begin (); it != table->end ();)
      it = it->second == fake_limit_t {} ? table->erase (it) : std::next (it);
  return well;
}

// A producer's edits of every part: target, a limit ticked, a value, the
// efficiency factor.
void edit_producer (well_limits_dialog &d)
{
  child<QComboBox> (d, "producerTargetComboBox")->setCurrentIndex (0); // Oil Rate
  child<QCheckBox> (d, "producerWaterRateLimitCheckBox")->setChecked (true);
  child<QDoubleSpinBox> (d, "producerBHPLimitSpinBox")->setValue (2.5e7);
  child<QDoubleSpinBox> (d, "wefacProdSpinBox")->setValue (0.5);
}

// A thermal gas injector's edits: a limit unticked, another ticked, a
// thermal value, the composition, the efficiency factor.
void edit_injector (well_limits_dialog &d)
{
  child<QCheckBox> (d, "injectorBHPLimitCheckBox")->setChecked (false);
  child<QCheckBox> (d, "injectorRateLimitCheckBox")->setChecked (true);
  child<QDoubleSpinBox> (d, "injectorRateLimitSpinBox")->setValue (500);
  child<QDoubleSpinBox> (d, "thermalSteamQualitySpinBox")->setValue (0.5);
  child<QPushButton> (d, "injGasCompositionButton")->click (); // accepted as offered
  child<QDoubleSpinBox> (d, "wefacInjSpinBox")->setValue (0.5);
}

// A producer made a water injector on a rate target of 500.
void make_rate_injector (well_limits_dialog &d)
{
  child<QRadioButton> (d, "injectorWellRadioButton")->setChecked (true);
  child<QComboBox> (d, "injectorPhaseComboBox")->setCurrentIndex (0);  // Water
  child<QComboBox> (d, "injectorTargetComboBox")->setCurrentIndex (0); // Rate
  child<QCheckBox> (d, "injectorRateLimitCheckBox")->setChecked (true);
  child<QDoubleSpinBox> (d, "injectorRateLimitSpinBox")->setValue (500);
}

// A producer that has never injected: no phase, the injector target BHP,
// a disabled injector rate limit that keeps a value.
fake_well_t never_injected ()
{
  fake_well_t well = resv_producer ();
  well.phase = ORVN_API_PHASE__INVALID;
  well.injector_target = ORVN_API_INJECTOR_LIMIT__BHP;
  well.injector[ORVN_API_INJECTOR_LIMIT__RATE] = {false, 75.0};
  return well;
}

// A producer made a water injector on a THP target.
void make_thp_injector (well_limits_dialog &d)
{
  child<QRadioButton> (d, "injectorWellRadioButton")->setChecked (true);
  child<QComboBox> (d, "injectorPhaseComboBox")->setCurrentIndex (0);  // Water
  child<QComboBox> (d, "injectorTargetComboBox")->setCurrentIndex (2); // THP
  child<QCheckBox> (d, "injectorTHPLimitCheckBox")->setChecked (true);
  child<QDoubleSpinBox> (d, "injectorTHPLimitSpinBox")->setValue (100);
}
} // namespace

// An Ok is all or nothing: whichever call of the sending the job refuses,
// the well is put back on the controls loaded at opening in every part a
// client reads, also the parts that do not act for its status (a
// producer's injector target and limits) and the values of limits the
// sending enabled (nothing after the refusal is sent, no check); the dialog
// stays open with the job's text and the user's input; the same input then
// goes through.
TEST_F (dialog_fixture, a_refusal_part_way_puts_the_well_back_and_keeps_the_input)
{
  struct case_t
  {
    fake_well_t well;
    well_dialog_edit_t edit;
    const char *refused;
    const char *spin_box; // an edited value that must stay
    double edited;
  };
  const case_t cases[] = {
    {resv_producer (), edit_producer, "set_new_well_statuses", "producerBHPLimitSpinBox", 2.5e7},
    {resv_producer (), edit_producer, "set_producer_targets", "producerBHPLimitSpinBox", 2.5e7},
    {resv_producer (), edit_producer, "disable_producer_limits", "wefacProdSpinBox", 0.5},
    {resv_producer (), edit_producer, "enable_producer_limits", "wefacProdSpinBox", 0.5},
    {resv_producer (), edit_producer, "set_well_efficiency_factors", "producerBHPLimitSpinBox", 2.5e7},
    {resv_producer (), make_thp_injector, "set_injector_targets", "injectorTHPLimitSpinBox", 100},
    {never_injected (), make_rate_injector, "enable_injector_limits", "injectorRateLimitSpinBox", 500},
    {never_injected (), make_rate_injector, "set_well_efficiency_factors", "injectorRateLimitSpinBox", 500},
    {never_injected (), make_rate_injector, "set_injector_phases", "injectorRateLimitSpinBox", 500},
    {thermal_injector (), edit_injector, "disable_injector_limits", "injectorRateLimitSpinBox", 500},
    {thermal_injector (), edit_injector, "enable_injector_limits", "injectorRateLimitSpinBox", 500},
    {thermal_injector (), edit_injector, "set_well_efficiency_factors", "thermalSteamQualitySpinBox", 0.5},
    {thermal_injector (), edit_injector, "set_injector_phases", "wefacInjSpinBox", 0.5},
    {thermal_injector (), edit_injector, "set_injector_thermal_parameters", "injectorRateLimitSpinBox", 500},
    {thermal_injector (), edit_injector, "set_injected_gas_composition", "thermalSteamQualitySpinBox", 0.5},
  };
  watcher.on_dialog = [] (QDialog *d) { d->accept (); }; // the composition dialog
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.refused);
      watcher.boxes.clear ();
      fake.failing_at = {{c.refused, {1}}};
      auto dialog = open (c.well);
      dialog->show ();
      c.edit (*dialog);
      EXPECT_NE (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
      ASSERT_EQ (watcher.boxes.size (), 1u);
      EXPECT_EQ (watcher.boxes[0].title, "Error");
      EXPECT_EQ (watcher.boxes[0].text, refused_and_put_back (c.refused));
      EXPECT_EQ (as_read (fake.wells[0]), as_read (c.well));
      EXPECT_EQ (fake.count_of ("check_new_controls"), 0);
      EXPECT_TRUE (dialog->isVisible ());
      EXPECT_EQ (child<QDoubleSpinBox> (*dialog, c.spin_box)->value (), c.edited);

      // The refusal gone, the same input goes through.
      EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
      EXPECT_FALSE (dialog->isVisible ());
      EXPECT_NE (as_read (fake.wells[0]), as_read (c.well));
    }
}

// Putting back can fail too: the message says so and names what may be
// left as sent; a thermal parameter newly set cannot be unset at all, nor
// can the first active status a well never opened got from the status sent.
TEST_F (dialog_fixture, a_failed_put_back_names_what_may_be_left)
{
  // A shut well never opened: no first active status.
  fake_well_t never_opened = resv_producer ();
  never_opened.status = ORVN_WELL_STATUS__SHUT;
  never_opened.first_active_status = ORVN_WELL_STATUS__NONE;
  const auto producer_on_thp = [] (well_limits_dialog &d) {
    child<QRadioButton> (d, "producerWellRadioButton")->setChecked (true);
    auto *targets = child<QComboBox> (d, "producerTargetComboBox");
    targets->setCurrentIndex (targets->findData (int (ORVN_API_PRODUCER_LIMIT__THP)));
    child<QCheckBox> (d, "producerTHPLimitCheckBox")->setChecked (true);
    child<QDoubleSpinBox> (d, "producerTHPLimitSpinBox")->setValue (100);
  };
  const auto back_but_first_active = [never_opened] (int first_active) {
    return [never_opened, first_active] (const fake_well_t &w) {
      fake_well_t back = never_opened;
      back.first_active_status = first_active;
      return as_read (w) == as_read (back);
    };
  };
  struct case_t
  {
    fake_well_t well;
    well_dialog_edit_t edit;
    std::map<std::string, std::set<int>> failing_at;
    const char *text;
    std::function<bool (const fake_well_t &)> left; // the part left as sent
  };
  const case_t cases[] = {
    {resv_producer (),
     edit_producer,
     {{"set_well_efficiency_factors", {1}}, {"set_producer_targets", {2}}},
     "Error: set_well_efficiency_factors failed\nPutting well 'W1' back on the controls it had failed too: "
     "set_producer_targets failed. These may be left as sent: producer target.",
     [] (const fake_well_t &w) { return w.producer_target == ORVN_API_PRODUCER_LIMIT__ORAT; }},
    {resv_producer (),
     make_thp_injector,
     {{"set_injector_targets", {1}}, {"set_new_well_statuses", {2}}},
     "Error: set_injector_targets failed\nPutting well 'W1' back on the controls it had failed too: "
     "set_new_well_statuses failed. These may be left as sent: status.",
     [] (const fake_well_t &w) { return w.status == ORVN_WELL_STATUS__INJECTOR; }},
    {thermal_injector (),
     [] (well_limits_dialog &d) {
       child<QCheckBox> (d, "thermalPressureCheckBox")->setChecked (true);
       child<QPushButton> (d, "injGasCompositionButton")->click ();
     },
     {{"set_injected_gas_composition", {1}}},
     "Error: set_injected_gas_composition failed\nPutting well 'W1' back on the controls it had failed too (no "
     "call undoes them). These may be left as sent: thermal parameters.",
     [] (const fake_well_t &w) { return w.thermal.at (ORVN_API_THERMAL_INJECTION_PARAMETER__PRESSURE).enabled; }},
    // A producer that never injected has no phase to go back to.
    {never_injected (),
     [] (well_limits_dialog &d) {
       child<QRadioButton> (d, "injectorWellRadioButton")->setChecked (true);
       child<QComboBox> (d, "injectorPhaseComboBox")->setCurrentIndex (1); // Gas
       child<QPushButton> (d, "injGasCompositionButton")->click ();
     },
     {{"set_injected_gas_composition", {1}}},
     "Error: set_injected_gas_composition failed\nPutting well 'W1' back on the controls it had failed too (no "
     "call undoes them). These may be left as sent: injection phase.",
     [] (const fake_well_t &w) {
       fake_well_t back = never_injected ();
       back.phase = ORVN_API_PHASE__GAS;
       return as_read (w) == as_read (back);
     }},
    // The well is back in every part, but has a first active status now.
    {never_opened, producer_on_thp,
     {{"set_producer_targets", {1}}},
     "Error: set_producer_targets failed\nWell 'W1' is back on the controls it had, but its first active status is "
     "now producer: no call undoes that.",
     back_but_first_active (ORVN_WELL_STATUS__PRODUCER)},
    {never_opened, make_rate_injector,
     {{"enable_injector_limits", {1}}},
     "Error: enable_injector_limits failed\nWell 'W1' is back on the controls it had, but its first active status is "
     "now injector: no call undoes that.",
     [] (const fake_well_t &w) {
       return w.status == ORVN_WELL_STATUS__SHUT && w.first_active_status == ORVN_WELL_STATUS__INJECTOR;
     }},
    {never_opened, producer_on_thp,
     {{"set_well_efficiency_factors", {1}}, {"set_producer_targets", {2}}},
     "Error: set_well_efficiency_factors failed\nPutting well 'W1' back on the controls it had failed too: "
     "set_producer_targets failed. These may be left as sent: producer target. Also, its first active status is now "
     "producer: no call undoes that.",
     [] (const fake_well_t &w) { return w.first_active_status == ORVN_WELL_STATUS__PRODUCER; }},
    // Read again (after the load, whose calls are not counted) and failed.
    {never_opened, producer_on_thp,
     {{"set_producer_targets", {1}}, {"get_well_first_active_statuses", {1}}},
     "Error: set_producer_targets failed\nWell 'W1' is back on the controls it had, but its first active status may "
     "have been set: no call undoes that.",
     back_but_first_active (ORVN_WELL_STATUS__PRODUCER)},
  };
  watcher.on_dialog = [] (QDialog *d) { d->accept (); };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.text);
      watcher.boxes.clear ();
      fake.failing_at = c.failing_at;
      auto dialog = open (c.well);
      dialog->show ();
      c.edit (*dialog);
      click (*dialog, QDialogButtonBox::Ok);
      ASSERT_EQ (watcher.boxes.size (), 1u);
      EXPECT_EQ (watcher.boxes[0].text, c.text);
      EXPECT_TRUE (c.left (fake.wells[0]));
      EXPECT_TRUE (dialog->isVisible ());
    }
}

// Once the job has ended nothing can be changed: told so by its window, the
// dialog disables its Ok and says it; an Ok whose call finds the job ended
// (at once or part-way) shows the same, tries no put-back, claims nothing
// about the well and tells nothing in a box of its own: it signals the lost
// job once, for the job's window to tell. So does a put-back that finds the
// job lost after the job refused a call.
TEST_F (dialog_fixture, a_job_that_has_ended_changes_nothing)
{
  const QString ended = "The job has ended: nothing can be changed.";
  const auto expect_ended = [&] (well_limits_dialog &dialog) {
    EXPECT_FALSE (child<QDialogButtonBox> (dialog, "buttonBox")->button (QDialogButtonBox::Ok)->isEnabled ());
    auto *label = child<QLabel> (dialog, "jobEndedLabel");
    ASSERT_NE (label, nullptr);
    EXPECT_TRUE (label->isVisible ());
    EXPECT_EQ (label->text (), ended);
    EXPECT_TRUE (dialog.isVisible ());
  };
  auto dialog = open (resv_producer ());
  dialog->show ();
  auto *label = child<QLabel> (*dialog, "jobEndedLabel");
  ASSERT_NE (label, nullptr);
  EXPECT_FALSE (label->isVisible ());
  dialog->job_has_ended ();
  expect_ended (*dialog);
  const QString path = save_screenshot (*dialog, "well_limits_dialog_job_ended");
  EXPECT_FALSE (is_blank (QImage (path)));
  dialog->button_clicked (child<QDialogButtonBox> (*dialog, "buttonBox")->button (QDialogButtonBox::Ok));
  EXPECT_TRUE (fake.calls.empty ());
  EXPECT_TRUE (watcher.boxes.empty ());

  // The job ended, or its link went (the job is lost: it reads as ended),
  // at the first call or part-way.
  struct case_t
  {
    const char *call;
    int code;
    const char *text;
  };
  const case_t cases[] = {
    {"set_new_well_statuses", 33, "Task already ended"},
    {"set_well_efficiency_factors", 33, "Task already ended"},
    {"set_new_well_statuses", 5, "Connection lost"},
    {"disable_producer_limits", 5, "Connection lost"},
    {"enable_producer_limits", 35, "Task is not started"},
  };
  for (const auto &[ending, code, text] : cases)
    {
      SCOPED_TRACE (std::string (ending) + " " + text);
      watcher.boxes.clear ();
      fake.failing = {ending};
      fake.failure_codes = {{ending, code}};
      fake.failure_texts = {{ending, text}};
      dialog = open (resv_producer ());
      int signalled = 0;
      QObject::connect (dialog.get (), &well_limits_dialog::job_lost, [&signalled] { ++signalled; });
      dialog->show ();
      child<QDoubleSpinBox> (*dialog, "producerBHPLimitSpinBox")->setValue (2.5e7);
      click (*dialog, QDialogButtonBox::Ok);
      EXPECT_TRUE (watcher.boxes.empty ()) << watcher.boxes.front ().text.toStdString ();
      EXPECT_EQ (signalled, 1);
      EXPECT_EQ (dialog->lost_job ().id (), code);
      EXPECT_STREQ (dialog->lost_job ().description (), text);
      EXPECT_EQ (writes ().back (), ending); // no put-back
      expect_ended (*dialog);
      EXPECT_EQ (child<QDoubleSpinBox> (*dialog, "producerBHPLimitSpinBox")->value (), 2.5e7);
    }

  // The job refuses a call, and is found lost while the well is put back.
  SCOPED_TRACE ("lost during the put-back");
  watcher.boxes.clear ();
  fake.failing.clear ();
  fake.failing_at = {{"set_well_efficiency_factors", {1}}, {"set_producer_targets", {2}}};
  fake.failure_codes = {{"set_producer_targets", 33}};
  fake.failure_texts.clear ();
  dialog = open (resv_producer ());
  int signalled = 0;
  QObject::connect (dialog.get (), &well_limits_dialog::job_lost, [&signalled] { ++signalled; });
  dialog->show ();
  edit_producer (*dialog);
  click (*dialog, QDialogButtonBox::Ok);
  EXPECT_TRUE (watcher.boxes.empty ()) << watcher.boxes.front ().text.toStdString ();
  EXPECT_EQ (signalled, 1);
  EXPECT_EQ (dialog->lost_job ().id (), 33);
  expect_ended (*dialog);
  EXPECT_EQ (child<QDoubleSpinBox> (*dialog, "producerBHPLimitSpinBox")->value (), 2.5e7);
}

// What the dialog can see itself it refuses before anything is sent: an
// open well's efficiency factor of 0, an injection phase the model lacks.
TEST_F (dialog_fixture, values_the_dialog_can_see_are_refused_before_sending)
{
  fake_well_t shut = resv_producer ();
  shut.status = ORVN_WELL_STATUS__SHUT;
  struct case_t
  {
    const char *name;
    fake_well_t well;
    int water_present, oil_present, gas_present;
    well_dialog_edit_t edit;
    const char *message; // null: sent and accepted
  };
  const case_t cases[] = {
    {"producer efficiency 0", resv_producer (), 1, 1, 1,
     [] (well_limits_dialog &d) {
       child<QDoubleSpinBox> (d, "producerOilRateLimitSpinBox")->setValue (500);
       child<QDoubleSpinBox> (d, "wefacProdSpinBox")->setValue (0);
     },
     "Well 'W1': the efficiency factor must be above 0 and at most 1."},
    {"shut well made injector, efficiency 0", shut, 1, 1, 1, make_injector (ORVN_API_PHASE__WATER, 0),
     "Well 'W1': the efficiency factor must be above 0 and at most 1."},
    {"gas injected, no gas", resv_producer (), 1, 1, 0, make_injector (ORVN_API_PHASE__GAS, 1),
     "Well 'W1': the model has no gas phase: choose another injection phase."},
    {"oil injected, no oil", resv_producer (), 1, 0, 1, make_injector (ORVN_API_PHASE__OIL, 1),
     "Well 'W1': the model has no oil phase: choose another injection phase."},
    {"water injected, no water", resv_producer (), 0, 1, 1, make_injector (ORVN_API_PHASE__WATER, 1),
     "Well 'W1': the model has no water phase: choose another injection phase."},
    {"water injected, no gas", resv_producer (), 1, 1, 0, make_injector (ORVN_API_PHASE__WATER, 1), nullptr},
    {"gas injected, no water", resv_producer (), 0, 1, 1, make_injector (ORVN_API_PHASE__GAS, 1), nullptr},
    // A shut well's efficiency factor is not sent: not refused, only named
    // as not sent.
    {"shut well, efficiency 0", resv_producer (), 1, 1, 1,
     [] (well_limits_dialog &d) {
       child<QDoubleSpinBox> (d, "wefacProdSpinBox")->setValue (0);
       child<QRadioButton> (d, "shutWellRadioButton")->setChecked (true);
     },
     "Well 'W1' is sent as shut: the changes on the producer page (WEFAC) are not sent.\nPress OK again to send it "
     "without them."},
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.name);
      watcher.boxes.clear ();
      static_data.water_present = c.water_present;
      static_data.oil_present = c.oil_present;
      static_data.gas_present = c.gas_present;
      auto dialog = open (c.well);
      dialog->show ();
      c.edit (*dialog);
      const int result = click (*dialog, QDialogButtonBox::Ok);
      if (c.message == nullptr)
        {
          EXPECT_TRUE (watcher.boxes.empty ());
          EXPECT_EQ (result, QDialog::Accepted);
          continue;
        }
      ASSERT_EQ (watcher.boxes.size (), 1u);
      EXPECT_EQ (watcher.boxes[0].text, c.message);
      EXPECT_TRUE (writes ().empty ());
      EXPECT_EQ (fake.wells[0], c.well);
      EXPECT_TRUE (dialog->isVisible ());
    }
}

// Thermal parameters set in the job cannot be unticked (nothing unsets
// one); their values can be changed. Those not set can be ticked, and their
// value boxes take input only once ticked (a value typed into a row that
// is not sent would be lost without a word).
TEST_F (dialog_fixture, thermal_parameters_in_force_cannot_be_unticked)
{
  auto dialog = open (thermal_injector ());
  for (const control_row_spec_t &row : thermal_rows)
    {
      SCOPED_TRACE (row.text);
      const bool in_force = thermal_injector ().thermal.count (row.kind) != 0;
      auto *check = child<QCheckBox> (*dialog, row.check_box);
      EXPECT_EQ (check->isChecked (), in_force);
      EXPECT_EQ (check->isEnabled (), !in_force);
      EXPECT_EQ (check->toolTip ().isEmpty (), !in_force) << check->toolTip ().toStdString ();
      auto *spin = child<QDoubleSpinBox> (*dialog, row.spin_box);
      EXPECT_EQ (spin->isEnabled (), in_force);
      if (in_force)
        continue;
      check->setChecked (true);
      EXPECT_TRUE (spin->isEnabled ());
      check->setChecked (false);
      EXPECT_FALSE (spin->isEnabled ());
    }
  EXPECT_EQ (child<QCheckBox> (*dialog, "thermalTemperatureCheckBox")->toolTip (),
             "Set in the job: a thermal parameter cannot be unset, only given another value");
  const QString path = save_screenshot (*dialog, "well_limits_dialog_thermal_in_force");
  ASSERT_FALSE (path.isEmpty ());
  EXPECT_FALSE (is_blank (QImage (path)));

  // A producer of the same model that never injected has none in force.
  fake_well_t producer = thermal_injector ();
  producer.status = ORVN_WELL_STATUS__PRODUCER;
  producer.thermal.clear ();
  dialog = open (producer);
  for (const control_row_spec_t &row : thermal_rows)
    {
      EXPECT_TRUE (child<QCheckBox> (*dialog, row.check_box)->isEnabled ()) << row.text;
      EXPECT_FALSE (child<QDoubleSpinBox> (*dialog, row.spin_box)->isEnabled ()) << row.text;
    }
}

// A temperature black-oil model: whether an injector has a temperature is
// the job's (the row's tick is fixed). Without one, the value box takes no
// input; with one, its value can be changed and is sent.
TEST_F (dialog_fixture, the_temperature_of_a_temperature_black_oil_injector)
{
  fake_well_t injector = thermal_injector ();
  injector.phase = ORVN_API_PHASE__WATER;
  injector.injector_target = ORVN_API_INJECTOR_LIMIT__RATE;
  injector.injector = {{ORVN_API_INJECTOR_LIMIT__RATE, {true, 500.0}}};
  for (const bool has_temperature : {false, true})
    {
      SCOPED_TRACE (has_temperature);
      fake_well_t well = injector;
      well.thermal.clear ();
      if (has_temperature)
        well.thermal[ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE] = {true, 80.0};
      auto dialog = open (well, ORVN_API_MATH_MODEL_TYPE__TEMPERATURE_BLACK_OIL);
      dialog->show ();
      auto *check = child<QCheckBox> (*dialog, "thermalTemperatureCheckBox");
      auto *spin = child<QDoubleSpinBox> (*dialog, "thermalTemperatureSpinBox");
      EXPECT_TRUE (check->isVisible ());
      EXPECT_FALSE (check->isEnabled ());
      EXPECT_EQ (check->isChecked (), has_temperature);
      EXPECT_EQ (spin->isEnabled (), has_temperature);
      EXPECT_FALSE (child<QCheckBox> (*dialog, "thermalPressureCheckBox")->isVisible ());
      if (!has_temperature)
        {
          EXPECT_FALSE (is_blank (QImage (save_screenshot (*dialog, "well_limits_dialog_temperature_not_set"))));
          EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
          EXPECT_EQ (fake.count_of ("set_injector_thermal_parameters"), 0);
          continue;
        }
      spin->setValue (120);
      EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
      EXPECT_EQ (fake.wells[0].thermal.at (ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE),
                 (fake_limit_t {true, 120.0}));
    }
  EXPECT_TRUE (watcher.boxes.empty ());
}

// A target in force that the combo does not offer is its current choice and
// is not sent; another one picked is sent, and picking it again sends none.
TEST_F (dialog_fixture, a_target_the_combo_lacks_is_shown_and_sent_only_when_changed)
{
  struct case_t
  {
    fake_well_t well;
    const char *combo, *row_check;
    const char *set_call;
    int picked;
  };
  const case_t cases[] = {
    {resv_producer (), "producerTargetComboBox", "producerOilRateLimitCheckBox", "set_producer_targets",
     ORVN_API_PRODUCER_LIMIT__ORAT},
    {thermal_injector (), "injectorTargetComboBox", "injectorBHPLimitCheckBox", "set_injector_targets",
     ORVN_API_INJECTOR_LIMIT__BHP},
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.combo);
      auto dialog = open (c.well);
      auto *combo = child<QComboBox> (*dialog, c.combo);
      EXPECT_EQ (combo->currentText (), "RESV");
      const int kept = combo->currentIndex ();
      combo->setCurrentIndex (combo->findData (c.picked));
      combo->setCurrentIndex (kept); // back to the one in force
      EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
      EXPECT_EQ (fake.count_of (c.set_call), 0);
      EXPECT_EQ (fake.wells[0], c.well);

      dialog = open (c.well);
      combo = child<QComboBox> (*dialog, c.combo);
      combo->setCurrentIndex (combo->findData (c.picked));
      EXPECT_TRUE (child<QCheckBox> (*dialog, c.row_check)->isChecked ());
      EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
      ASSERT_EQ (fake.count_of (c.set_call), 1);
      EXPECT_EQ (fake.find (c.set_call)->kinds, (std::vector<int> {c.picked}));
    }
}

TEST_F (dialog_fixture, thermal_rows_by_model_type)
{
  struct case_t
  {
    Orvapi_math_model_type_t type;
    int visible_rows;
    bool temperature_check_enabled;
    bool thermal_calls;
  };
  const case_t cases[] = {
    {ORVN_API_MATH_MODEL_TYPE__BLACK_OIL, 0, true, false},
    {ORVN_API_MATH_MODEL_TYPE__TEMPERATURE_BLACK_OIL, 1, false, true},
    {ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL, 0, true, false},
    {ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL, 4, false, true}, // the temperature is in force
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.type);
      fake.wells = {thermal_injector ()};
      fake.calls.clear ();
      well_limits_dialog dialog (&fake, c.type, 0, "W1", static_data);
      const bool loaded_thermal = fake.count_of ("get_injector_set_thermal_parameters") == 1
                                  && fake.count_of ("get_injector_thermal_parameter_values") == 1;
      EXPECT_EQ (loaded_thermal, c.thermal_calls);
      int visible = 0;
      for (const control_row_spec_t &row : thermal_rows)
        visible += child<QCheckBox> (dialog, row.check_box)->isVisibleTo (&dialog);
      EXPECT_EQ (visible, c.visible_rows);
      EXPECT_EQ (child<QCheckBox> (dialog, "thermalTemperatureCheckBox")->isEnabled (), c.temperature_check_enabled);
      fake.calls.clear ();
      EXPECT_EQ (click (dialog, QDialogButtonBox::Ok), QDialog::Accepted);
      EXPECT_EQ (fake.count_of ("set_injector_thermal_parameters"), c.thermal_calls ? 1 : 0);
      EXPECT_EQ (fake.wells[0], thermal_injector ());
    }
}

TEST_F (dialog_fixture, composition_button_only_for_compositional_gas_injectors)
{
  struct case_t
  {
    Orvapi_math_model_type_t type;
    int status;
    int phase;
    bool visible;
  };
  const case_t cases[] = {
    {ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL, ORVN_WELL_STATUS__INJECTOR, ORVN_API_PHASE__GAS, true},
    {ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL, ORVN_WELL_STATUS__INJECTOR, ORVN_API_PHASE__GAS, true},
    {ORVN_API_MATH_MODEL_TYPE__BLACK_OIL, ORVN_WELL_STATUS__INJECTOR, ORVN_API_PHASE__GAS, false},
    {ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL, ORVN_WELL_STATUS__INJECTOR, ORVN_API_PHASE__WATER, false},
    {ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL, ORVN_WELL_STATUS__INJECTOR, ORVN_API_PHASE__OIL, false},
    {ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL, ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__GAS, false},
  };
  for (const case_t &c : cases)
    {
      fake_well_t well = thermal_injector ();
      well.status = c.status;
      well.phase = c.phase;
      auto dialog = open (well, c.type);
      EXPECT_EQ (child<QPushButton> (*dialog, "injGasCompositionButton")->isVisibleTo (dialog.get ()), c.visible)
        << c.type << " " << c.status << " " << c.phase;
    }
}

TEST_F (dialog_fixture, a_cancelled_composition_sends_nothing_an_accepted_one_adds_up_to_one)
{
  auto dialog = open (thermal_injector ());
  watcher.on_dialog = [] (QDialog *d) { d->reject (); };
  child<QPushButton> (*dialog, "injGasCompositionButton")->click ();
  EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
  EXPECT_EQ (fake.count_of ("set_injected_gas_composition"), 0);

  dialog = open (thermal_injector ());
  watcher.on_dialog = [] (QDialog *d) {
    auto *composition = qobject_cast<inj_gas_composition_dialog_t *> (d);
    ASSERT_NE (composition, nullptr);
    composition->spin_box (0)->setValue (0.6); // starts at 1/3 each
    composition->accept ();
  };
  child<QPushButton> (*dialog, "injGasCompositionButton")->click ();
  EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
  const sent_call_t *sent = fake.find ("set_injected_gas_composition");
  ASSERT_NE (sent, nullptr);
  ASSERT_EQ (sent->values.size (), 3u);
  EXPECT_NEAR (std::accumulate (sent->values.begin (), sent->values.end (), 0.0), 1.0, 1e-12);
  const double third = 1.0 / 3.0;
  EXPECT_NEAR (sent->values[0], 0.6 / (0.6 + 2 * third), 1e-12);
  EXPECT_NEAR (sent->values[1], third / (0.6 + 2 * third), 1e-12);
}

TEST_F (dialog_fixture, default_bhp_buttons_use_the_static_data)
{
  auto dialog = open (resv_producer ());
  child<QCheckBox> (*dialog, "producerBHPLimitCheckBox")->setChecked (false);
  child<QPushButton> (*dialog, "defaultProdBHPButton")->click ();
  EXPECT_TRUE (child<QCheckBox> (*dialog, "producerBHPLimitCheckBox")->isChecked ());
  EXPECT_EQ (click (*dialog, QDialogButtonBox::Ok), QDialog::Accepted);
  EXPECT_EQ (fake.wells[0].producer.at (ORVN_API_PRODUCER_LIMIT__BHP), (fake_limit_t {true, 1.0e7}));
}

TEST (normalize_fractions, table)
{
  struct case_t
  {
    std::vector<double> in, out;
  };
  const double third = 1.0 / 3.0;
  const case_t cases[] = {
    {{0.2, 0.2, 0.2}, {third, third, third}},
    {{0, 0, 0, 0}, {0.25, 0.25, 0.25, 0.25}},
    {{0.5, 0.5000005}, {0.5, 0.5000005}}, // within 1e-6: kept
    {{0.2, 0.3, 0.5}, {0.2, 0.3, 0.5}},   // already 1
    {{2.0, 6.0}, {0.25, 0.75}},
    {{-1.0, 1.0, NAN}, {0.0, 1.0, 0.0}}, // negative and NaN count as 0
    {{1e-9, 0}, {0.5, 0.5}},             // sum at most 1e-6: even split
    {{}, {}},
  };
  for (const case_t &c : cases)
    {
      std::vector<double> values = c.in;
      normalize_fractions (&values);
      ASSERT_EQ (values.size (), c.out.size ());
      for (std::size_t i = 0; i < values.size (); ++i)
        EXPECT_NEAR (values[i], c.out[i], 1e-15) << i;
    }
}

TEST (inj_gas_composition_dialog, keeps_doubles_until_edited)
{
  const Orvapi_string names[] = {Orvapi_string ("C1"), Orvapi_string ("C2"), Orvapi_string ("C3")};
  const double start[] = {0.2, 0.2, 0.2};
  inj_gas_composition_dialog_t dialog (3, names, start, nullptr);
  double out[3] = {};
  dialog.read_back (out);
  for (double value : out)
    EXPECT_DOUBLE_EQ (value, 1.0 / 3.0); // not the 0.33 two decimals would give
  EXPECT_EQ (dialog.spin_box (0)->decimals (), 6);
  const QString path = save_screenshot (dialog, "inj_gas_composition_dialog");
  ASSERT_FALSE (path.isEmpty ());
  EXPECT_FALSE (is_blank (QImage (path)));
}

TEST_F (dialog_fixture, screenshots)
{
  for (auto [well, name] : {std::pair (resv_producer (), "well_limits_dialog_producer"),
                            std::pair (thermal_injector (), "well_limits_dialog_injector")})
    {
      auto dialog = open (well);
      const QString path = save_screenshot (*dialog, name);
      ASSERT_FALSE (path.isEmpty ());
      EXPECT_FALSE (is_blank (QImage (path)));
    }
}
