/*
 * Checks the unit-system names and the constant records for each system. unit_constants_fill
 * overwrites a record for METRIC, FIELD or LAB and returns 0. For SI or an unknown system it
 * returns -1 and leaves the record as it was. unit_converter pairs two systems with their
 * constants, and magnitude_suffixes is a table ordered by threshold.
 */
#include <gtest/gtest.h>

#include "foundation/unit_systems.h"

TEST (units_system_name, names_the_four_systems_only)
{
  EXPECT_STREQ (units_system_name (units_system_t::SI), "SI");
  EXPECT_STREQ (units_system_name (units_system_t::METRIC), "METRIC");
  EXPECT_STREQ (units_system_name (units_system_t::FIELD), "FIELD");
  EXPECT_STREQ (units_system_name (units_system_t::LAB), "LAB");
  // COUNT, which lies past the four systems, and -1 both give an empty string rather than null.
  EXPECT_STREQ (units_system_name (units_system_t::COUNT), "");
  EXPECT_STREQ (units_system_name (static_cast<units_system_t> (-1)), "");
}

TEST (unit_constants, field_and_lab_values)
{
  unit_constants field;
  ASSERT_EQ (unit_constants_fill (field, units_system_t::FIELD), 0);
  // The expected values are written as the arithmetic they come from, so EXPECT_DOUBLE_EQ compares
  // the same products and quotients within a few ulps.
  EXPECT_DOUBLE_EQ (field.molar_density_standard, 14.695948 / (10.732 * 519.67));
  EXPECT_DOUBLE_EQ (field.darcy_constant_volume, 0.00112712 * 5.61457);
  EXPECT_DOUBLE_EQ (field.darcy_constant, 0.00112712);
  EXPECT_DOUBLE_EQ (field.atmospheric_pressure, 14.695948);
  EXPECT_DOUBLE_EQ (field.absolute_zero, -459.67);

  unit_constants lab;
  ASSERT_EQ (unit_constants_fill (lab, units_system_t::LAB), 0);
  EXPECT_DOUBLE_EQ (lab.molar_density_standard, 1 / (82.055776 * (15.56 + 273.15)));
  EXPECT_DOUBLE_EQ (lab.pressure_time_in_centipoise, 3.6477e11);
}

// The tabled pressure-time and length-squared constants follow from the
// per-system SI factors; a wrong factor or a swapped column shows here.
TEST (unit_constants, si_factors_agree_with_the_tabled_constants)
{
  for (units_system_t system :
       {units_system_t::METRIC, units_system_t::FIELD, units_system_t::LAB})
    {
      unit_constants c;
      ASSERT_EQ (unit_constants_fill (c, system), 0);
      // In SI terms, pressure × time / viscosity should equal the tabled pressure-time constant,
      // and length² / permeability the length-squared one. The 1e-5 relative tolerance absorbs the
      // rounding in the tabled values.
      double pressure_time = c.pressure_in_pascals * c.time_in_seconds
                             / c.viscosity_in_pascal_seconds;
      EXPECT_NEAR (pressure_time / c.pressure_time_in_centipoise, 1, 1e-5)
        << units_system_name (system);
      double length_squared = c.length_in_metres * c.length_in_metres
                              / c.permeability_in_square_metres;
      EXPECT_NEAR (length_squared / c.length_squared_in_millidarcy, 1, 1e-5)
        << units_system_name (system);
    }
}

TEST (unit_constants, si_and_unknown_systems_leave_the_record_alone)
{
  unit_constants record;
  // A fresh record already holds defaults such as 1.01325. The SI fill must not touch them, and a
  // COUNT fill after a FIELD fill must leave the FIELD values in place.
  EXPECT_DOUBLE_EQ (record.standard_pressure, 1.01325);
  EXPECT_EQ (unit_constants_fill (record, units_system_t::SI), -1);
  EXPECT_DOUBLE_EQ (record.standard_pressure, 1.01325);
  EXPECT_DOUBLE_EQ (record.gas_constant, 0.083143);
  ASSERT_EQ (unit_constants_fill (record, units_system_t::FIELD), 0);
  EXPECT_EQ (unit_constants_fill (record, units_system_t::COUNT), -1);
  EXPECT_DOUBLE_EQ (record.standard_pressure, 14.695948);
}

TEST (unit_converter, unknown_systems_become_metric)
{
  // 7 is past every defined system, so that side falls back to METRIC; the gas constants show that
  // each side got the constants of its own system.
  unit_converter converter
    = unit_converter_create (static_cast<units_system_t> (7), units_system_t::FIELD);
  EXPECT_EQ (converter.first.system, units_system_t::METRIC);
  EXPECT_EQ (converter.second.system, units_system_t::FIELD);
  EXPECT_DOUBLE_EQ (converter.first_constants.gas_constant, 0.083143);
  EXPECT_DOUBLE_EQ (converter.second_constants.gas_constant, 10.732);

  EXPECT_EQ (field_to_metric_converter.first.system, units_system_t::FIELD);
  EXPECT_EQ (metric_to_field_converter.first.system, units_system_t::METRIC);
  // unit_converter_between returns a reference, so the converter it gives outlives the call.
  const unit_converter &lab_to_field
    = unit_converter_between (units_system_t::LAB, units_system_t::FIELD);
  EXPECT_EQ (lab_to_field.first.system, units_system_t::LAB);
  EXPECT_EQ (lab_to_field.second.system, units_system_t::FIELD);
  EXPECT_DOUBLE_EQ (lab_to_field.first_constants.darcy_constant, 3.6);
}

TEST (magnitude_suffixes, ascending_thresholds_with_shrinking_factors)
{
  EXPECT_STREQ (magnitude_suffixes[2].metric_text, "mln.");
  EXPECT_STREQ (magnitude_suffixes[3].field_text, "MM");
  // Comparing each entry with the one before it proves the whole table strictly ascending in
  // threshold and strictly descending in factor.
  for (int i = 1; i < magnitude_suffix_count; ++i)
    {
      EXPECT_LT (magnitude_suffixes[i - 1].threshold, magnitude_suffixes[i].threshold);
      EXPECT_GT (magnitude_suffixes[i - 1].factor, magnitude_suffixes[i].factor);
    }
}
