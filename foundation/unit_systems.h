#pragma once

#include <cstdint>

// The simulator's unit systems, their names, per-system physical constants,
// converters between pairs of systems and the magnitude suffixes used when
// large values are shown. Everything here is immutable after static
// initialisation and may be read from any thread; the objects made at load
// time must not be read from static initialisers of other files.

enum class units_system_t : int32_t
{
  SI = 0,
  METRIC = 1,
  FIELD = 2,
  LAB = 3,
  COUNT = 4,
};

// "SI", "METRIC", "FIELD" or "LAB"; "" for every other value.
const char *units_system_name (units_system_t system);

// Physical constants in the units of one system. A fresh record holds the
// METRIC values.
struct unit_constants
{
  unit_constants ();

  double darcy_constant;
  // The Darcy constant times the volume factor (FIELD: times 5.61457 ft3/bbl).
  double darcy_constant_volume;
  // Pressure per depth per density.
  double gravity_constant;
  double standard_pressure;
  double surface_pressure;
  double reference_pressure;
  double atmospheric_pressure;
  // The pressure unit times the time unit, in centipoise.
  double pressure_time_in_centipoise;
  // The length unit squared, in millidarcy.
  double length_squared_in_millidarcy;
  double standard_temperature;
  double reference_temperature;
  // Absolute zero in the temperature unit.
  double absolute_zero;
  double gas_constant;
  double molar_density_standard;
  // One unit of the system in SI units.
  double time_in_seconds;
  double length_in_metres;
  double pressure_in_pascals;
  double permeability_in_square_metres;
  double viscosity_in_pascal_seconds;
  double liquid_volume_in_cubic_metres;
  double gas_volume_in_cubic_metres;
  double density_in_kilograms_per_cubic_metre;
};

// Fills the record for METRIC, FIELD or LAB and gives 0; gives -1 and leaves
// the record as it was for SI and for values outside the systems.
int unit_constants_fill (unit_constants &record, units_system_t system);

struct unit_descriptor
{
  units_system_t system = units_system_t::METRIC;
};

// Converts values from the first system into the second.
struct unit_converter
{
  unit_constants second_constants;
  unit_constants first_constants;
  int32_t state = 0;
  unit_descriptor first;
  unit_descriptor second;
};

// A system outside SI..LAB is taken as METRIC.
unit_converter unit_converter_create (units_system_t first, units_system_t second);

// Converters made at load time.
extern const unit_converter field_to_metric_converter;
extern const unit_converter metric_to_field_converter;
// The converter from system first into system second (both SI..LAB; others
// are taken as METRIC).
const unit_converter &unit_converter_between (units_system_t first, units_system_t second);

// Above threshold, a value is shown multiplied by factor with one of the
// texts appended (metric-style or field-style).
struct magnitude_suffix
{
  double threshold;
  double factor;
  int32_t flag; // 1 on the entry for plain values
  const char *metric_text;
  const char *field_text;
};

inline constexpr int magnitude_suffix_count = 4;
extern const magnitude_suffix magnitude_suffixes[magnitude_suffix_count];
