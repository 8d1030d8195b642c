// The static data record, its two table models and the static data dialog
// over hand-made tables.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>

#include "core/checked_count.h"
#include "fake_static_data.h"
#include "gui/shown_props_dialog.h"
#include "gui/static_data_dialog.h"
#include "modal_watcher.h"
#include "named_child.h"
#include "screenshot.h"

namespace
{
using strings = std::vector<std::string>;

// Checks that static_data_struct_t::load reads a fake job correctly, and tests the two table
// models and the static data dialog built on the loaded record. Each test sets up a fake for one
// math model type through model_of and loads a record from it. It then checks one of these: the
// calls the fake recorded, the record's fields, the models' cells and headers, or the dialog's
// child widgets found by object name. The record must be loaded before a model or dialog is built
// over it. A failed load keeps the fields read before the failing call. modal_watcher answers the
// modal dialogs and message boxes that the dialog and load_static_data_or_report open.
fake_static_data_t model_of (Orvapi_math_model_type_t type)
{
  fake_static_data_t fake;
  fake.type = type;
  return fake;
}

// Reads the display text of every horizontal header section in column order, so a test can compare
// which property columns a model shows and in what order.
QStringList column_headers (const QAbstractItemModel *model)
{
  QStringList texts;
  for (int column = 0; column < model->columnCount (); ++column)
    texts.append (model->headerData (column, Qt::Horizontal).toString ());
  return texts;
}

// Joins with a bare comma so a whole name list compares as one string, e.g. {"H2O", "C1"} gives
// "H2O,C1".
QString names_of (const std::vector<Orvapi_string> &names)
{
  QStringList texts;
  for (const Orvapi_string &name : names)
    texts.append (name.c_str ());
  return texts.join (",");
}
} // namespace

TEST (static_data, load_calls_per_model_type)
{
  // Calls every model type makes first, in this order; get_phase_presence is expected three times
  // in a row.
  const strings common = {"get_math_model_type",    "unit_system",        "get_number_of_pvt_regions",
                          "get_default_bhp_limits", "get_phase_presence", "get_phase_presence",
                          "get_phase_presence"};
  // Count and name calls that only the two compositional types make, right after the common
  // prefix.
  const strings names = {"compos__get_number_of_water_components", "compos__get_water_component_names",
                         "compos__get_number_of_hydrocarbon_components", "compos__get_hc_component_names",
                         "compos__get_number_of_eos_regions"};
  // Concatenates the lists in the order given, so each expected sequence reads as the common
  // prefix followed by the type's own tail.
  auto join = [] (std::initializer_list<strings> parts) {
    strings all;
    for (const strings &part : parts)
      all.insert (all.end (), part.begin (), part.end ());
    return all;
  };
  struct row
  {
    Orvapi_math_model_type_t type;
    strings calls;
  } rows[] = {
    {ORVN_API_MATH_MODEL_TYPE__BLACK_OIL, join ({common, {"black_oil__get_sc_densities"}})},
    {ORVN_API_MATH_MODEL_TYPE__TEMPERATURE_BLACK_OIL, join ({common, {"black_oil__get_sc_densities"}})},
    {ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL,
     join (
       {common,
        names,
        {"compos__is_miscible_option_enabled", "compos__get_component_properties", "compos__get_water_sc_densities"}})},
    {ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL,
     join ({common,
            names,
            {"isotherm_compos__get_eos_types", "compos__is_miscible_option_enabled", "compos__get_component_properties",
             "isotherm_compos__get_component_binary_interaction_coefficients", "compos__get_water_sc_densities"}})},
  };
  // The whole recorded call list is compared, so an extra call, a missing call or a change of
  // order all fail. For example, black oil expects 7 common calls plus
  // black_oil__get_sc_densities, 8 in all.
  for (const row &r : rows)
    {
      // Names the model type in any failure reported inside this iteration.
      SCOPED_TRACE (r.type);
      fake_static_data_t fake = model_of (r.type);
      static_data_struct_t data;
      ASSERT_TRUE (data.load (&fake).ok ());
      EXPECT_EQ (fake.calls, r.calls);
    }
}

TEST (static_data, kind_list_and_layouts)
{
  fake_static_data_t fake = model_of (ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL);
  // A nonzero answer other than 1 must still read as true (see miscible_option below).
  fake.miscible = 7;
  static_data_struct_t data;
  ASSERT_TRUE (data.load (&fake).ok ());
  // The ten kinds expected for the isothermal type. The record's list and the kinds the fake was
  // asked for must both match this order exactly.
  const std::vector<Orvapi_component_property_t> kinds = {ORVN_API_COMPONENT_PROPERTY__CRITICAL_TEMPERATURE,
                                                          ORVN_API_COMPONENT_PROPERTY__CRITICAL_PRESSURE,
                                                          ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT,
                                                          ORVN_API_COMPONENT_PROPERTY__CRITICAL_VOLUME,
                                                          ORVN_API_COMPONENT_PROPERTY__EOS_OMEGAA,
                                                          ORVN_API_COMPONENT_PROPERTY__EOS_OMEGAB,
                                                          ORVN_API_COMPONENT_PROPERTY__ACENTRIC_FACTOR,
                                                          ORVN_API_COMPONENT_PROPERTY__CRITICAL_VOLUME_FOR_VISCOSITY,
                                                          ORVN_API_COMPONENT_PROPERTY__SHIFT,
                                                          ORVN_API_COMPONENT_PROPERTY__PARACHOR};
  EXPECT_EQ (data.property_kinds, kinds);
  EXPECT_EQ (fake.kinds_asked, kinds);
  EXPECT_TRUE (data.miscible_option);
  // The water component names come before the hydrocarbon names in all_component_names.
  EXPECT_EQ (names_of (data.all_component_names), "H2O,C1,C3,C6");
  // The second argument is a position in property_kinds. Position 3 of the list above is
  // CRITICAL_VOLUME, which is the kind the fake's value is built from. The last argument is the
  // region index.
  EXPECT_EQ (data.property_value (2, 3, 1),
             fake_static_data_t::property (2, ORVN_API_COMPONENT_PROPERTY__CRITICAL_VOLUME, 1));
  // The arguments are two component indices and then the region index, passed through unchanged to
  // the fake's value.
  EXPECT_EQ (data.binary_interaction_coefficient (0, 2, 1), fake_static_data_t::bic (0, 2, 1));
  EXPECT_EQ (data.default_producer_bhp_limit, 40);
  EXPECT_EQ (data.default_injector_bhp_limit, 400);

  // The thermal type gets a shorter kind list and loads neither EOS types nor binary interaction
  // coefficients.
  fake_static_data_t thermal = model_of (ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL);
  static_data_struct_t thermal_data;
  ASSERT_TRUE (thermal_data.load (&thermal).ok ());
  EXPECT_EQ (thermal_data.property_kind_count, 3);
  EXPECT_TRUE (thermal_data.eos_types.empty ());
  EXPECT_TRUE (thermal_data.binary_interaction_coefficients.empty ());
}

// Each row corrupts one count answer. The load must then return demo_error_code with a non-empty
// description, and must never make the call that would size an array from that count.
TEST (static_data, refuses_hostile_counts_before_sizing)
{
  struct row
  {
    const char *what;
    std::function<void (fake_static_data_t &)> set;
    const char *refused_call; // the call that must not be made
  } rows[] = {
    {"negative PVT regions", [] (fake_static_data_t &f) { f.pvt_regions = -2; }, "get_default_bhp_limits"},
    {"huge PVT regions", [] (fake_static_data_t &f) { f.pvt_regions = INT32_MAX; }, "get_default_bhp_limits"},
    {"negative water components", [] (fake_static_data_t &f) { f.water_count_answer = -1; },
     "compos__get_water_component_names"},
    {"huge hydrocarbon components", [] (fake_static_data_t &f) { f.hc_count_answer = 1 << 30; },
     "compos__get_hc_component_names"},
    {"negative EOS regions", [] (fake_static_data_t &f) { f.eos_regions = -5; }, "isotherm_compos__get_eos_types"},
    // Each count within its bound, the product of regions x n x n above the array bound.
    {"overflowing property table",
     [] (fake_static_data_t &f) {
       // With 20 hydrocarbon names, regions x n x n comes to 100000 x 20 x 20 = 40,000,000
       // entries.
       f.eos_regions = 100000;
       // One EOS type per region keeps the type list consistent with the count, so the load gets
       // as far as the property call.
       f.eos.assign (100000, ORVN_API_EOS_TYPE__PR);
       f.hc_names.assign (20, "C");
     },
     "compos__get_component_properties"},
  };
  for (const row &r : rows)
    {
      SCOPED_TRACE (r.what);
      fake_static_data_t fake = model_of (ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL);
      r.set (fake);
      static_data_struct_t data;
      const Orvapi_error_t error = data.load (&fake);
      EXPECT_EQ (error.id (), demo_error_code);
      EXPECT_NE (std::string (error.description ()), "");
      // The refused call is absent from the record, so the count was checked before any call that
      // takes a size from it.
      EXPECT_EQ (std::count (fake.calls.begin (), fake.calls.end (), r.refused_call), 0);
    }
}

TEST (static_data, failed_load_keeps_what_came_before)
{
  fake_static_data_t fake = model_of (ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL);
  // The fake makes each named call fail; the error id 5 comes from the fake.
  fake.failing = {"compos__get_number_of_eos_regions"};
  static_data_struct_t data;
  EXPECT_EQ (data.load (&fake).id (), 5);
  // The hydrocarbon count read before the failure stays set. The EOS region count stays at -1, its
  // value before the load.
  EXPECT_EQ (data.hydrocarbon_component_count, 3);
  EXPECT_EQ (data.eos_region_count, -1);
  // The failing call is the last one recorded, so the load stops at the first failure.
  EXPECT_EQ (fake.calls.back (), "compos__get_number_of_eos_regions");
}

TEST (static_data, component_and_bic_models)
{
  fake_static_data_t fake = model_of (ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL);
  static_data_struct_t data;
  ASSERT_TRUE (data.load (&fake).ok ());
  // Positions in property_kinds: 0 and 3 give the Critical Temperature and Critical Volume columns
  // after the name column.
  QVector<int> shown {0, 3};
  component_props_qmodel_t props (&data, &shown);
  bics_qmodel_t bics (&data);
  // Fatal mode makes the tester abort the test as soon as a model breaks a QAbstractItemModel
  // rule.
  QAbstractItemModelTester props_tester (&props, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QAbstractItemModelTester bics_tester (&bics, QAbstractItemModelTester::FailureReportingMode::Fatal);

  EXPECT_EQ (column_headers (&props), (QStringList {"Component Name", "Critical Temperature", "Critical Volume"}));
  EXPECT_EQ (props.rowCount (), 3);
  // Rows hold hydrocarbon components only, so row 1 is C3 even though all_component_names begins
  // with H2O.
  EXPECT_EQ (props.data (props.index (1, 0)).toString (), "C3");
  EXPECT_EQ (props.data (props.index (1, 2)).toDouble (), fake_static_data_t::property (1, 6, 0));
  // The model has no vertical headers, gives only DisplayRole data, is read-only, and is flat: a
  // cell index has no children.
  EXPECT_FALSE (props.headerData (0, Qt::Vertical).isValid ());
  EXPECT_FALSE (props.data (props.index (1, 0), Qt::EditRole).isValid ());
  EXPECT_EQ (props.flags (props.index (0, 1)) & Qt::ItemIsEditable, 0);
  EXPECT_EQ (props.rowCount (props.index (0, 0)), 0);
  EXPECT_EQ (props.columnCount (props.index (0, 0)), 0);

  EXPECT_EQ (bics.rowCount (), 3);
  EXPECT_EQ (bics.columnCount (), 3);
  // Rows and columns of the coefficient table are both named by hydrocarbon component, in the same
  // order.
  EXPECT_EQ (bics.headerData (2, Qt::Vertical).toString (), "C6");
  EXPECT_EQ (bics.headerData (0, Qt::Horizontal).toString (), "C1");
  // A section one past the last column gives an invalid header rather than a name.
  EXPECT_FALSE (bics.headerData (3, Qt::Horizontal).isValid ());
  EXPECT_EQ (bics.data (bics.index (2, 1)).toDouble (), fake_static_data_t::bic (2, 1, 0));
  EXPECT_EQ (bics.rowCount (bics.index (0, 0)), 0);

  // set_region switches each model to another region's values without changing its shape.
  props.set_region (1);
  bics.set_region (1);
  EXPECT_EQ (props.data (props.index (1, 2)).toDouble (), fake_static_data_t::property (1, 6, 1));
  EXPECT_EQ (bics.data (bics.index (2, 1)).toDouble (), fake_static_data_t::bic (2, 1, 1));
  // Region 2 does not exist here, and -1 is below range. Both give invalid values, but the name
  // column still shows.
  props.set_region (2);
  bics.set_region (-1);
  EXPECT_FALSE (props.data (props.index (1, 2)).isValid ()) << "no such region";
  EXPECT_FALSE (bics.data (bics.index (2, 1)).isValid ());
  EXPECT_EQ (props.data (props.index (1, 0)).toString (), "C3");
}

TEST (static_data_dialog, black_oil_shows_densities_of_region_one_to_six_digits)
{
  fake_static_data_t fake = model_of (ORVN_API_MATH_MODEL_TYPE__BLACK_OIL);
  fake.gas = 0;
  static_data_struct_t data;
  ASSERT_TRUE (data.load (&fake).ok ());
  // The path passed in becomes part of the window title.
  static_data_dialog_t dialog (data, "/models/a.data");
  EXPECT_EQ (dialog.windowTitle (), "Static Model Data - /models/a.data");
  EXPECT_EQ (child<QComboBox> (dialog, "modelTypeComboBox")->currentText (), "Black Oil");
  EXPECT_EQ (child<QComboBox> (dialog, "unitSystemComboBox")->currentText (), "Metric");
  EXPECT_EQ (child<QLabel> (dialog, "phasePresenceLabel")->text (), "Water-Oil Model");
  EXPECT_EQ (child<QLabel> (dialog, "pvtRegNumLabel")->text (), "2");
  // Densities are shown to six significant digits, e.g. 1000.12.
  EXPECT_EQ (child<QLabel> (dialog, "blackOilWaterSCDensityLabel")->text (), "1000.12");
  EXPECT_EQ (child<QLabel> (dialog, "blackOilGasSCDensityLabel")->text (), "1002.12");
  EXPECT_TRUE (child<QWidget> (dialog, "compositionalWidget")->isHidden ());
  // The spin box counts regions from 1, so the value 2 shows the second PVT region's densities.
  child<QSpinBox> (dialog, "blackOilDensitiesPVTRegNumSpinBox")->setValue (2);
  EXPECT_EQ (child<QLabel> (dialog, "blackOilOilSCDensityLabel")->text (), "1011.12");
  child<QSpinBox> (dialog, "blackOilDensitiesPVTRegNumSpinBox")->setValue (3);
  // The spin box maximum is the PVT region count, here 2, so setting 3 stays at 2.
  EXPECT_EQ (child<QSpinBox> (dialog, "blackOilDensitiesPVTRegNumSpinBox")->value (), 2) << "bounded by the count";
}

// The phases named as the model has them: a model without water is not
// told as having all phases.
TEST (static_data_dialog, phase_presence_texts)
{
  struct row
  {
    int water, oil, gas;
    const char *text;
  } rows[] = {
    {1, 1, 1, "All Phases Presented"}, {1, 0, 1, "Water-Gas Model"}, {1, 1, 0, "Water-Oil Model"},
    {0, 1, 1, "Oil-Gas Model"},        {1, 0, 0, "Water Model"},     {0, 1, 0, "Oil Model"},
    {0, 0, 1, "Gas Model"},            {0, 0, 0, "No Phase Presented"},
  };
  for (const row &r : rows)
    {
      fake_static_data_t fake = model_of (ORVN_API_MATH_MODEL_TYPE__BLACK_OIL);
      fake.water = r.water;
      fake.oil = r.oil;
      fake.gas = r.gas;
      static_data_struct_t data;
      ASSERT_TRUE (data.load (&fake).ok ());
      static_data_dialog_t dialog (data, "m");
      EXPECT_EQ (child<QLabel> (dialog, "phasePresenceLabel")->text ().toStdString (), r.text);
      // Only the oil-gas case is captured, and the saved image must not be blank.
      if (r.water == 0 && r.oil == 1 && r.gas == 1)
        {
          EXPECT_FALSE (is_blank (QImage (save_screenshot (dialog, "static_data_dialog_oil_gas"))));
        }
    }
}

TEST (static_data_dialog, isothermal_compositional_region_change_updates_every_view)
{
  fake_static_data_t fake = model_of (ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL);
  static_data_struct_t data;
  ASSERT_TRUE (data.load (&fake).ok ());
  static_data_dialog_t dialog (data, "m");
  // The black oil densities widget is hidden for a compositional model.
  EXPECT_TRUE (child<QWidget> (dialog, "blackOilSCDensitiesWidget")->isHidden ());
  auto *props = child<QTableView> (dialog, "componentPropsTableView")->model ();
  auto *bics = child<QTableView> (dialog, "BICSTableView")->model ();
  QAbstractItemModelTester props_tester (props, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QAbstractItemModelTester bics_tester (bics, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ (column_headers (props), (QStringList {"Component Name", "Critical Temperature", "Critical Pressure",
                                                   "Molecular Weight", "Critical Volume"}));
  // The EOS type combo box shows the type of the selected EOS region, starting with the first.
  EXPECT_EQ (child<QComboBox> (dialog, "eosTypeComboBox")->currentText (), "Peng-Robinson");
  EXPECT_EQ (props->data (props->index (0, 1)).toDouble (), fake_static_data_t::property (0, 0, 0));
  EXPECT_EQ (child<QLabel> (dialog, "composWaterSCDensityLabel")->text (), "1000.12");

  // One EOS region change updates the EOS type combo box, the property table and the coefficient
  // table together.
  child<QSpinBox> (dialog, "eosRegionNumSpinBox")->setValue (2);
  EXPECT_EQ (child<QComboBox> (dialog, "eosTypeComboBox")->currentText (), "Soave-Redlich-Kwong");
  EXPECT_EQ (props->data (props->index (0, 1)).toDouble (), fake_static_data_t::property (0, 0, 1));
  EXPECT_EQ (bics->data (bics->index (1, 2)).toDouble (), fake_static_data_t::bic (1, 2, 1));
  // The PVT region spin box is separate from the EOS region and moves only the water density.
  child<QSpinBox> (dialog, "composPVTRegNumSpinBox")->setValue (2);
  EXPECT_EQ (child<QLabel> (dialog, "composWaterSCDensityLabel")->text (), "1010.12");
}

TEST (static_data_dialog, thermal_compositional_has_no_eos_type_or_coefficients)
{
  fake_static_data_t fake = model_of (ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL);
  fake.miscible = 1;
  static_data_struct_t data;
  ASSERT_TRUE (data.load (&fake).ok ());
  static_data_dialog_t dialog (data, "m");
  // A thermal model hides the EOS type and the coefficient table together with its label.
  EXPECT_TRUE (child<QWidget> (dialog, "eosTypeWidget")->isHidden ());
  EXPECT_TRUE (child<QWidget> (dialog, "BICSTableView")->isHidden ());
  EXPECT_TRUE (child<QWidget> (dialog, "BICSLabel")->isHidden ());
  EXPECT_EQ (column_headers (child<QTableView> (dialog, "componentPropsTableView")->model ()),
             (QStringList {"Component Name", "Critical Temperature", "Critical Pressure", "Molecular Weight"}));
  // Parachor can be added through Shown Props; the choice comes back in kind-list order.
  modal_watcher watcher;
  // Runs when the Shown Props dialog opens modally. It ticks Parachor and unticks the first kind
  // (Critical Temperature), then accepts.
  watcher.on_dialog = [] (QDialog *dialog) {
    auto *props = qobject_cast<shown_props_dialog_t *> (dialog);
    ASSERT_NE (props, nullptr);
    EXPECT_EQ (props->windowTitle (), "Shown Props");
    ASSERT_EQ (props->items_model ()->rowCount (), 4);
    EXPECT_EQ (props->items_model ()->item (3)->text (), "Parachor");
    props->items_model ()->item (3)->setCheckState (Qt::Checked);
    props->items_model ()->item (0)->setCheckState (Qt::Unchecked);
    props->accept ();
  };
  // Returns after the modal dialog closes, with the choice already applied to the property table.
  dialog.shown_props_configuration_requested ();
  EXPECT_EQ (column_headers (child<QTableView> (dialog, "componentPropsTableView")->model ()),
             (QStringList {"Component Name", "Critical Pressure", "Molecular Weight", "Parachor"}));
}

TEST (static_data_dialog, shown_props_dialog_uncheck_all_and_cancel)
{
  fake_static_data_t fake = model_of (ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL);
  static_data_struct_t data;
  ASSERT_TRUE (data.load (&fake).ok ());
  static_data_dialog_t dialog (data, "m");
  // Snapshot of the shown kinds, to prove that Cancel leaves them untouched even with every box
  // unticked.
  const QVector<int> before = dialog.shown_props ();
  modal_watcher watcher;
  watcher.on_dialog = [] (QDialog *dialog) {
    auto *props = qobject_cast<shown_props_dialog_t *> (dialog);
    for (int row = 0; row < props->items_model ()->rowCount (); ++row)
      props->items_model ()->item (row)->setCheckState (Qt::Unchecked);
    props->reject ();
  };
  dialog.shown_props_configuration_requested ();
  EXPECT_EQ (dialog.shown_props (), before) << "cancel changes nothing";
  watcher.on_dialog = [] (QDialog *dialog) {
    auto *props = qobject_cast<shown_props_dialog_t *> (dialog);
    for (int row = 0; row < props->items_model ()->rowCount (); ++row)
      props->items_model ()->item (row)->setCheckState (Qt::Unchecked);
    props->accept ();
  };
  // Accepting with every box unticked leaves only the component name column.
  dialog.shown_props_configuration_requested ();
  EXPECT_EQ (column_headers (child<QTableView> (dialog, "componentPropsTableView")->model ()),
             (QStringList {"Component Name"}));
}

TEST (static_data_dialog, region_counts_of_zero_show_nothing)
{
  fake_static_data_t fake = model_of (ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL);
  // Zero regions is a valid load. The dialog must show no values, no EOS type and empty density
  // labels rather than index region 0.
  fake.eos_regions = 0;
  fake.pvt_regions = 0;
  static_data_struct_t data;
  ASSERT_TRUE (data.load (&fake).ok ());
  static_data_dialog_t dialog (data, "m");
  auto *props = child<QTableView> (dialog, "componentPropsTableView")->model ();
  QAbstractItemModelTester tester (props, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_FALSE (props->data (props->index (0, 1)).isValid ());
  EXPECT_EQ (child<QComboBox> (dialog, "eosTypeComboBox")->currentIndex (), -1);
  EXPECT_EQ (child<QLabel> (dialog, "composWaterSCDensityLabel")->text (), "");

  fake_static_data_t black_oil = model_of (ORVN_API_MATH_MODEL_TYPE__BLACK_OIL);
  black_oil.pvt_regions = 0;
  static_data_struct_t black_oil_data;
  ASSERT_TRUE (black_oil_data.load (&black_oil).ok ());
  static_data_dialog_t black_oil_dialog (black_oil_data, "m");
  EXPECT_EQ (child<QLabel> (black_oil_dialog, "blackOilWaterSCDensityLabel")->text (), "");
}

TEST (static_data_dialog, failed_load_is_reported_once_as_plain_text)
{
  fake_static_data_t fake = model_of (ORVN_API_MATH_MODEL_TYPE__BLACK_OIL);
  fake.failing = {"unit_system"};
  static_data_struct_t data;
  modal_watcher watcher;
  // Returns false and shows exactly one message box titled "Error". The box holds "Error: " plus
  // the description, set as plain text so the description is not read as rich text.
  EXPECT_FALSE (load_static_data_or_report (&data, &fake, nullptr));
  ASSERT_EQ (watcher.boxes.size (), 1u);
  EXPECT_EQ (watcher.boxes[0].title, "Error");
  EXPECT_EQ (watcher.boxes[0].text, "Error: unit_system failed");
  EXPECT_EQ (watcher.boxes[0].format, Qt::PlainText);
  // The model type was read before the failing unit_system call, so it stays set.
  EXPECT_EQ (data.math_model_type, ORVN_API_MATH_MODEL_TYPE__BLACK_OIL) << "what came before the failure stays";
}

// The dialog shows the open job's record itself, not a copy of it.
TEST (static_data_dialog, gives_the_record_it_shows)
{
  fake_static_data_t fake = model_of (ORVN_API_MATH_MODEL_TYPE__BLACK_OIL);
  static_data_struct_t data;
  ASSERT_TRUE (data.load (&fake).ok ());
  static_data_dialog_t dialog (data, "m");
  // Comparing addresses proves the dialog holds a reference to the caller's record.
  EXPECT_EQ (&dialog.shown_data (), &data);
}

TEST (static_data_dialog, hostile_count_is_reported_not_sized)
{
  fake_static_data_t fake = model_of (ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL);
  fake.hc_count_answer = -4;
  static_data_struct_t data;
  modal_watcher watcher;
  EXPECT_FALSE (load_static_data_or_report (&data, &fake, nullptr));
  ASSERT_EQ (watcher.boxes.size (), 1u);
  // The message quotes the count the job gave and why it was refused.
  EXPECT_EQ (watcher.boxes[0].text, "Error: the job answered -4 hydrocarbon components; a count cannot be negative");
}
