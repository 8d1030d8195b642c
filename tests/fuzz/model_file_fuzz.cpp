// Reads any bytes as a stand-in model file, the way the stand-in job reads
// the model it is started with. The parser either refuses the text with a
// message that names the file, or gives a model that keeps within the file
// limits; and a model it gives must run: its tank goes through the first
// steps with finite pressure, volumes in place and well rates, as a client
// asking for them would see them.
//
// Nothing may crash, hang, read outside the text or grow without bound.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "stand_in/model_parser.h"
#include "stand_in/tank_simulation.h"

namespace
{

namespace limits = model_file_limits;

// Steps run per accepted model: enough to move every well and the tank,
// few enough to keep thousands of inputs a second.
constexpr int steps_run = 4;

void require (bool condition)
{
  if (!condition)
    std::abort ();
}

bool finite (const phase_values_t &values)
{
  for (double value : values)
    if (!std::isfinite (value))
      return false;
  return true;
}

bool finite (const std::vector<double> &values)
{
  for (double value : values)
    if (!std::isfinite (value))
      return false;
  return true;
}

bool finite (const component_flows_t &flows)
{
  return finite (flows.oil) && finite (flows.gas);
}

void check_limits (const stand_in_model_t &model)
{
  require (model.wells.size () <= limits::wells);
  require (model.components.size () <= limits::components);
  require (model.water_components.size () <= limits::water_components);
  require (model.pvt_regions.size () <= limits::regions);
  require (model.eos_regions.size () <= limits::regions);
  require (model.step_days.size () <= limits::steps);
  double run_days = 0;
  for (double days : model.step_days)
    {
      require (std::isfinite (days) && days > 0);
      run_days += days;
    }
  require (run_days <= limits::run_days);
  for (const well_description_t &well : model.wells)
    require (well.name.size () <= limits::name_bytes);
  for (const hydrocarbon_component_t &component : model.components)
    require (component.name.size () <= limits::name_bytes);
}

void check_state (const tank_simulation_t &tank)
{
  require (std::isfinite (tank.pressure ()));
  require (finite (tank.in_place ()));
  require (finite (tank.fluid_fractions ()));
  for (int index = 0; index < tank.well_count (); ++index)
    {
      const well_state_t &well = tank.well (index);
      require (finite (well.production_rates) && finite (well.injection_rates));
      require (finite (well.production_totals) && finite (well.injection_totals));
      require (std::isfinite (well.bottom_hole_pressure));
      require (std::isfinite (well.bottom_hole_temperature));
      require (finite (well.component_rates) && finite (well.component_totals));
    }
}

void run_first_steps (const stand_in_model_t &model)
{
  tank_simulation_t tank (model);
  check_state (tank);
  for (int step = 0; step < steps_run && !tank.finished (); ++step)
    {
      tank.advance_one_step ();
      check_state (tank);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t *data, std::size_t size)
{
  const std::string_view text (reinterpret_cast<const char *> (data), size);
  const model_parse_result_t result = parse_model_text (text, "fuzz.data");
  if (!result.model)
    {
      require (result.error.starts_with ("fuzz.data:"));
      return 0;
    }
  require (result.error.empty ());
  check_limits (*result.model);
  run_first_steps (*result.model);
  return 0;
}
