// The well table's item list, its model over hand-made wells, and its filter.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "core/checked_count.h"
#include "core/well_table_filter_model.h"
#include "core/well_table_model.h"
#include "fake_well_data.h"

namespace
{
// Three names, matching the component count of 3 that the compositional tests pass with them; the
// display-name and cell tests read "H2O", "C1" and "C6" back in item names.
const Orvapi_string component_names[] = {Orvapi_string ("H2O"), Orvapi_string ("C1"), Orvapi_string ("C6")};

// Three wells, the third with a status of 7 and a phase of 9, values outside the named ones, so
// the tests can see how the model shows them: "INVALID" for the status, "--" for the phase.
fake_well_data_t three_wells ()
{
  fake_well_data_t fake;
  fake.names = {"P1", "I1", "P3"};
  fake.statuses = {ORVN_WELL_STATUS__PRODUCER, ORVN_WELL_STATUS__INJECTOR, 7};
  fake.phases = {ORVN_API_PHASE__INVALID, ORVN_API_PHASE__WATER, 9};
  fake.pvt_regions = {1, 2, 1};
  fake.eos_regions = {2, 1, 1};
  // The same statuses for the first active ones, so that field never differs from the current
  // status in these tests.
  fake.first_active_statuses = fake.statuses;
  return fake;
}

// The horizontal header texts in column order, compared whole against the expected lists.
QStringList headers (const QAbstractItemModel &model)
{
  QStringList texts;
  for (int column = 0; column < model.columnCount (); ++column)
    texts.append (model.headerData (column, Qt::Horizontal).toString ());
  return texts;
}

QVariant cell (const QAbstractItemModel &model, int row, int column, int role = Qt::DisplayRole)
{
  return model.data (model.index (row, column), role);
}

// Column of an item, by display name (the model shows it first).
int show_column (well_table_model &model, const QString &name)
{
  // indexOf gives -1 for an unknown name, and set_shown_items drops positions outside the item
  // list, so a misspelt name leaves no columns and the cell read after it comes back invalid. The
  // item shown alone is always column 0.
  const int position = static_cast<int> (model.item_display_names ().indexOf (name));
  model.set_shown_items ({position});
  return 0;
}
} // namespace

// Item counts add up as status, phase, PVT region (and EOS region when compositional), the
// parameters, four items per component, then the five mnemonics: for isothermal compositional with
// 3 components, 4 + 24 + 12 + 5 = 45. The thermal types have one parameter more.
TEST (well_items, counts_and_order_for_each_model_type)
{
  struct row
  {
    Orvapi_math_model_type_t type;
    int components;
    int items;
    int params;
    int component_items;
    bool eos;
  } rows[] = {
    {ORVN_API_MATH_MODEL_TYPE__BLACK_OIL, 3, 32, 24, 0, false},
    {ORVN_API_MATH_MODEL_TYPE__TEMPERATURE_BLACK_OIL, 3, 33, 25, 0, false},
    {ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL, 3, 33 + 12, 24, 12, true},
    {ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL, 3, 34 + 12, 25, 12, true},
    {ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL, 0, 34, 25, 0, true},
  };
  for (const row &r : rows)
    {
      SCOPED_TRACE (r.type);
      const well_item_list_t list = build_well_items (r.type, r.components);
      EXPECT_EQ (static_cast<int> (list.items.size ()), r.items);
      EXPECT_EQ (list.param_count, r.params);
      EXPECT_EQ (list.component_item_count, r.component_items);
      EXPECT_EQ (list.mnemonic_count, 5);
      EXPECT_EQ (list.items[3].type == WELL_ITEM_EOS_REGION, r.eos);
      // Value indices of each group run 0, 1, 2 ... in item order.
      int next[8] = {};
      // next is indexed by item type, so the types from WELL_ITEM_WELL_PARAMETER through
      // WELL_ITEM_MNEMONIC must stay below 8. The status and region items carry no value index,
      // hence -1.
      for (const well_param_item &item : list.items)
        if (item.type >= WELL_ITEM_WELL_PARAMETER && item.type <= WELL_ITEM_MNEMONIC)
          EXPECT_EQ (item.value_index, next[item.type]++);
        else
          EXPECT_EQ (item.value_index, -1);
    }
}

TEST (well_items, display_names)
{
  // 46 items here: 4 leading items, 25 parameters, 3 components times 4, and 5 mnemonics.
  const well_item_list_t list = build_well_items (ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL, 3);
  const QStringList names = well_item_display_names (list.items, component_names, 3);
  ASSERT_EQ (names.size (), 46);
  EXPECT_EQ (names.mid (0, 5), (QStringList {"Status", "Injected phase", "PVT region", "EOS region", "Water Rate"}));
  // Parameters 0..17, then 19..24, then the bottom-hole temperature.
  EXPECT_EQ (names[4 + 17], "THP");
  // Parameter 18 has no item, so position 4 + 18 already holds parameter 19.
  EXPECT_EQ (names[4 + 18], "Produced Water Density");
  EXPECT_EQ (names[4 + 23], "Well Efficiency Factor");
  EXPECT_EQ (names[4 + 24], "Bottom Hole Temperature");
  // Component items start at 29 (4 + 25) and take four places each, so C1's first is at 33 and the
  // mnemonics begin at 29 + 12 = 41.
  EXPECT_EQ (names[29], "Oil Molar Rate (H2O)");
  EXPECT_EQ (names[32], "Gas Molar Acc. Rate (H2O)");
  EXPECT_EQ (names[33], "Oil Molar Rate (C1)");
  EXPECT_EQ (names.mid (41), (QStringList {"WOPR", "WOPT", "WBP9", "WEFF", "WPI"}));
  // Indices outside the known ranges, and a default-built item, give empty text.
  EXPECT_EQ (well_parameter_text (25), "");
  EXPECT_EQ (component_parameter_text (-1), "");
  EXPECT_EQ (well_item_display_name (well_param_item (), nullptr, 0), "");
}

// Two items are the same when their type and mnemonic agree; the value index does not take part.
TEST (well_items, identity_ignores_value_index)
{
  well_param_item a, b;
  a.type = b.type = WELL_ITEM_MNEMONIC;
  a.mnemonic = Orvapi_string ("WOPR");
  b.mnemonic = Orvapi_string ("WOPR");
  b.value_index = 4;
  EXPECT_TRUE (a.same_item (b));
  b.mnemonic = Orvapi_string ("WOPT");
  EXPECT_FALSE (a.same_item (b));
}

TEST (well_table, load_shows_default_columns_and_values)
{
  fake_well_data_t fake = three_wells ();
  // The checking tester is built before load, so the resets and row changes that load makes are
  // checked too.
  well_table_model model (&fake, ORVN_API_MATH_MODEL_TYPE__BLACK_OIL, 0, nullptr);
  QAbstractItemModelTester tester (&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_TRUE (model.load ().ok ());
  EXPECT_EQ (headers (model), (QStringList {"Status", "Water Rate", "Oil Rate", "Water Total", "Oil Total", "BHP"}));
  EXPECT_EQ (model.rowCount (), 3);
  EXPECT_EQ (cell (model, 0, 0).toString (), "PRODUCER");
  EXPECT_EQ (cell (model, 1, 0).toString (), "INJECTOR");
  EXPECT_EQ (cell (model, 2, 0).toString (), "INVALID");
  // The fake's cell for well 1 is 100 plus the parameter's number, and for well 2 it is 200 plus
  // it.
  EXPECT_EQ (cell (model, 1, 2).toDouble (), 100.0 + int (ORVN_API_WELL_PARAMETER__OIL_RATE));
  EXPECT_EQ (cell (model, 2, 5).toDouble (), 200.0 + int (ORVN_API_WELL_PARAMETER__BHP));
  // Qt::UserRole gives the row's well index in every column; the filter model relies on this.
  for (int column = 0; column < model.columnCount (); ++column)
    EXPECT_EQ (cell (model, 2, column, Qt::UserRole).toInt (), 2);
  EXPECT_EQ (model.headerData (1, Qt::Vertical).toString (), "I1");
  EXPECT_FALSE (model.headerData (3, Qt::Vertical).isValid ());
  EXPECT_FALSE (model.headerData (6, Qt::Horizontal).isValid ());
  // Cells have a display value only, so editing views get nothing.
  EXPECT_FALSE (cell (model, 0, 0, Qt::EditRole).isValid ());
  // A table: nothing under a valid parent.
  EXPECT_EQ (model.rowCount (model.index (0, 0)), 0);
  EXPECT_EQ (model.columnCount (model.index (0, 0)), 0);
}

TEST (well_table, cells_of_each_item_type)
{
  fake_well_data_t fake = three_wells ();
  well_table_model model (&fake, ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL, 3, component_names);
  QAbstractItemModelTester tester (&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_TRUE (model.load ().ok ());
  struct row
  {
    const char *column;
    int well;
    QVariant shown;
  } rows[] = {
    {"Injected phase", 0, "--"},  {"Injected phase", 1, "Water"}, {"Injected phase", 2, "--"},
    {"PVT region", 1, 2},         {"EOS region", 0, 2},           {"Gas Molar Rate (C6)", 1, 100.0 + 1000 + 10 * 1 + 2},
    {"WBP9", 2, 200.0 + 0.5 + 4},
  };
  for (const row &r : rows)
    {
      SCOPED_TRACE (r.column);
      // Each call resets the shown columns to the one item, so every case reads column 0.
      const int column = show_column (model, r.column);
      EXPECT_EQ (cell (model, r.well, column), r.shown);
    }
  // Changing the shown columns does not fetch again: load asked once for every item, whichever
  // columns were shown.
  EXPECT_EQ (fake.count_of ("get_component_well_params"), 1);
  EXPECT_EQ (fake.count_of ("get_well_eos_regions"), 1);
}

TEST (well_table, black_oil_asks_no_component_or_eos_data)
{
  fake_well_data_t fake = three_wells ();
  well_table_model model (&fake, ORVN_API_MATH_MODEL_TYPE__BLACK_OIL, 3, component_names);
  ASSERT_TRUE (model.load ().ok ());
  // Black oil ignores the component count passed in and keeps -1, and each well's EOS region is -1
  // rather than fetched.
  EXPECT_EQ (model.component_count, -1);
  EXPECT_EQ (fake.count_of ("get_component_well_params"), 0);
  EXPECT_EQ (fake.count_of ("get_well_eos_regions"), 0);
  EXPECT_EQ (model.eos_regions, (std::vector<int> {-1, -1, -1}));
  // The exact call order of a black-oil load; a new fetch, or a reordering, makes this list fail.
  EXPECT_EQ (fake.calls, (std::vector<std::string> {"get_well_count", "get_well_names", "get_well_params",
                                                    "get_well_params_by_mnemonics", "get_well_statuses",
                                                    "get_injector_phases", "get_well_pvt_regions"}));
}

TEST (well_table, failed_mnemonic_request_shows_empty_cells_and_goes_on)
{
  fake_well_data_t fake = three_wells ();
  well_table_model model (&fake, ORVN_API_MATH_MODEL_TYPE__BLACK_OIL, 0, nullptr);
  ASSERT_TRUE (model.load ().ok ());
  const int column = show_column (model, "WOPR");
  EXPECT_TRUE (cell (model, 0, column).isValid ());
  // Only the mnemonic request fails now; the other requests still succeed.
  fake.failing = {"get_well_params_by_mnemonics"};
  EXPECT_TRUE (model.refresh ().ok ());
  EXPECT_FALSE (cell (model, 0, column).isValid ()) << "not the previous pause's numbers";
  // One load and one refresh each asked once, so a count of 2 means the refresh did not stop at
  // the failed request.
  EXPECT_EQ (fake.count_of ("get_well_pvt_regions"), 2) << "the refresh went on after the mnemonics";
}

TEST (well_table, failed_refresh_shows_no_stale_or_placeholder_cells)
{
  fake_well_data_t fake = three_wells ();
  well_table_model model (&fake, ORVN_API_MATH_MODEL_TYPE__BLACK_OIL, 0, nullptr);
  ASSERT_TRUE (model.load ().ok ());
  // Items 0 to 2 are status, phase and PVT region; item 3 is the first well parameter.
  model.set_shown_items ({0, 1, 2, 3});
  fake.failing = {"get_well_statuses"};
  const Orvapi_error_t error = model.refresh ();
  // The refresh gives back the fake's failure code.
  EXPECT_EQ (error.id (), fake.failure_code);
  EXPECT_TRUE (cell (model, 0, 3).isValid ()) << "well parameters came before the failure";
  for (int column : {0, 1, 2})
    EXPECT_FALSE (cell (model, 0, column).isValid ()) << "no INVALID, -- or -1 as if they were data";
}

TEST (well_table, refresh_and_new_columns_reset_the_model)
{
  fake_well_data_t fake = three_wells ();
  well_table_model model (&fake, ORVN_API_MATH_MODEL_TYPE__BLACK_OIL, 0, nullptr);
  QAbstractItemModelTester tester (&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_TRUE (model.load ().ok ());
  QSignalSpy resets (&model, &QAbstractItemModel::modelReset);
  // From here the fake's value is -well - key - 0.25, so a cell shows whether the refresh read it
  // again.
  fake.value = [] (int well, int key) { return -well - key - 0.25; };
  ASSERT_TRUE (model.refresh ().ok ());
  EXPECT_EQ (resets.count (), 1);
  EXPECT_EQ (cell (model, 1, 1).toDouble (), -1 - ORVN_API_WELL_PARAMETER__WATER_RATE - 0.25);
  // Position 31 is the last of black oil's 32 items (WPI); 99 and -1 are dropped and the given
  // order is kept.
  model.set_shown_items ({31, 0, 99, -1});
  EXPECT_EQ (resets.count (), 2);
  EXPECT_EQ (headers (model), (QStringList {"WPI", "Status"})) << "positions outside the list are dropped";
}

TEST (well_table, copies_statuses_and_phases)
{
  fake_well_data_t fake = three_wells ();
  well_table_model model (&fake, ORVN_API_MATH_MODEL_TYPE__BLACK_OIL, 0, nullptr);
  ASSERT_TRUE (model.load ().ok ());
  std::vector<int> statuses {9}, phases;
  // The prefilled 9 is gone afterwards: the copies replace what the vectors held.
  model.copy_statuses_and_phases (&statuses, &phases);
  // The fake's statuses and phases come back as plain numbers, the unnamed 7 and 9 included.
  EXPECT_EQ (statuses, (std::vector<int> {1, 2, 7}));
  EXPECT_EQ (phases, (std::vector<int> {3, 0, 9}));
}

// Negative counts and counts above max_well_count fail the load with demo_error_code before the
// names are asked for; the model stays empty and a later refresh fails as well.
TEST (well_table, refuses_hostile_well_counts)
{
  struct row
  {
    int count;
    const char *text;
  } rows[] = {
    {-1, "the job answered -1 wells; a count cannot be negative"},
    {INT32_MIN, "a count cannot be negative"},
    {max_well_count + 1, "at most 1000000 are accepted"},
    {INT32_MAX, "at most 1000000 are accepted"},
  };
  for (const row &r : rows)
    {
      SCOPED_TRACE (r.count);
      fake_well_data_t fake = three_wells ();
      fake.answered_count = r.count;
      well_table_model model (&fake, ORVN_API_MATH_MODEL_TYPE__BLACK_OIL, 0, nullptr);
      QAbstractItemModelTester tester (&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
      const Orvapi_error_t error = model.load ();
      EXPECT_EQ (error.id (), demo_error_code);
      EXPECT_NE (std::string (error.description ()).find (r.text), std::string::npos) << error.description ();
      EXPECT_EQ (model.rowCount (), 0);
      EXPECT_EQ (fake.count_of ("get_well_names"), 0);
      EXPECT_FALSE (model.refresh ().ok ());
    }
}

TEST (well_table, refuses_a_component_count_out_of_bounds)
{
  // A component count below zero or above max_component_count is refused before the fake sees any
  // call.
  for (const int components : {-1, max_component_count + 1})
    {
      fake_well_data_t fake = three_wells ();
      well_table_model model (&fake, ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL, components, nullptr);
      EXPECT_EQ (model.load ().id (), demo_error_code);
      EXPECT_TRUE (fake.calls.empty ());
    }
}

TEST (well_table, no_wells)
{
  // A default fake answers no wells: the load succeeds with no rows, yet the six default columns
  // are there.
  fake_well_data_t fake;
  well_table_model model (&fake, ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL, 2, component_names);
  QAbstractItemModelTester tester (&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_TRUE (model.load ().ok ());
  EXPECT_EQ (model.rowCount (), 0);
  EXPECT_EQ (model.columnCount (), 6);
}

namespace
{
// The filter reads the well index from Qt::UserRole, the role the model fills. SetUp loads the
// model before attaching it, so the filter starts from a full source.
struct filtered_table : testing::Test
{
  fake_well_data_t fake = three_wells ();
  well_table_model model {&fake, ORVN_API_MATH_MODEL_TYPE__BLACK_OIL, 0, nullptr};
  well_table_filter_model filter {Qt::UserRole};

  void SetUp () override
  {
    ASSERT_TRUE (model.load ().ok ());
    filter.setSourceModel (&model);
  }
  // The well names of the rows the filter lets through, from the vertical header.
  QStringList shown_wells () const
  {
    QStringList names;
    for (int row = 0; row < filter.rowCount (); ++row)
      names.append (filter.headerData (row, Qt::Vertical).toString ());
    return names;
  }
};
} // namespace

TEST_F (filtered_table, shows_exactly_the_flagged_wells_in_index_order)
{
  QAbstractItemModelTester tester (&filter, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ (filter.rowCount (), 0) << "no flags yet";
  const int all[] = {1, 1, 1};
  filter.set_selected_wells (all, 3);
  EXPECT_EQ (shown_wells (), (QStringList {"P1", "I1", "P3"}));
  // Any nonzero flag shows a well; 5 counts the same as 1.
  const int some[] = {1, 0, 5};
  filter.set_selected_wells (some, 3);
  EXPECT_EQ (shown_wells (), (QStringList {"P1", "P3"}));
  // Filtered row 1 is source well 2, and the index in Qt::UserRole passes through the filter
  // unchanged.
  EXPECT_EQ (filter.data (filter.index (1, 0), Qt::UserRole).toInt (), 2);
  const int shorter[] = {0, 1};
  filter.set_selected_wells (shorter, 2);
  EXPECT_EQ (shown_wells (), (QStringList {"I1"})) << "a flag array shorter than a well index hides that well";
  // A null array with a length of 0 hides every well.
  filter.set_selected_wells (nullptr, 0);
  EXPECT_EQ (filter.rowCount (), 0);
  // The source refreshes under the filter.
  filter.set_selected_wells (all, 3);
  // A refresh resets the source model, and the selection set before it still applies afterwards.
  ASSERT_TRUE (model.refresh ().ok ());
  EXPECT_EQ (shown_wells (), (QStringList {"P1", "I1", "P3"}));
}
