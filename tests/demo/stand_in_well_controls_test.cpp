// The well control dialog against stand-in jobs, its effect read back
// through the requester: an Ok without edits changes nothing on any example
// model; what the dialog refuses reaches no job; an Ok the job refuses
// part-way leaves the well as it was in every part a client reads, or names
// what is left; once the job has ended, nothing claims a change.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "named_child.h"
#include "screenshot.h"
#include "stand_in_well_controls.h"

namespace
{
constexpr int patience_ms = 90000;

// The black-oil example without water: oil and gas only, its injector
// injecting gas.
const std::vector<model_edit_t> without_water = {
  {"PHASES WATER OIL GAS", "PHASES OIL GAS"},
  {"SATURATIONS 0.25 0.65 0.10", "SATURATIONS 0 0.85 0.15"},
  {"PHASE=WATER", "PHASE=GAS"},
};

// A producer made an injector of a phase on a rate target of 500.
well_dialog_edit_t make_rate_injector (int phase)
{
  return [phase] (well_limits_dialog &d) {
    child<QRadioButton> (d, "injectorWellRadioButton")->setChecked (true);
    auto *targets = child<QComboBox> (d, "injectorTargetComboBox");
    targets->setCurrentIndex (targets->findData (int (ORVN_API_INJECTOR_LIMIT__RATE)));
    auto *phases = child<QComboBox> (d, "injectorPhaseComboBox");
    phases->setCurrentIndex (phases->findData (phase));
    child<QCheckBox> (d, "injectorRateLimitCheckBox")->setChecked (true);
    child<QDoubleSpinBox> (d, "injectorRateLimitSpinBox")->setValue (500);
  };
}

void save_box (const QImage &box, const QString &name)
{
  QDir ().mkpath (DEMO_TEST_OUTPUT);
  EXPECT_TRUE (box.save (QDir (DEMO_TEST_OUTPUT).filePath (name + ".png"), "PNG")) << name.toStdString ();
}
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

  // The water injector I1, shut and opened again as an injector on a new
  // rate: the job still holds its phase and target, so none need be chosen.
  for (const char *radio : {"shutWellRadioButton", "injectorWellRadioButton"})
    {
      SCOPED_TRACE (radio);
      const auto again = f.open (2, "I1");
      again->show ();
      child<QRadioButton> (*again, radio)->setChecked (true);
      if (std::string (radio) == "injectorWellRadioButton")
        {
          child<QCheckBox> (*again, "injectorRateLimitCheckBox")->setChecked (true);
          child<QDoubleSpinBox> (*again, "injectorRateLimitSpinBox")->setValue (400);
        }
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
    {"black_oil.data",
     3,
     "P3",
     make_injector (ORVN_API_PHASE__WATER, 0),
     {"Well 'P3': the efficiency factor must be above 0 and at most 1."},
     "injectorRateLimitSpinBox",
     2,
     "I1"},
    {"compositional.data",
     0,
     "PROD",
     [] (well_limits_dialog &d) {
       make_injector (ORVN_API_PHASE__WATER, 1) (d);
       auto *targets = child<QComboBox> (d, "injectorTargetComboBox");
       targets->setCurrentIndex (targets->findData (int (ORVN_API_INJECTOR_LIMIT__THP)));
       child<QCheckBox> (d, "injectorTHPLimitCheckBox")->setChecked (true);
       child<QDoubleSpinBox> (d, "injectorTHPLimitSpinBox")->setValue (100);
     },
     {"Error: well 'PROD': injector target ", " is not supported",
      "\nNothing was changed: well 'PROD' keeps the "
      "controls it had."},
     "injectorRateLimitSpinBox",
     1,
     "GINJ"},
    {"black_oil.data",
     0,
     "P1",
     [] (well_limits_dialog &d) {
       child<QDoubleSpinBox> (d, "producerOilRateLimitSpinBox")->setValue (500);
       child<QDoubleSpinBox> (d, "wefacProdSpinBox")->setValue (0);
     },
     {"Well 'P1': the efficiency factor must be above 0 and at most 1."},
     "producerOilRateLimitSpinBox",
     1,
     "P2"},
    {"thermal_compositional.data",
     0,
     "HP1",
     make_injector (ORVN_API_PHASE__GAS, 1),
     {"Well 'HP1': the model has no gas phase: choose another injection phase."},
     "injectorRateLimitSpinBox",
     1,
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
      const bool injector = child<QRadioButton> (*other, "injectorWellRadioButton")->isChecked ();
      child<QDoubleSpinBox> (*other, injector ? "wefacInjSpinBox" : "wefacProdSpinBox")->setValue (0.8);
      EXPECT_EQ (click_ok (*other), QDialog::Accepted);
      EXPECT_EQ (f.watcher.boxes.size (), 1u) << f.watcher.boxes.back ().text.toStdString ();
      EXPECT_EQ (snapshot (f.requester, c.other).efficiency, 0.8);
      EXPECT_EQ (snapshot (f.requester, c.well), before);
    }
}

// Every example model, and the black-oil one without water: the dialog of
// each well (the first eight of a large model) loads complete, and an Ok
// without edits changes nothing.
TEST (stand_in_well_controls, every_example_model_opens_and_keeps_its_wells)
{
  struct model_t
  {
    QString file;
    std::vector<model_edit_t> edits;
  };
  std::vector<model_t> models;
  for (const QString &file : QDir (DEMO_TEST_EXAMPLES).entryList ({"*.data"}, QDir::Files, QDir::Name))
    models.push_back ({file, {}});
  ASSERT_GE (models.size (), 5u);
  models.push_back ({"black_oil.data", without_water});
  for (const model_t &m : models)
    {
      SCOPED_TRACE (m.file.toStdString () + (m.edits.empty () ? "" : " without water"));
      controls_fixture f (m.file.toUtf8 ().constData (), m.edits);
      ASSERT_TRUE (f.loaded);
      int count = 0;
      ASSERT_TRUE (f.requester->get_well_count (&count).ok ());
      ASSERT_GT (count, 0);
      std::vector<Orvapi_string> names (static_cast<std::size_t> (count));
      ASSERT_TRUE (f.requester->get_well_names (names.data ()).ok ());
      for (int well = 0; well < std::min (count, 8); ++well)
        {
          SCOPED_TRACE (names[static_cast<std::size_t> (well)].c_str ());
          const well_snapshot_t before = snapshot (f.requester, well);
          const auto dialog = f.open (well, names[static_cast<std::size_t> (well)].c_str ());
          EXPECT_FALSE (dialog->is_view_only ());
          EXPECT_TRUE (dialog->load_problems ().isEmpty ()) << dialog->load_problems ().join (" | ").toStdString ();
          if (well == 0)
            {
              const QString shot = save_screenshot (
                *dialog, QString ("well_limits_dialog_%1%2").arg (m.file, m.edits.empty () ? "" : "_without_water"));
              EXPECT_FALSE (is_blank (QImage (shot)));
            }
          EXPECT_EQ (click_ok (*dialog), QDialog::Accepted);
          EXPECT_EQ (snapshot (f.requester, well), before);
        }
      EXPECT_TRUE (f.watcher.boxes.empty ()) << f.watcher.boxes.front ().text.toStdString ();
    }
}

// On a model without water the dialog refuses water as an injection phase
// before anything reaches the job. A job that refuses the phase part-way
// all the same (static data that listed water) has the well put back in
// every part a client reads, those that do not act for a producer too (the
// injector target and rate limit sent before the phase): "Nothing was
// changed" is then true, also after a step. The dialog keeps the input.
TEST (stand_in_well_controls, water_on_a_model_without_water)
{
  controls_fixture f ("black_oil.data", without_water);
  ASSERT_TRUE (f.loaded);
  EXPECT_EQ (f.static_data.water_present, 0);
  EXPECT_EQ (f.static_data.oil_present, 1);
  EXPECT_EQ (f.static_data.gas_present, 1);
  const well_snapshot_t before = snapshot (f.requester, 0);
  ASSERT_EQ (before.status, ORVN_WELL_STATUS__PRODUCER);
  QImage box;
  f.watcher.on_box = [&box] (QMessageBox *shown) { box = shown->grab ().toImage (); };

  auto dialog = f.open (0, "P1");
  dialog->show ();
  make_rate_injector (ORVN_API_PHASE__WATER) (*dialog);
  EXPECT_NE (click_ok (*dialog), QDialog::Accepted);
  ASSERT_EQ (f.watcher.boxes.size (), 1u);
  EXPECT_EQ (f.watcher.boxes[0].text, "Well 'P1': the model has no water phase: choose another injection phase.");
  EXPECT_TRUE (dialog->isVisible ());
  EXPECT_EQ (child<QDoubleSpinBox> (*dialog, "injectorRateLimitSpinBox")->value (), 500);
  EXPECT_EQ (snapshot (f.requester, 0), before);
  save_box (box, "well_limits_dialog_no_water_box");

  f.static_data.water_present = 1;
  f.watcher.boxes.clear ();
  dialog = f.open (0, "P1");
  dialog->show ();
  make_rate_injector (ORVN_API_PHASE__WATER) (*dialog);
  EXPECT_NE (click_ok (*dialog), QDialog::Accepted);
  ASSERT_EQ (f.watcher.boxes.size (), 1u);
  const QString text = f.watcher.boxes[0].text;
  EXPECT_TRUE (text.startsWith ("Error: well 'P1': the model has no phase")) << text.toStdString ();
  EXPECT_TRUE (text.endsWith ("\nNothing was changed: well 'P1' keeps the controls it had.")) << text.toStdString ();
  EXPECT_TRUE (dialog->isVisible ());
  EXPECT_EQ (child<QDoubleSpinBox> (*dialog, "injectorRateLimitSpinBox")->value (), 500);
  EXPECT_EQ (snapshot (f.requester, 0), before);
  save_box (box, "well_limits_dialog_refused_part_way_box");
  EXPECT_FALSE (is_blank (QImage (save_screenshot (*dialog, "well_limits_dialog_refused_part_way"))));
  dialog.reset ();
  ASSERT_TRUE (f.job.run_to_next_report ().ok ());
  EXPECT_EQ (snapshot (f.requester, 0), before);

  // Gas, which the model has, goes through.
  f.static_data.water_present = 0;
  dialog = f.open (0, "P1");
  make_rate_injector (ORVN_API_PHASE__GAS) (*dialog);
  EXPECT_EQ (click_ok (*dialog), QDialog::Accepted);
  const well_snapshot_t after = snapshot (f.requester, 0);
  EXPECT_EQ (after.status, ORVN_WELL_STATUS__INJECTOR);
  EXPECT_EQ (after.phase, ORVN_API_PHASE__GAS);
  EXPECT_EQ (after.injector_target, ORVN_API_INJECTOR_LIMIT__RATE);
  EXPECT_EQ (after.injector_values[ORVN_API_INJECTOR_LIMIT__RATE], 500);
  EXPECT_EQ (f.watcher.boxes.size (), 1u);
}

// The job's process dies while the dialog is open and before its window
// has noticed: the Ok finds the job ended, shows that nothing can be
// changed and disables itself, and keeps the failure for the job's window
// to tell (no box of its own). The same when the process dies during the
// Ok (stopped first, so that the Ok's call surely meets the end): the lost
// job reads as ended, and nothing is claimed about what the well kept.
TEST (stand_in_well_controls, an_ok_after_the_job_died)
{
  for (const bool during_the_ok : {false, true})
    {
      SCOPED_TRACE (during_the_ok ? "during the Ok" : "before the Ok");
      controls_fixture f ("black_oil.data");
      ASSERT_TRUE (f.loaded);
      auto dialog = f.open (3, "P3");
      int signalled = 0;
      QObject::connect (dialog.get (), &well_limits_dialog::job_lost, [&signalled] { ++signalled; });
      dialog->show ();
      child<QRadioButton> (*dialog, "producerWellRadioButton")->setChecked (true);
      if (during_the_ok)
        {
          job_killed_later_t kill (f.job);
          ASSERT_TRUE (kill.stopped ());
          EXPECT_NE (click_ok (*dialog), QDialog::Accepted);
        }
      else
        {
          ASSERT_TRUE (f.job.kill_job_process ());
          ASSERT_TRUE (QTest::qWaitFor ([&] { return f.job.job->is_job_ended () != 0; }, patience_ms));
          EXPECT_NE (click_ok (*dialog), QDialog::Accepted);
        }
      EXPECT_TRUE (f.watcher.boxes.empty ()) << f.watcher.boxes.front ().text.toStdString ();
      EXPECT_EQ (signalled, 1);
      EXPECT_FALSE (dialog->lost_job ().ok ());
      EXPECT_FALSE (child<QDialogButtonBox> (*dialog, "buttonBox")->button (QDialogButtonBox::Ok)->isEnabled ());
      EXPECT_TRUE (child<QLabel> (*dialog, "jobEndedLabel")->isVisible ());
      EXPECT_TRUE (dialog->isVisible ());
    }
}

namespace
{
// The producer parts of a snapshot (target, enabled limits, values).
std::tuple<int, std::vector<bool>, std::vector<double>> producer_parts (const well_snapshot_t &s)
{
  return {s.producer_target, s.producer_enabled, s.producer_values};
}
} // namespace

// Picking a status shows what the job holds for that kind of well (target,
// limits, values), and an Ok without other edits keeps it: read back
// through the library.
TEST (stand_in_well_controls, a_status_picked_shows_what_the_job_holds_for_it)
{
  {
    SCOPED_TRACE ("well_controls_si: shut PROD2 made producer");
    controls_fixture f ("well_controls_si.data");
    ASSERT_TRUE (f.loaded);
    const well_snapshot_t before = snapshot (f.requester, 3);
    ASSERT_EQ (before.status, ORVN_WELL_STATUS__SHUT);
    ASSERT_TRUE (before.producer_enabled[ORVN_API_PRODUCER_LIMIT__BHP]);
    const auto dialog = f.open (3, "PROD2");
    dialog->show ();
    child<QRadioButton> (*dialog, "producerWellRadioButton")->setChecked (true);
    EXPECT_TRUE (child<QCheckBox> (*dialog, "producerBHPLimitCheckBox")->isChecked ());
    EXPECT_EQ (child<QDoubleSpinBox> (*dialog, "producerBHPLimitSpinBox")->value (), 1.5e7);
    EXPECT_EQ (child<QComboBox> (*dialog, "producerTargetComboBox")->currentData ().toInt (),
               int (ORVN_API_PRODUCER_LIMIT__BHP));
    EXPECT_FALSE (is_blank (QImage (save_screenshot (*dialog, "well_limits_dialog_shut_made_producer"))));
    EXPECT_EQ (click_ok (*dialog), QDialog::Accepted);
    const well_snapshot_t after = snapshot (f.requester, 3);
    EXPECT_EQ (after.status, ORVN_WELL_STATUS__PRODUCER);
    EXPECT_EQ (producer_parts (after), producer_parts (before));
    EXPECT_TRUE (f.watcher.boxes.empty ()) << f.watcher.boxes.front ().text.toStdString ();
  }
  {
    SCOPED_TRACE ("black_oil: P1 made injector, then producer again");
    controls_fixture f ("black_oil.data");
    ASSERT_TRUE (f.loaded);
    const well_snapshot_t before = snapshot (f.requester, 0);
    auto dialog = f.open (0, "P1");
    make_rate_injector (ORVN_API_PHASE__WATER) (*dialog);
    ASSERT_EQ (click_ok (*dialog), QDialog::Accepted);
    ASSERT_EQ (snapshot (f.requester, 0).status, ORVN_WELL_STATUS__INJECTOR);

    dialog = f.open (0, "P1");
    dialog->show ();
    child<QRadioButton> (*dialog, "producerWellRadioButton")->setChecked (true);
    EXPECT_EQ (child<QComboBox> (*dialog, "producerTargetComboBox")->currentData ().toInt (),
               int (ORVN_API_PRODUCER_LIMIT__ORAT));
    EXPECT_TRUE (child<QCheckBox> (*dialog, "producerOilRateLimitCheckBox")->isChecked ());
    EXPECT_EQ (child<QDoubleSpinBox> (*dialog, "producerOilRateLimitSpinBox")->value (), 900);
    EXPECT_TRUE (child<QCheckBox> (*dialog, "producerBHPLimitCheckBox")->isChecked ());
    EXPECT_EQ (child<QDoubleSpinBox> (*dialog, "producerBHPLimitSpinBox")->value (), 60);
    EXPECT_FALSE (is_blank (QImage (save_screenshot (*dialog, "well_limits_dialog_injector_made_producer"))));
    EXPECT_EQ (click_ok (*dialog), QDialog::Accepted);
    const well_snapshot_t after = snapshot (f.requester, 0);
    EXPECT_EQ (after.status, ORVN_WELL_STATUS__PRODUCER);
    EXPECT_EQ (producer_parts (after), producer_parts (before));
    EXPECT_TRUE (after.producer_enabled[ORVN_API_PRODUCER_LIMIT__ORAT]);
    EXPECT_EQ (after.producer_values[ORVN_API_PRODUCER_LIMIT__ORAT], 900);
    EXPECT_TRUE (after.producer_enabled[ORVN_API_PRODUCER_LIMIT__BHP]);
    EXPECT_EQ (after.producer_values[ORVN_API_PRODUCER_LIMIT__BHP], 60);
    EXPECT_TRUE (f.watcher.boxes.empty ()) << f.watcher.boxes.front ().text.toStdString ();
  }
}

// A refused Ok that gave a well never opened its first active status (the
// job keeps it: no call unsets it) says so rather than "Nothing was
// changed"; the well is back in every other part a client reads, and the
// dialog keeps the input.
TEST (stand_in_well_controls, a_refused_ok_names_the_first_active_status_it_set)
{
  struct case_t
  {
    const char *status_radio;
    well_dialog_edit_t edit;
    const char *now;
    const char *kept_spin; // the input kept after the refusal
  };
  const case_t cases[] = {
    {"producerWellRadioButton",
     [] (well_limits_dialog &d) {
       auto *targets = child<QComboBox> (d, "producerTargetComboBox");
       targets->setCurrentIndex (targets->findData (int (ORVN_API_PRODUCER_LIMIT__THP)));
       child<QCheckBox> (d, "producerTHPLimitCheckBox")->setChecked (true);
       child<QDoubleSpinBox> (d, "producerTHPLimitSpinBox")->setValue (100);
     },
     "producer", "producerTHPLimitSpinBox"},
    {"injectorWellRadioButton",
     [] (well_limits_dialog &d) {
       auto *phases = child<QComboBox> (d, "injectorPhaseComboBox");
       phases->setCurrentIndex (phases->findData (int (ORVN_API_PHASE__WATER)));
       auto *targets = child<QComboBox> (d, "injectorTargetComboBox");
       targets->setCurrentIndex (targets->findData (int (ORVN_API_INJECTOR_LIMIT__THP)));
       child<QCheckBox> (d, "injectorTHPLimitCheckBox")->setChecked (true);
       child<QDoubleSpinBox> (d, "injectorTHPLimitSpinBox")->setValue (100);
     },
     "injector", "injectorTHPLimitSpinBox"},
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.now);
      controls_fixture f ("black_oil.data");
      ASSERT_TRUE (f.loaded);
      const int p3 = 3;
      well_snapshot_t before = snapshot (f.requester, p3);
      ASSERT_EQ (before.status, ORVN_WELL_STATUS__SHUT);
      Orvapi_well_status_t first_active = ORVN_WELL_STATUS__INVALID;
      ASSERT_TRUE (f.requester->get_well_first_active_statuses (&p3, 1, &first_active).ok ());
      ASSERT_EQ (first_active, ORVN_WELL_STATUS__NONE);
      const auto dialog = f.open (p3, "P3");
      dialog->show ();
      child<QRadioButton> (*dialog, c.status_radio)->setChecked (true);
      c.edit (*dialog);
      EXPECT_NE (click_ok (*dialog), QDialog::Accepted);
      ASSERT_EQ (f.watcher.boxes.size (), 1u);
      const QString text = f.watcher.boxes[0].text;
      EXPECT_TRUE (text.endsWith (QString ("\nWell 'P3' is back on the controls it had, but its first active status "
                                           "is now %1: no call undoes that.")
                                    .arg (c.now)))
        << text.toStdString ();
      EXPECT_FALSE (text.contains ("Nothing was changed")) << text.toStdString ();
      EXPECT_EQ (snapshot (f.requester, p3), before);
      ASSERT_TRUE (f.requester->get_well_first_active_statuses (&p3, 1, &first_active).ok ());
      EXPECT_EQ (QString (first_active == ORVN_WELL_STATUS__PRODUCER ? "producer" : "injector"), c.now);
      EXPECT_EQ (child<QDoubleSpinBox> (*dialog, c.kept_spin)->value (), 100);
      EXPECT_TRUE (dialog->isVisible ());
    }
}

namespace
{
// The injector parts of a snapshot (phase, target, enabled limits, values).
std::tuple<int, int, std::vector<bool>, std::vector<double>> injector_parts (const well_snapshot_t &s)
{
  return {s.phase, s.injector_target, s.injector_enabled, s.injector_values};
}
} // namespace

// Edits on the page of another kind of well than the status picked are
// named before anything reaches the job; a second Ok sends the status
// picked without them, and the job keeps what that page showed. Edits
// changed back, or none, are sent at once without a word. The cases run in
// turn on one black_oil job.
TEST (stand_in_well_controls, edits_on_the_page_not_sent_are_named_before_sending)
{
  struct case_t
  {
    const char *name;
    int well;
    const char *well_name;
    std::vector<well_dialog_edit_t> edits;
    int status_sent;
    const char *message; // null: sent at the first Ok
    // Made after the warning, before the second Ok.
    std::vector<well_dialog_edit_t> after_told = {};
    const char *told_again = nullptr; // null: the second Ok sends
  };
  const case_t cases[] = {
    {"producer edits, then Injector",
     0,
     "P1",
     {set_value ("producerOilRateLimitSpinBox", 800), set_tick ("producerBHPLimitCheckBox", false),
      make_rate_injector (ORVN_API_PHASE__WATER)},
     ORVN_WELL_STATUS__INJECTOR,
     "Well 'P1' is sent as an injector: the changes on the producer page (Oil Rate, BHP) are not sent.\n"
     "Press OK again to send it without them."},
    {"injector edits, then Producer",
     2,
     "I1",
     {set_value ("injectorRateLimitSpinBox", 1500), press ("defaultInjBHPButton"),
      pick_status ("producerWellRadioButton"), pick_value ("producerTargetComboBox", ORVN_API_PRODUCER_LIMIT__BHP)},
     ORVN_WELL_STATUS__PRODUCER,
     "Well 'I1' is sent as a producer: the changes on the injector page (Rate, BHP) are not sent.\n"
     "Press OK again to send it without them."},
    {"producer edits, then Shut",
     1,
     "P2",
     {set_value ("producerWaterRateLimitSpinBox", 350), set_value ("wefacProdSpinBox", 0.5),
      pick_status ("shutWellRadioButton")},
     ORVN_WELL_STATUS__SHUT,
     "Well 'P2' is sent as shut: the changes on the producer page (Water Rate, WEFAC) are not sent.\n"
     "Press OK again to send it without them."},
    {"edits changed back, shut kept",
     3,
     "P3",
     {pick_status ("producerWellRadioButton"), set_tick ("producerOilRateLimitCheckBox", true),
      set_tick ("producerOilRateLimitCheckBox", false), pick_status ("injectorWellRadioButton"),
      set_value ("wefacInjSpinBox", 0.5), set_value ("wefacInjSpinBox", 1), pick_status ("shutWellRadioButton")},
     ORVN_WELL_STATUS__SHUT,
     nullptr},
    // P1 is an injector now (the first case).
    {"no edits on the injector page, then Producer",
     0,
     "P1",
     {pick_status ("producerWellRadioButton")},
     ORVN_WELL_STATUS__PRODUCER,
     nullptr},
    // A producer again, on its Oil Rate of 900 with BHP 60: another value
    // typed after the warning is named again, and then not sent.
    {"a value typed after the warning",
     0,
     "P1",
     {set_value ("producerOilRateLimitSpinBox", 800), make_rate_injector (ORVN_API_PHASE__WATER)},
     ORVN_WELL_STATUS__INJECTOR,
     "Well 'P1' is sent as an injector: the changes on the producer page (Oil Rate) are not sent.\n"
     "Press OK again to send it without them.",
     {pick_status ("producerWellRadioButton"), set_value ("producerOilRateLimitSpinBox", 700),
      pick_status ("injectorWellRadioButton")},
     "Well 'P1' is sent as an injector: the changes on the producer page (Oil Rate) are not sent.\n"
     "Press OK again to send it without them."},
  };
  controls_fixture f ("black_oil.data");
  ASSERT_TRUE (f.loaded);
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.name);
      f.watcher.boxes.clear ();
      QImage box;
      f.watcher.on_box = [&box] (QMessageBox *shown) { box = shown->grab ().toImage (); };
      const well_snapshot_t before = snapshot (f.requester, c.well);
      const auto dialog = f.open (c.well, c.well_name);
      dialog->show ();
      for (const well_dialog_edit_t &edit : c.edits)
        edit (*dialog);
      const int first = click_ok (*dialog);
      if (c.message != nullptr)
        {
          EXPECT_NE (first, QDialog::Accepted);
          ASSERT_EQ (f.watcher.boxes.size (), 1u);
          EXPECT_EQ (f.watcher.boxes[0].title, "Warning");
          EXPECT_EQ (f.watcher.boxes[0].text, c.message);
          EXPECT_TRUE (dialog->isVisible ());
          EXPECT_EQ (snapshot (f.requester, c.well), before);
          if (std::string (c.name) == "producer edits, then Injector")
            {
              EXPECT_FALSE (
                is_blank (QImage (save_screenshot (*dialog, "well_limits_dialog_stand_in_edits_not_sent"))));
              save_box (box, "well_limits_dialog_stand_in_edits_not_sent_box");
            }
          for (const well_dialog_edit_t &edit : c.after_told)
            edit (*dialog);
          if (c.told_again != nullptr)
            {
              EXPECT_NE (click_ok (*dialog), QDialog::Accepted);
              ASSERT_EQ (f.watcher.boxes.size (), 2u);
              EXPECT_EQ (f.watcher.boxes[1].text, c.told_again);
              EXPECT_EQ (snapshot (f.requester, c.well), before);
              EXPECT_FALSE (
                is_blank (QImage (save_screenshot (*dialog, "well_limits_dialog_stand_in_edits_told_again"))));
              save_box (box, "well_limits_dialog_stand_in_edits_told_again_box");
            }
          EXPECT_EQ (click_ok (*dialog), QDialog::Accepted); // as told: sent without them
        }
      EXPECT_EQ (dialog->result (), QDialog::Accepted);
      const std::size_t warnings = (c.message != nullptr ? 1u : 0u) + (c.told_again != nullptr ? 1u : 0u);
      EXPECT_EQ (f.watcher.boxes.size (), warnings) << f.watcher.boxes.back ().text.toStdString ();
      const well_snapshot_t after = snapshot (f.requester, c.well);
      EXPECT_EQ (after.status, c.status_sent);
      if (c.status_sent != ORVN_WELL_STATUS__PRODUCER)
        {
          EXPECT_EQ (producer_parts (after), producer_parts (before));
        }
      if (c.status_sent != ORVN_WELL_STATUS__INJECTOR)
        {
          EXPECT_EQ (injector_parts (after), injector_parts (before));
        }
      EXPECT_EQ (after.efficiency, before.efficiency);
    }
}
