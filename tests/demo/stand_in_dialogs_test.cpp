// The static data dialog, the well table and the IPR dialog against a
// stand-in job paused at its start, with a screenshot of each dialog.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>

#include <numeric>

#include "core/requester_access.h"
#include "core/well_table_filter_model.h"
#include "core/well_table_model.h"
#include "gui/ipr_dialog.h"
#include "gui/shown_props_dialog.h"
#include "gui/static_data_dialog.h"
#include "modal_watcher.h"
#include "named_child.h"
#include "recording_well_access.h"
#include "screenshot.h"
#include "stand_in_job.h"

namespace
{
// Copies each name's c_str into a QStringList in order, so lists compare against QStringList
// literals.
QStringList names_of (const std::vector<Orvapi_string> &names)
{
  QStringList texts;
  for (const Orvapi_string &name : names)
    texts.append (name.c_str ());
  return texts;
}

// The file must be written, and the saved picture must not be one flat colour, which catches a
// dialog that grabbed as empty.
void expect_screenshot (QWidget &widget, const char *name)
{
  const QString path = save_screenshot (widget, name);
  ASSERT_FALSE (path.isEmpty ()) << name;
  EXPECT_FALSE (is_blank (QImage (path))) << path.toStdString ();
}

// Fatal mode makes each model tester abort at the first broken model rule instead of only warning.
constexpr auto fatal = QAbstractItemModelTester::FailureReportingMode::Fatal;
} // namespace

TEST (stand_in_static_data, compositional_model_as_its_file_says)
{
  stand_in_job job ("compositional.data");
  ASSERT_TRUE (job.ready ());
  // Collects every message box opened while it lives; an empty list means loading and building the
  // dialog reported no error.
  modal_watcher watcher;
  static_data_struct_t data;
  // Loading reports through the watched path, with no parent widget given.
  ASSERT_TRUE (load_static_data_or_report (&data, job.static_requester (), nullptr));
  static_data_dialog_t dialog (data, QString::fromStdString (job.model_path));
  EXPECT_TRUE (watcher.boxes.empty ());

  EXPECT_EQ (names_of (data.all_component_names), (QStringList {"H2O", "C1", "C3", "C6", "C10+"}));
  EXPECT_EQ (data.eos_types, (std::vector<Orvapi_eos_type_t> {ORVN_API_EOS_TYPE__PR, ORVN_API_EOS_TYPE__SRK}));
  EXPECT_TRUE (data.miscible_option);
  EXPECT_EQ (data.property_kind_count, 10);
  EXPECT_EQ (data.unit_system, ORVN_API_UNIT_SYSTEM__METRIC);
  struct property
  {
    int component;
    Orvapi_component_property_t kind;
    double value;
  } properties[] = {
    {0, ORVN_API_COMPONENT_PROPERTY__CRITICAL_TEMPERATURE, 190.6},
    {1, ORVN_API_COMPONENT_PROPERTY__CRITICAL_PRESSURE, 42.5},
    {3, ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT, 180.0},
    {2, ORVN_API_COMPONENT_PROPERTY__SHIFT, -0.011},
    {3, ORVN_API_COMPONENT_PROPERTY__PARACHOR, 520},
  };
  // Each property is checked in both EOS regions, 0 and 1, so these values are the same in both.
  for (const property &p : properties)
    for (int region : {0, 1})
      EXPECT_DOUBLE_EQ (data.property_value (p.component, data.property_kind_position (p.kind), region), p.value)
        << p.component << " " << p.kind << " " << region;
  // The coefficient is symmetric: (0,2) and (2,0) both give 0.03 in region 0. Region 1 has 0.045
  // for (0,3) and 0 for (0,2).
  EXPECT_DOUBLE_EQ (data.binary_interaction_coefficient (0, 2, 0), 0.03);
  EXPECT_DOUBLE_EQ (data.binary_interaction_coefficient (2, 0, 0), 0.03);
  EXPECT_DOUBLE_EQ (data.binary_interaction_coefficient (0, 3, 1), 0.045);
  EXPECT_DOUBLE_EQ (data.binary_interaction_coefficient (0, 2, 1), 0.0);

  QAbstractItemModel *props = child<QTableView> (dialog, "componentPropsTableView")->model ();
  QAbstractItemModel *bics = child<QTableView> (dialog, "BICSTableView")->model ();
  QAbstractItemModelTester props_tester (props, fatal);
  QAbstractItemModelTester bics_tester (bics, fatal);
  // Four rows, with C10+ last, against five names in all_component_names; row 0, column 1 shows
  // the 190.6 that property_value gives for component 0.
  EXPECT_EQ (props->rowCount (), 4);
  EXPECT_EQ (props->data (props->index (3, 0)).toString (), "C10+");
  EXPECT_DOUBLE_EQ (props->data (props->index (0, 1)).toDouble (), 190.6);
  EXPECT_DOUBLE_EQ (bics->data (bics->index (0, 1)).toDouble (), 0.0);
  // Region 1 is shown first, with Peng-Robinson and a BIC of 0 at row 0, column 1.
  EXPECT_EQ (child<QComboBox> (dialog, "eosTypeComboBox")->currentText (), "Peng-Robinson");
  expect_screenshot (dialog, "static_data_dialog_compositional");

  // Moving to EOS region 2 switches the type to SRK and that BIC to 0.01. Component properties
  // stay as they were, matching the loop above that found them equal in both regions.
  child<QSpinBox> (dialog, "eosRegionNumSpinBox")->setValue (2);
  EXPECT_EQ (child<QComboBox> (dialog, "eosTypeComboBox")->currentText (), "Soave-Redlich-Kwong");
  EXPECT_DOUBLE_EQ (bics->data (bics->index (0, 1)).toDouble (), 0.01);
  EXPECT_DOUBLE_EQ (props->data (props->index (0, 1)).toDouble (), 190.6);
  EXPECT_EQ (child<QLabel> (dialog, "composWaterSCDensityLabel")->text (), "1020");
}

TEST (stand_in_static_data, black_oil_densities_to_six_digits)
{
  stand_in_job job ("black_oil.data");
  ASSERT_TRUE (job.ready ());
  static_data_struct_t data;
  // Loaded directly with no watcher, so a failure shows only through ok().
  ASSERT_TRUE (data.load (job.static_requester ()).ok ());
  static_data_dialog_t dialog (data, QString::fromStdString (job.model_path));
  // Texts are compared exactly, so each label's number formatting is part of what is checked.
  EXPECT_EQ (child<QLabel> (dialog, "pvtRegNumLabel")->text (), "2");
  EXPECT_EQ (child<QLabel> (dialog, "phasePresenceLabel")->text (), "All Phases Presented");
  EXPECT_EQ (data.water_present, 1);
  EXPECT_EQ (child<QLabel> (dialog, "blackOilWaterSCDensityLabel")->text (), "1015");
  EXPECT_EQ (child<QLabel> (dialog, "blackOilOilSCDensityLabel")->text (), "840");
  EXPECT_EQ (child<QLabel> (dialog, "blackOilGasSCDensityLabel")->text (), "0.8");
  expect_screenshot (dialog, "static_data_dialog_black_oil");
  // Region 2 changes the oil and gas densities to 865 and 0.85.
  child<QSpinBox> (dialog, "blackOilDensitiesPVTRegNumSpinBox")->setValue (2);
  EXPECT_EQ (child<QLabel> (dialog, "blackOilOilSCDensityLabel")->text (), "865");
  EXPECT_EQ (child<QLabel> (dialog, "blackOilGasSCDensityLabel")->text (), "0.85");
  EXPECT_EQ (data.default_producer_bhp_limit, 40);
  EXPECT_EQ (data.default_injector_bhp_limit, 400);
}

TEST (stand_in_static_data, thermal_compositional_model)
{
  stand_in_job job ("thermal_compositional.data");
  ASSERT_TRUE (job.ready ());
  static_data_struct_t data;
  ASSERT_TRUE (data.load (job.static_requester ()).ok ());
  static_data_dialog_t dialog (data, QString::fromStdString (job.model_path));
  EXPECT_EQ (names_of (data.hydrocarbon_component_names), (QStringList {"LIGHT", "HEAVY"}));
  EXPECT_EQ (data.property_kind_count, 3);
  // The BIC table is hidden for this model.
  EXPECT_TRUE (child<QWidget> (dialog, "BICSTableView")->isHidden ());
  EXPECT_EQ (child<QComboBox> (dialog, "unitSystemComboBox")->currentText (), "Field");
  // Built only for the checks the tester runs on the props model.
  QAbstractItemModelTester tester (child<QTableView> (dialog, "componentPropsTableView")->model (), fatal);
}

namespace
{
// A well table over the stand-in's black-oil model, read through the job's
// requester, with the filter over it.
struct stand_in_well_table : testing::Test
{
  stand_in_job job {"black_oil.data"};
  std::unique_ptr<well_data_access_t> access;
  std::unique_ptr<well_table_model> table;
  well_table_filter_model filter {Qt::UserRole};

  void SetUp () override
  {
    ASSERT_TRUE (job.ready ());
    // The table reads through an access wrapping the job's well requester, with the black-oil
    // model type.
    access = make_requester_access (job.well_requester ());
    table = std::make_unique<well_table_model> (access.get (), ORVN_API_MATH_MODEL_TYPE__BLACK_OIL, 0, nullptr);
    ASSERT_TRUE (table->load ().ok ());
    // The filter is attached only after the table has loaded.
    filter.setSourceModel (table.get ());
  }

  // Well indices 0 to well_count - 1; four wells give {0, 1, 2, 3}.
  std::vector<int> all_wells () const
  {
    std::vector<int> wells (static_cast<std::size_t> (table->well_count));
    std::iota (wells.begin (), wells.end (), 0);
    return wells;
  }
};
} // namespace

TEST_F (stand_in_well_table, refresh_equals_direct_requester_calls)
{
  QAbstractItemModelTester table_tester (table.get (), fatal);
  QAbstractItemModelTester filter_tester (&filter, fatal);
  // Four wells, with row 2 named I1.
  ASSERT_EQ (table->well_count, 4);
  EXPECT_EQ (table->headerData (2, Qt::Vertical).toString (), "I1");
  // Runs the job forward and waits until it pauses, so the refresh reads values from after
  // simulated time has passed.
  ASSERT_TRUE (job.job->run (Orvapi_time_moment_t (2024, MAR, 1)).ok ());
  ASSERT_TRUE (job.wait_for_state (ORVN_STATE_PAUSED).ok ());
  ASSERT_TRUE (table->refresh ().ok ());

  const std::vector<int> wells = all_wells ();
  const int n = table->well_count;
  std::vector<Orvapi_well_parameter_t> params;
  // Only well-parameter items are collected, in table order, so one direct call can be compared
  // with the table's whole param_values.
  for (const well_param_item &item : table->items)
    if (item.type == WELL_ITEM_WELL_PARAMETER)
      params.push_back (item.well_parameter);
  std::vector<double> values (params.size () * std::size_t (n));
  ASSERT_TRUE (access->get_well_params (wells.data (), n, params.data (), int (params.size ()), values.data ()).ok ());
  EXPECT_EQ (table->param_values, values);
  EXPECT_GT (values[1], 0.0) << "P1 produces oil after two months";
  std::vector<Orvapi_well_status_t> statuses (static_cast<std::size_t> (n));
  ASSERT_TRUE (access->get_well_statuses (wells.data (), n, statuses.data ()).ok ());
  EXPECT_EQ (table->well_statuses, std::vector<int> (statuses.begin (), statuses.end ()));
  EXPECT_EQ (table->well_statuses, (std::vector<int> {ORVN_WELL_STATUS__PRODUCER, ORVN_WELL_STATUS__PRODUCER,
                                                      ORVN_WELL_STATUS__INJECTOR, ORVN_WELL_STATUS__SHUT}));
  EXPECT_EQ (table->pvt_regions, (std::vector<int> {1, 2, 1, 2}));
  const Orvapi_string mnemonics[] = {Orvapi_string ("WOPR")};
  std::vector<double> oil_rates (static_cast<std::size_t> (n));
  ASSERT_TRUE (access->get_well_params_by_mnemonics (wells.data (), n, mnemonics, 1, oil_rates.data ()).ok ());
  // WOPR's position among the display names; showing only that item makes column 0 hold each
  // well's WOPR.
  const int wopr = static_cast<int> (table->item_display_names ().indexOf ("WOPR"));
  table->set_shown_items ({wopr});
  for (int well = 0; well < n; ++well)
    EXPECT_EQ (table->data (table->index (well, 0)).toDouble (), oil_rates[std::size_t (well)]);

  // Flags pick wells 1 and 2, so the filter keeps two rows, with P2 first.
  const int flags[] = {0, 1, 1, 0};
  filter.set_selected_wells (flags, 4);
  EXPECT_EQ (filter.rowCount (), 2);
  EXPECT_EQ (filter.headerData (0, Qt::Vertical).toString (), "P2");
}

TEST_F (stand_in_well_table, ipr_of_a_producer_shows_three_phases)
{
  modal_watcher watcher;
  Orvapi_version_t api (0, 9);
  // Wraps the access so the requests the dialog sends can be counted.
  recording_well_access_t recorder (access.get ());
  // Producer P1, well 0, with no injected phase and no components.
  ipr_dialog dialog (&recorder, 0, "P1", ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__INVALID, 0, nullptr, &api,
                     ORVN_API_UNIT_SYSTEM__METRIC);
  EXPECT_TRUE (watcher.boxes.empty ()) << (watcher.boxes.empty () ? "" : watcher.boxes[0].text.toStdString ());
  ASSERT_NE (dialog.max_rates_model (), nullptr);
  // Three columns and two rows of maximum rates.
  EXPECT_EQ (dialog.max_rates_model ()->columnCount (), 3);
  EXPECT_EQ (dialog.max_rates_model ()->rowCount (), 2);
  EXPECT_GT (dialog.calculator ().max_rates[1], 0.0);
  // A producer sends no shut-well phases.
  EXPECT_EQ (recorder.count_of ("set_inj_phases_for_ipr_shut_wells"), 0);
  ASSERT_GT (dialog.ipr_model ()->columnCount (), 0);
  expect_screenshot (dialog, "ipr_dialog_producer");

  // One edited rate (of the last point: the first is at rate 0): one
  // recomputation of every curve.
  QStandardItemModel *lower = dialog.ipr_model ();
  // The last point is edited because the first is at rate 0.
  const int row = lower->rowCount () - 1;
  const int before = recorder.count_of ("get_specific_rate_bhp_ipr");
  const double bhp_before = lower->data (lower->index (row, 0)).toDouble ();
  ASSERT_GT (lower->data (lower->index (row, 1)).toDouble (), 0.0);
  // Halving that point's rate in column 1 must cause exactly one get_specific_rate_bhp_ipr and
  // change its bhp in column 0.
  lower->setData (lower->index (row, 1), lower->data (lower->index (row, 1)).toDouble () / 2);
  EXPECT_EQ (recorder.count_of ("get_specific_rate_bhp_ipr"), before + 1);
  EXPECT_TRUE (watcher.boxes.empty ());
  EXPECT_NE (lower->data (lower->index (row, 0)).toDouble (), bhp_before);
}

TEST_F (stand_in_well_table, ipr_of_a_shut_well_sends_production_first)
{
  modal_watcher watcher;
  Orvapi_version_t api (0, 9);
  recording_well_access_t recorder (access.get ());
  // Well 3, P3, is shut.
  ipr_dialog dialog (&recorder, 3, "P3", ORVN_WELL_STATUS__SHUT, ORVN_API_PHASE__INVALID, 0, nullptr, &api,
                     ORVN_API_UNIT_SYSTEM__METRIC);
  EXPECT_TRUE (watcher.boxes.empty ()) << (watcher.boxes.empty () ? "" : watcher.boxes[0].text.toStdString ());
  // On opening, a shut well first sends the production mode.
  EXPECT_EQ (recorder.shut_well_phases, (std::vector<int> {ipr_mode_production}));
  EXPECT_EQ (dialog.max_rates_model ()->columnCount (), 3);
  expect_screenshot (dialog, "ipr_dialog_shut_well");
  // Choosing mode 1 sends the water phase and cuts the maximum rates to one column.
  child<QComboBox> (dialog, "calcModeComboBox")->setCurrentIndex (1);
  EXPECT_EQ (recorder.shut_well_phases, (std::vector<int> {ipr_mode_production, ORVN_API_PHASE__WATER}));
  EXPECT_EQ (dialog.max_rates_model ()->columnCount (), 1);
}

TEST_F (stand_in_well_table, ipr_of_a_former_injector_computes_production)
{
  // I1 becomes a producer; the table still holds its injected phase.
  const int well = 2;
  const Orvapi_well_status_t producer = ORVN_WELL_STATUS__PRODUCER;
  // The status is changed in the job itself; the refresh reads it back, while the stored injector
  // phase stays water.
  ASSERT_TRUE (job.well_requester ()->set_new_well_statuses (&well, 1, &producer).ok ());
  ASSERT_TRUE (table->refresh ().ok ());
  ASSERT_EQ (table->well_statuses[2], ORVN_WELL_STATUS__PRODUCER);
  ASSERT_EQ (table->well_injector_phases[2], ORVN_API_PHASE__WATER);
  modal_watcher watcher;
  Orvapi_version_t api (0, 9);
  ipr_dialog dialog (access.get (), well, "I1", Orvapi_well_status_t (table->well_statuses[2]),
                     Orvapi_phase_t (table->well_injector_phases[2]), 0, nullptr, &api, ORVN_API_UNIT_SYSTEM__METRIC);
  EXPECT_TRUE (watcher.boxes.empty ()) << (watcher.boxes.empty () ? "" : watcher.boxes[0].text.toStdString ());
  // Though the water phase is passed in, the producer status makes the dialog compute three
  // phases.
  EXPECT_EQ (dialog.calculator ().phase_count, 3);
}

TEST (stand_in_ipr, compositional_producer_shows_its_composition)
{
  stand_in_job job ("compositional.data");
  ASSERT_TRUE (job.ready ());
  static_data_struct_t data;
  ASSERT_TRUE (data.load (job.static_requester ()).ok ());
  modal_watcher watcher;
  Orvapi_version_t api (0, 9);
  // Passes the hydrocarbon count, names and unit system from the static data.
  ipr_dialog dialog (job.well_requester (), 0, "PROD", ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__INVALID,
                     data.hydrocarbon_component_count, data.hydrocarbon_component_names.data (), &api,
                     data.unit_system);
  EXPECT_TRUE (watcher.boxes.empty ()) << (watcher.boxes.empty () ? "" : watcher.boxes[0].text.toStdString ());
  ASSERT_NE (dialog.max_rates_model (), nullptr);
  // Two rate rows plus one per hydrocarbon component (4), so row 5 is the last one, C10+.
  EXPECT_EQ (dialog.max_rates_model ()->rowCount (), 2 + 4);
  EXPECT_EQ (dialog.max_rates_model ()->headerData (5, Qt::Vertical).toString (), "C10+ composition");
  expect_screenshot (dialog, "ipr_dialog_compositional");
}

TEST (stand_in_shown_props, screenshot)
{
  // Only the title and a non-blank picture are checked here.
  shown_props_dialog_t dialog ("Shown Props",
                               {"Critical Temperature", "Critical Pressure", "Molecular Weight", "Critical Volume"},
                               {0, 1, 2}, nullptr);
  EXPECT_EQ (dialog.windowTitle (), "Shown Props");
  expect_screenshot (dialog, "shown_props_dialog");
}
