/*
 * Holds the constants of each system as columns of a constexpr table and copies one column into a
 * unit_constants record on request. unit_converter_create fills the two records of a converter. A
 * 4 by 4 table of converters and two named converters are built during static initialisation of
 * this file, and they read only the constexpr table. Any enum value outside SI..LAB is replaced by
 * METRIC before a table is indexed.
 */
#include "foundation/unit_systems.h"

namespace
{

constexpr int system_count = static_cast<int> (units_system_t::COUNT);

bool is_listed (units_system_t system)
{
  int value = static_cast<int> (system);
  // COUNT itself and negative values fail, so only 0..3 pass.
  return value >= 0 && value < system_count;
}

units_system_t listed_or_metric (units_system_t system)
{
  return is_listed (system) ? system : units_system_t::METRIC;
}

// Indexed by the enum value, so the order must follow units_system_t.
const char *const system_names[system_count] = {"SI", "METRIC", "FIELD", "LAB"};

// One column per system: SI, METRIC, FIELD, LAB.
struct source_table
{
  // Each array lists SI, METRIC, FIELD and LAB in enum order; unit_constants_fill never reads the
  // SI column.
  double darcy[system_count] = {1, 0.00852702, 0.00112712, 3.6};
  double volume_factor[system_count] = {1, 1, 5.61457, 1};
  double gravity[system_count] = {9.81, 9.80665e-5, 0.006944, 9.68e-4};
  double standard_pressure[system_count] = {101.32535, 1.01325, 14.695948, 1};
  double pressure_time[system_count] = {1e3, 8.64e12, 595707029856, 3.6477e11};
  double length_squared[system_count] = {1013249965828144.9, 1013249965828144.9,
                                         94134037455933.5, 101324996582.81448};
  double standard_temperature[system_count] = {15.56, 15.56, 60, 15.56};
  double reference_temperature[system_count] = {25, 25, 77, 25};
  double absolute_zero[system_count] = {-273.15, -273.15, -459.67, -273.15};
  double gas_constant[system_count] = {8.3144621, 0.083143, 10.732, 82.055776};
  double time_in_seconds[system_count] = {1, 86400, 86400, 3600};
  double length_in_metres[system_count] = {1, 1, 0.3048, 0.01};
  double pressure_in_pascals[system_count] = {1e3, 1e5, 6894.757293168, 101325};
  double permeability[system_count] = {1, 9.869233e-16, 9.869233e-16, 9.869233e-16};
  double viscosity[system_count] = {1, 1e-3, 1e-3, 1e-3};
  double liquid_volume[system_count] = {1, 1, 0.158987294928, 1e-6};
  double gas_volume[system_count] = {1, 1, 28.316846592, 1e-6};
  double density[system_count] = {1, 1, 16.01846337396, 1000};
};

constexpr source_table sources;

}

const char *units_system_name (units_system_t system)
{
  return is_listed (system) ? system_names[static_cast<int> (system)] : "";
}

unit_constants::unit_constants ()
{
  unit_constants_fill (*this, units_system_t::METRIC);
}

int unit_constants_fill (unit_constants &record, units_system_t system)
{
  // SI is refused as well, so the record keeps what it had; in a fresh record that is the METRIC
  // set filled by the constructor.
  if (!is_listed (system) || system == units_system_t::SI)
    return -1;
  int s = static_cast<int> (system);
  record.darcy_constant = sources.darcy[s];
  // For FIELD this is 0.00112712 * 5.61457 ≈ 0.0063283; in the other systems the factor is 1.
  record.darcy_constant_volume = sources.darcy[s] * sources.volume_factor[s];
  record.gravity_constant = sources.gravity[s];
  record.standard_pressure = sources.standard_pressure[s];
  // Surface, reference and atmospheric pressure all take the standard pressure of the system.
  record.surface_pressure = sources.standard_pressure[s];
  record.reference_pressure = sources.standard_pressure[s];
  record.atmospheric_pressure = sources.standard_pressure[s];
  record.pressure_time_in_centipoise = sources.pressure_time[s];
  record.length_squared_in_millidarcy = sources.length_squared[s];
  record.standard_temperature = sources.standard_temperature[s];
  record.reference_temperature = sources.reference_temperature[s];
  record.absolute_zero = sources.absolute_zero[s];
  record.gas_constant = sources.gas_constant[s];
  // This is the ideal gas p / (R T) at standard conditions, with T made absolute. For METRIC:
  // 1.01325 / (0.083143 * (15.56 + 273.15)) ≈ 0.04221.
  record.molar_density_standard
    = sources.standard_pressure[s]
      / (sources.gas_constant[s] * (sources.standard_temperature[s] - sources.absolute_zero[s]));
  record.time_in_seconds = sources.time_in_seconds[s];
  record.length_in_metres = sources.length_in_metres[s];
  record.pressure_in_pascals = sources.pressure_in_pascals[s];
  record.permeability_in_square_metres = sources.permeability[s];
  record.viscosity_in_pascal_seconds = sources.viscosity[s];
  record.liquid_volume_in_cubic_metres = sources.liquid_volume[s];
  record.gas_volume_in_cubic_metres = sources.gas_volume[s];
  record.density_in_kilograms_per_cubic_metre = sources.density[s];
  return 0;
}

unit_converter unit_converter_create (units_system_t first, units_system_t second)
{
  unit_converter converter;
  converter.first.system = listed_or_metric (first);
  converter.second.system = listed_or_metric (second);
  // The fill result is ignored, so a converter for SI names SI in its descriptor but carries the
  // METRIC constants from the unit_constants constructor.
  unit_constants_fill (converter.first_constants, converter.first.system);
  unit_constants_fill (converter.second_constants, converter.second.system);
  return converter;
}

const unit_converter field_to_metric_converter
  = unit_converter_create (units_system_t::FIELD, units_system_t::METRIC);
const unit_converter metric_to_field_converter
  = unit_converter_create (units_system_t::METRIC, units_system_t::FIELD);

namespace
{

struct converter_table
{
  // The row is the first system and the column the second; the SI rows and columns are included.
  unit_converter entries[system_count][system_count];

  converter_table ()
  {
    for (int i = 0; i < system_count; ++i)
      for (int j = 0; j < system_count; ++j)
        entries[i][j] = unit_converter_create (static_cast<units_system_t> (i),
                                               static_cast<units_system_t> (j));
  }
};

const converter_table converters;

}

const unit_converter &unit_converter_between (units_system_t first, units_system_t second)
{
  // Both systems are clamped the same way unit_converter_create clamps them, so the entry matches
  // what that call would make.
  return converters.entries[static_cast<int> (listed_or_metric (first))]
                           [static_cast<int> (listed_or_metric (second))];
}

// Entry 0 leaves values unscaled and has no text. The other entries scale by 1e-3, 1e-6 and 1e-9,
// so 25000 under factor 1e-3 becomes 25, with "th." or "K".
const magnitude_suffix magnitude_suffixes[magnitude_suffix_count] = {
  {0.1, 1, 1, "", ""},
  {1e4, 1e-3, 0, "th.", "K"},
  {1e7, 1e-6, 0, "mln.", "M"},
  {1e10, 1e-9, 0, "bln.", "MM"},
};
