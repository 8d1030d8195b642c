#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/error_record.h"
#include "stand_in/component_streams.h"
#include "stand_in/model.h"

// The running state of a stand-in model: one tank of fluid, advanced one
// time step at a time by material balance, with its wells and their
// controls as the client changes them.
//
// A change of controls acts from the next step on, checked or not. The
// client's check (check_new_controls) either accepts the controls as they
// are or, when some well's cannot be run, puts every well back on the
// controls last accepted: those of the last step run or the last passed
// check, whichever came later (of the model file before either). A step
// accepts the controls it runs with, since they are in force from then on:
// a refused set of changes leaves no trace but its refusal.
//
// The tank holds a surface volume of each phase. Its fluid fills
// sum (volume x volume factor); the pressure follows from that fill:
//   p = initial pressure + (fluid volume - pore volume) / (compressibility x pore volume).
// A step solves for the end-of-step pressure at which the wells' net rate
// (rate x efficiency factor) makes that same pressure (implicit in the
// pressure, so any step length is stable); producers draw phases in the
// shares the tank held at the start of the step, never more of a phase than
// the tank has. Every volume a well moves is added to its totals and taken
// from (or added to) the tank, so the totals and the tank always balance.
// The flow law of a well is in well_controls.h; the components its streams
// carry in component_streams.h.
//
// A value type (copies are independent, which lets a caller try changes on
// a copy); not thread-safe.

struct well_state_t
{
  well_description_t controls;
  // PRODUCER or INJECTOR once the well has been open, NONE before.
  orvn_api_well_status_t first_active_status = ORVN_WELL_STATUS__NONE;
  // The phase whose injection the IPR of the well shows while it is shut;
  // INVALID for production.
  orvn_api_phase_t ipr_shut_phase = ORVN_API_PHASE__INVALID;
  // Surface rates per day over the last step, each phase.
  phase_values_t production_rates{};
  phase_values_t injection_rates{};
  // Surface volumes moved since the start, efficiency factor applied.
  phase_values_t production_totals{};
  phase_values_t injection_totals{};
  double bottom_hole_pressure = 0;
  // The injected fluid's temperature while the well injects with a set
  // TEMPERATURE, else the tank's; over the last step.
  double bottom_hole_temperature = 0;
  // Compositional models: moles per day of each component in the oil and
  // gas streams the well moved over the last step (produced or injected),
  // and the moles moved since the start, efficiency factor applied.
  component_flows_t component_rates;
  component_flows_t component_totals;
};

class tank_simulation_t
{
public:
  // The model must have passed the model file checks.
  explicit tank_simulation_t (stand_in_model_t model);

  const stand_in_model_t &model () const { return description; }

  int current_step () const { return step; }
  int total_steps () const { return static_cast<int> (description.step_days.size ()); }
  bool finished () const { return step >= total_steps (); }

  time_moment_record start_date () const { return description.start; }
  time_moment_record current_date () const;
  time_moment_record end_date () const;
  // The end of the next step; the end date once every step is done.
  time_moment_record next_report_date () const;

  // Runs the next step; nothing once finished.
  void advance_one_step ();

  double pressure () const;
  // Surface volume of each phase in the tank.
  const phase_values_t &in_place () const { return volumes; }
  // Share of each phase in the tank's fluid volume (all 0 for an empty tank).
  phase_values_t fluid_fractions () const;

  int well_count () const { return static_cast<int> (wells.size ()); }
  const well_state_t &well (int index) const { return wells[index]; }
  // RMT_ERROR_WRONG_WELL_ID unless 0 <= index < well_count ().
  rmt_error_t check_well_index (int index) const;

  // Control changes of one well; each checks its values and changes nothing
  // when it fails. The index must be valid.
  rmt_error_t set_status (int index, int32_t status);
  rmt_error_t set_producer_target (int index, int32_t target);
  rmt_error_t set_injector_target (int index, int32_t target);
  rmt_error_t enable_producer_limit (int index, int32_t limit, double value);
  rmt_error_t disable_producer_limit (int index, int32_t limit);
  rmt_error_t enable_injector_limit (int index, int32_t limit, double value);
  rmt_error_t disable_injector_limit (int index, int32_t limit);
  void disable_all_limits (int index);
  rmt_error_t set_injection_phase (int index, int32_t phase);
  rmt_error_t set_efficiency_factor (int index, double factor);
  // One mole fraction per hydrocarbon component, adding up to 1.
  rmt_error_t set_injected_gas (int index, std::span<const double> fractions);
  // Thermal models only; see thermal_value_problem.
  rmt_error_t set_thermal_parameter (int index, int32_t parameter, double value);
  // A phase the model has, or INVALID for production.
  rmt_error_t set_ipr_shut_phase (int index, int32_t phase);
  // The controls of every well can be run (check_well_controls).
  rmt_error_t check_controls () const;
  // The client's check: when check_controls passes, the controls become the
  // accepted ones; otherwise every well's controls and first active status
  // return to the accepted ones and the refusal's text ends with "; the
  // controls are as before".
  rmt_error_t check_new_controls ();

  int ipr_points () const { return ipr_point_count; }
  // 1 to max_ipr_points.
  rmt_error_t set_ipr_points (int count);
  static constexpr int max_ipr_points = 1000;

private:
  // Reservoir rate x efficiency factor put into the tank by all wells at
  // pressure p (negative when they draw more than they put in).
  double net_rate (const phase_values_t &fractions, double pressure) const;
  double solve_step_pressure (const phase_values_t &fractions, double days) const;
  void mark_open (well_state_t &state);
  // The component flows and bottom-hole temperature of the last step.
  void account_components (well_state_t &state, double days) const;

  // The controls of every well and their first active statuses become the
  // ones a refused check puts back.
  void accept_current_controls ();

  // What a refused check puts back, per well.
  struct accepted_controls_t
  {
    well_description_t controls;
    orvn_api_well_status_t first_active_status = ORVN_WELL_STATUS__NONE;
  };

  stand_in_model_t description;
  std::vector<well_state_t> wells;
  // The controls of the last step run or passed check, whichever came
  // later, or of the model file; one entry per well.
  std::vector<accepted_controls_t> accepted;
  phase_values_t volumes{};
  // Seconds from the start to the end of each step.
  std::vector<std::int64_t> step_ends;
  int step = 0;
  int ipr_point_count = 10;
};
