// The IPR calculator and dialog over a hand-made well.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>

#include "fake_well_data.h"
#include "gui/ipr_dialog.h"
#include "modal_watcher.h"
#include "named_child.h"

namespace
{
// Component names in index order; the dialog labels composition rows with them, such as "C6
// composition" for index 2.
const Orvapi_string components[] = {Orvapi_string ("C1"), Orvapi_string ("C3"), Orvapi_string ("C6")};

// One producing well, index 0 named "W", with per-phase tables for water (0), oil (1) and gas (2),
// as the header order shows: max rates 50, 400 and 9000, densities 1000, 800 and 0.8.
struct well_fixture : testing::Test
{
  fake_well_data_t fake;
  // API 0.9; the older-version test shows that 0.8 skips the density and composition requests.
  Orvapi_version_t api {0, 9};
  // Its `boxes` list holds the message boxes shown during the test.
  modal_watcher watcher;

  void SetUp () override
  {
    fake.names = {"W"};
    fake.statuses = {ORVN_WELL_STATUS__PRODUCER};
    fake.first_active_statuses = {ORVN_WELL_STATUS__PRODUCER};
    fake.max_rate[0] = 50;
    fake.max_rate[1] = 400;
    fake.max_rate[2] = 9000;
    fake.sc_density[0] = 1000;
    fake.sc_density[1] = 800;
    fake.sc_density[2] = 0.8;
  }

  // Keeps the first-active status the same as the initial one and opens the dialog for well 0 with
  // the fixture's components.
  std::unique_ptr<ipr_dialog> open (Orvapi_well_status_t status, Orvapi_phase_t phase, int component_count = 0,
                                    Orvapi_unit_system_t units = ORVN_API_UNIT_SYSTEM__METRIC)
  {
    fake.first_active_statuses = {status};
    return std::make_unique<ipr_dialog> (&fake, 0, "W", status, phase, component_count, components, &api, units);
  }
};

// Returns the header texts of every column or row in order; a model with columns Water and Oil
// gives {"Water", "Oil"}.
QStringList headers (const QAbstractItemModel *model, Qt::Orientation orientation)
{
  QStringList texts;
  const int count = orientation == Qt::Horizontal ? model->columnCount () : model->rowCount ();
  for (int section = 0; section < count; ++section)
    texts.append (model->headerData (section, orientation).toString ());
  return texts;
}
} // namespace

TEST (ipr_thresholds, by_unit_system_and_phase)
{
  // Expected thresholds per unit system, gas first, then one liquid value for both water and oil;
  // SI, invalid and unknown systems give 0.
  struct row
  {
    int units;
    double gas, liquid;
  } rows[] = {
    {ORVN_API_UNIT_SYSTEM__SI, 0, 0},        {ORVN_API_UNIT_SYSTEM__METRIC, 2800, 15},
    {ORVN_API_UNIT_SYSTEM__FIELD, 0.2, 150}, {ORVN_API_UNIT_SYSTEM__LAB, 1.176e9, 6300000},
    {ORVN_API_UNIT_SYSTEM__INVALID, 0, 0},   {-3, 0, 0},
  };
  for (const row &r : rows)
    {
      EXPECT_EQ (ipr_curve_threshold (r.units, ORVN_API_PHASE__GAS), r.gas);
      EXPECT_EQ (ipr_curve_threshold (r.units, ORVN_API_PHASE__WATER), r.liquid);
      EXPECT_EQ (ipr_curve_threshold (r.units, ORVN_API_PHASE__OIL), r.liquid);
    }
}

TEST_F (well_fixture, curve_only_strictly_above_threshold_else_a_probe)
{
  // FIELD units: an oil rate of exactly 150 gets no curve but the 20-rate probe.
  fake.max_rate[0] = 0;
  fake.max_rate[1] = 150;
  fake.max_rate[2] = 0.25;
  ipr_calculator calc (&fake, 0, ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__INVALID, 0, &api,
                       ORVN_API_UNIT_SYSTEM__FIELD);
  ASSERT_TRUE (calc.calculate (ipr_mode_production, ipr_point_count).ok ());
  // Water at 0 is not above its threshold, oil at 150 only equals the liquid threshold of 150, and
  // gas at 0.25 exceeds 0.2, hence flags {0, 0, 1}.
  EXPECT_EQ (calc.curve_flags, (std::vector<unsigned char> {0, 0, 1}));
  EXPECT_EQ (fake.count_of ("get_rate_bhp_ipr"), 1);
  ASSERT_EQ (fake.count_of ("get_specific_rate_bhp_ipr"), 1) << "no probe for a maximal rate of 0";
  const std::vector<double> &probe = fake.specific_rates_asked[0];
  // The probe asks 20 rates, each k x 150 / 20 x 1.001 for k from 1 to 20: 7.5075 first and 150.15
  // last.
  ASSERT_EQ (probe.size (), 20u);
  EXPECT_DOUBLE_EQ (probe[0], 1 * 150.0 / 20 * 1.001);
  EXPECT_DOUBLE_EQ (probe[19], 150.0 * 1.001);
  // The calculator set 20 points before asking for curves.
  EXPECT_EQ (fake.ipr_points, 20);
}

TEST_F (well_fixture, si_gives_every_positive_rate_a_curve)
{
  // The SI threshold is 0, so even 1e-6 gets a curve beside water 50 and gas 9000.
  fake.max_rate[1] = 1e-6;
  ipr_calculator calc (&fake, 0, ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__INVALID, 0, &api,
                       ORVN_API_UNIT_SYSTEM__SI);
  ASSERT_TRUE (calc.calculate (ipr_mode_production, ipr_point_count).ok ());
  EXPECT_EQ (calc.curve_count (), 3);
}

TEST_F (well_fixture, producer_shows_three_phases_and_hides_the_mode)
{
  auto dialog = open (ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__INVALID);
  EXPECT_TRUE (watcher.boxes.empty ());
  EXPECT_EQ (dialog->windowTitle (), "IPR table for well 'W'");
  EXPECT_EQ (child<QLabel> (*dialog, "initialWellStatusLabel")->text (), "Initial Well Status: Producer");
  EXPECT_EQ (child<QLabel> (*dialog, "firstActiveWellStatusLabel")->text (), "First Active Status: Producer");
  EXPECT_TRUE (child<QComboBox> (*dialog, "calcModeComboBox")->isHidden ());
  EXPECT_EQ (headers (dialog->max_rates_model (), Qt::Horizontal), (QStringList {"Water", "Oil", "Gas"}));
  EXPECT_EQ (headers (dialog->max_rates_model (), Qt::Vertical), (QStringList {"Max Rate", "SC density"}));
  EXPECT_EQ (dialog->max_rates_model ()->data (dialog->max_rates_model ()->index (1, 1)).toDouble (), 800);
  // METRIC: water 50 > 15, oil 400 > 15, gas 9000 > 2800.
  EXPECT_EQ (headers (dialog->ipr_model (), Qt::Horizontal),
             (QStringList {"BHP", "Water Rate", "BHP", "Oil Rate", "BHP", "Gas Rate"}));
  // Each rate column carries its phase under Qt::UserRole.
  EXPECT_EQ (dialog->ipr_model ()->headerData (3, Qt::Horizontal, Qt::UserRole).toInt (), ORVN_API_PHASE__OIL);
  // There are 20 point rows, and the columns pair a BHP (even) with a rate (odd), so column 3 is
  // the oil rate and column 2 its BHP. Row 19 gives rate 400 and BHP 300 - 400 / 10 = 260.
  EXPECT_EQ (dialog->ipr_model ()->rowCount (), 20);
  EXPECT_EQ (dialog->ipr_model ()->data (dialog->ipr_model ()->index (19, 3)).toDouble (), 400);
  EXPECT_EQ (dialog->ipr_model ()->data (dialog->ipr_model ()->index (19, 2)).toDouble (), 260);
  // Only the rate columns are editable.
  EXPECT_FALSE (dialog->ipr_model ()->flags (dialog->ipr_model ()->index (0, 2)) & Qt::ItemIsEditable);
  EXPECT_TRUE (dialog->ipr_model ()->flags (dialog->ipr_model ()->index (0, 3)) & Qt::ItemIsEditable);
  // A producer sends no shut-well phase.
  EXPECT_EQ (fake.count_of ("set_inj_phases_for_ipr_shut_wells"), 0);
}

TEST_F (well_fixture, former_injector_producer_computes_production)
{
  // The table still holds the injected phase of the well's injector days.
  auto dialog = open (ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__GAS);
  EXPECT_TRUE (watcher.boxes.empty ());
  // A producer computes all three phases whatever injected phase is stored.
  EXPECT_EQ (dialog->calculator ().phase_count, 3);
  EXPECT_EQ (headers (dialog->max_rates_model (), Qt::Horizontal), (QStringList {"Water", "Oil", "Gas"}));
}

TEST_F (well_fixture, injector_computes_its_phase)
{
  auto dialog = open (ORVN_WELL_STATUS__INJECTOR, ORVN_API_PHASE__WATER);
  EXPECT_TRUE (watcher.boxes.empty ());
  EXPECT_EQ (headers (dialog->max_rates_model (), Qt::Horizontal), (QStringList {"Water"}));
  EXPECT_EQ (headers (dialog->max_rates_model (), Qt::Vertical), (QStringList {"Max Rate"}))
    << "no details for injection";
  // Injection asks for no densities.
  EXPECT_EQ (fake.count_of ("get_sc_densities_of_max_rates"), 0);
}

TEST_F (well_fixture, status_and_mode_mismatch_is_refused)
{
  ipr_calculator calc (&fake, 0, ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__INVALID, 0, &api,
                       ORVN_API_UNIT_SYSTEM__METRIC);
  // A gas mode differs from the producer status, so the calculator refuses before calling the job.
  const Orvapi_error_t error = calc.calculate (ORVN_API_PHASE__GAS, ipr_point_count);
  EXPECT_EQ (std::string (error.description ()), "cannot calculate ipr with status different from initial");
  EXPECT_TRUE (fake.calls.empty ());
}

TEST_F (well_fixture, shut_well_sends_the_chosen_phase_first)
{
  auto dialog = open (ORVN_WELL_STATUS__SHUT, ORVN_API_PHASE__INVALID);
  // calls[0] is the first-active status request, and the chosen mode goes out next, before any
  // rate request.
  EXPECT_EQ (fake.calls[1], "set_inj_phases_for_ipr_shut_wells");
  EXPECT_EQ (fake.shut_well_phases_sent, (std::vector<int> {ipr_mode_production}));
  auto *mode = child<QComboBox> (*dialog, "calcModeComboBox");
  EXPECT_FALSE (mode->isHidden ());
  EXPECT_EQ (child<QLabel> (*dialog, "initialWellStatusLabel")->text (), "Initial Well Status: Shut");
  // Index 3 of the mode box selects gas, which is sent again and narrows both tables to gas.
  mode->setCurrentIndex (3);
  EXPECT_EQ (fake.shut_well_phases_sent, (std::vector<int> {ipr_mode_production, ORVN_API_PHASE__GAS}));
  EXPECT_EQ (headers (dialog->max_rates_model (), Qt::Horizontal), (QStringList {"Gas"}));
  EXPECT_EQ (headers (dialog->ipr_model (), Qt::Horizontal), (QStringList {"BHP", "Gas Rate"}));
}

TEST_F (well_fixture, older_job_gives_only_the_max_rate_row)
{
  // Below 0.9, only max rates are requested.
  api = Orvapi_version_t (0, 8);
  auto dialog = open (ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__INVALID, 3);
  EXPECT_EQ (headers (dialog->max_rates_model (), Qt::Vertical), (QStringList {"Max Rate"}));
  EXPECT_EQ (fake.count_of ("get_sc_densities_of_max_rates"), 0);
  EXPECT_EQ (fake.count_of ("get_composition_of_max_rates"), 0);
}

TEST_F (well_fixture, compositional_production_shows_the_composition)
{
  fake.composition_components = 3;
  auto dialog = open (ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__INVALID, 3);
  QStandardItemModel *upper = dialog->max_rates_model ();
  EXPECT_EQ (upper->columnCount (), 3);
  EXPECT_EQ (headers (upper, Qt::Vertical),
             (QStringList {"Max Rate", "SC density", "C1 composition", "C3 composition", "C6 composition"}));
  // Row 4 is C6 (rows are max rate, density, then C1, C3 and C6) and column 2 is gas, so the value
  // is phase 2 + 0.1 x 2 = 2.2.
  EXPECT_DOUBLE_EQ (upper->data (upper->index (4, 2)).toDouble (), 2 + 0.2);
}

TEST_F (well_fixture, edited_rate_recomputes_every_curve_once)
{
  auto dialog = open (ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__INVALID);
  QStandardItemModel *lower = dialog->ipr_model ();
  // These are the probe calls made while opening; the edit must add exactly one.
  const std::size_t probes = fake.specific_rates_asked.size ();
  lower->setData (lower->index (4, 3), 123.0);
  ASSERT_EQ (fake.specific_rates_asked.size (), probes + 1) << "one call for all curves";
  EXPECT_EQ (fake.specific_phases_asked.back (), (std::vector<int> {0, 1, 2}));
  // Curves are laid out one after another with 20 points each, so oil row 4 sits at 20 + 4.
  EXPECT_EQ (fake.specific_rates_asked.back ()[20 + 4], 123.0);
  // The BHP comes from the fake: 300 - 123 / 10 = 287.7.
  EXPECT_DOUBLE_EQ (lower->data (lower->index (4, 2)).toDouble (), 300 - 12.3);
  EXPECT_DOUBLE_EQ (dialog->calculator ().rate_values[20 + 4], 123.0);
  // A BHP write (even column) asks nothing.
  lower->setData (lower->index (5, 2), 1.0);
  EXPECT_EQ (fake.specific_rates_asked.size (), probes + 1);
}

TEST_F (well_fixture, failed_recomputation_keeps_the_rates_and_writes_the_old_bhp_back)
{
  auto dialog = open (ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__INVALID);
  QStandardItemModel *lower = dialog->ipr_model ();
  const double old_bhp = lower->data (lower->index (4, 2)).toDouble ();
  // Only the recomputation fails; opening has already succeeded.
  fake.failing = {"get_specific_rate_bhp_ipr"};
  lower->setData (lower->index (4, 3), 123.0);
  ASSERT_EQ (watcher.boxes.size (), 1u);
  EXPECT_EQ (watcher.boxes[0].text, "Error: get_specific_rate_bhp_ipr failed");
  // The edited rate stays, and the BHP cell is written back with its old value.
  EXPECT_EQ (lower->data (lower->index (4, 3)).toDouble (), 123.0);
  EXPECT_EQ (lower->data (lower->index (4, 2)).toDouble (), old_bhp);
}

TEST_F (well_fixture, no_curve_hides_the_lower_table)
{
  // All rates at 0 fall below every METRIC threshold, so no curve is made.
  fake.max_rate[0] = fake.max_rate[1] = fake.max_rate[2] = 0;
  auto dialog = open (ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__INVALID);
  EXPECT_TRUE (child<QTableView> (*dialog, "IPRTableView")->isHidden ());
  EXPECT_TRUE (child<QLabel> (*dialog, "IPRTableLabel")->isHidden ());
}

TEST_F (well_fixture, failed_first_active_status_leaves_the_form_texts)
{
  fake.failing = {"get_well_first_active_statuses"};
  auto dialog = open (ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__INVALID);
  ASSERT_EQ (watcher.boxes.size (), 1u);
  // The box text is shown as plain text.
  EXPECT_EQ (watcher.boxes[0].format, Qt::PlainText);
  // The label keeps its form text, with no status added.
  EXPECT_EQ (child<QLabel> (*dialog, "initialWellStatusLabel")->text (), "Initial Well Status is ");
  EXPECT_EQ (dialog->max_rates_model (), nullptr);
  // Nothing more is asked after the failed first request, which is why no upper model exists.
  EXPECT_EQ (fake.calls.size (), 1u);
}

TEST_F (well_fixture, failed_calculation_leaves_the_lower_table_without_model)
{
  auto dialog = open (ORVN_WELL_STATUS__SHUT, ORVN_API_PHASE__INVALID);
  QStandardItemModel *upper = dialog->max_rates_model ();
  fake.failing = {"get_max_rates"};
  // Index 1 recomputes, and the failing max-rate request leaves the lower view without a model.
  child<QComboBox> (*dialog, "calcModeComboBox")->setCurrentIndex (1);
  ASSERT_EQ (watcher.boxes.size (), 1u);
  EXPECT_EQ (dialog->max_rates_model (), upper) << "the upper table stays";
  EXPECT_EQ (child<QTableView> (*dialog, "IPRTableView")->model (), nullptr);
}

// A call that finds the job lost (ended, or out of reach) is not reported
// by the dialog: it keeps the failure for the job's window, which tells the
// end once, and closes.
TEST_F (well_fixture, a_job_found_lost_is_kept_for_the_window)
{
  // Each of these codes counts as a lost job.
  for (const int code : {33, 35, 5})
    {
      SCOPED_TRACE (code);
      fake.failure_code = code;
      fake.failing = {"get_well_first_active_statuses"};
      // Failing while opening stores the code and shows nothing.
      auto dialog = open (ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__INVALID);
      EXPECT_EQ (dialog->lost_job ().id (), code);
      EXPECT_TRUE (watcher.boxes.empty ());

      fake.failing = {"get_specific_rate_bhp_ipr"};
      // Replacing the dialog destroys the previous one; this one opens without failure.
      dialog = open (ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__INVALID);
      EXPECT_TRUE (dialog->lost_job ().ok ());
      dialog->show ();
      // The edited rate triggers the failing probe, so the dialog keeps the code and hides without
      // a box.
      dialog->ipr_model ()->setData (dialog->ipr_model ()->index (4, 3), 123.0);
      EXPECT_EQ (dialog->lost_job ().id (), code);
      EXPECT_FALSE (dialog->isVisible ());
      EXPECT_TRUE (watcher.boxes.empty ());
    }
}
