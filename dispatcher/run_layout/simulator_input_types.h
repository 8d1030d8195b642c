#pragma once

#include <cstdint>

// How the simulator is to read a model: the input format of the model deck
// and the physics model, with the option texts that the simulator command
// line carries ("--input=%s", "--physics=%s") and the short display texts of
// the input formats. Pure lookups over static tables: no state, no
// allocation, safe from any thread. Every returned text is static and never
// null.

enum simulator_input_type_t : int32_t
{
  // Input of the product's model-building module.
  simulator_input_kq_studio = -3,
  // Input of the product's network-modelling module.
  simulator_input_qn_studio = -2,
  // No format chosen: the default of the start parameters.
  simulator_input_not_set = -1,
  simulator_input_e1 = 0,
  simulator_input_e3 = 1,
  simulator_input_im = 2,
  simulator_input_ge = 3,
  simulator_input_st = 4,
  simulator_input_mo = 5,
  simulator_input_ne = 6,
  simulator_input_ix = 7,
  // Let the simulator detect the format.
  simulator_input_auto = 8,
};

enum simulator_physics_t : int32_t
{
  simulator_physics_auto = 0,
  simulator_physics_blackoil = 1,
  simulator_physics_thermal = 2,
  simulator_physics_compositional = 3,
  // No model chosen: no option is written.
  simulator_physics_not_set = 4,
};

// "kq_studio", "qn_studio", "" (not set), "e1" ... "ix", "" (auto); "e100"
// for any value outside -3 to 8.
const char *simulator_input_type_option (int type);

// "KQ", "QN", "Auto" (not set), "E1" ... "IX", "Auto" (auto), through the
// message catalogue; "" for any value outside -3 to 8.
const char *simulator_input_type_display_name (int type);

// "auto", "blackoil", "thermal", "compositional"; "" for not set and for any
// other value.
const char *simulator_physics_name (int physics);

// True for E1 and E3 only.
bool is_e1_or_e3_input (int type);
