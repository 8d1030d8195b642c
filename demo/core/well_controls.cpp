/*
 * Turns one well's controls into a well_controls_t and back, through a well_control_access_t and
 * without widgets. load_well_controls reads every part with a loader_t, which stops asking once a
 * failure means the job is lost. apply_well_controls sends the parts that parts_sent_for lists for
 * the chosen status, skipping those part_has_value finds empty, through send_control_part, and
 * ends with check_new_controls. The fixed row tables drive both directions: their kinds, in table
 * order, are the arrays asked and sent, and row i of a table matches element i of the matching
 * well_controls_t array. invalid_controls and missing_controls vet the chosen values before
 * anything is sent, and normalize_fractions prepares a composition.
 */
#include "core/well_controls.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/api_text.h"
#include "core/job_poll.h"
#include "core/well_param_item.h"

namespace
{
// Upper bounds of the rate, enthalpy and pressure spin boxes; the lower bound of these rows is 0.
constexpr double rate_max = 1e15;
constexpr double pressure_max = 1e12;
} // namespace

// Row order here is the order of the kinds array read and sent for producer limits, and of
// controls.producer; reordering rows changes which value goes with which kind.
const std::array<control_row_spec_t, producer_row_count> producer_rows = {{
  {ORVN_API_PRODUCER_LIMIT__ORAT, "Oil Rate", "producerOilRateLimitCheckBox", "producerOilRateLimitSpinBox", 0,
   rate_max, 1},
  {ORVN_API_PRODUCER_LIMIT__WRAT, "Water Rate", "producerWaterRateLimitCheckBox", "producerWaterRateLimitSpinBox", 0,
   rate_max, 1},
  {ORVN_API_PRODUCER_LIMIT__GRAT, "Gas Rate", "producerGasRateLimitCheckBox", "producerGasRateLimitSpinBox", 0,
   rate_max, 1},
  {ORVN_API_PRODUCER_LIMIT__LRAT, "Liquid Rate", "producerLiquidRateLimitCheckBox", "producerLiquidRateLimitSpinBox", 0,
   rate_max, 1},
  {ORVN_API_PRODUCER_LIMIT__BHP, "BHP", "producerBHPLimitCheckBox", "producerBHPLimitSpinBox", 0, pressure_max, 1},
  {ORVN_API_PRODUCER_LIMIT__THP, "THP", "producerTHPLimitCheckBox", "producerTHPLimitSpinBox", 0, pressure_max, 1},
}};

const std::array<control_row_spec_t, injector_row_count> injector_rows = {{
  {ORVN_API_INJECTOR_LIMIT__RATE, "Rate", "injectorRateLimitCheckBox", "injectorRateLimitSpinBox", 0, rate_max, 1},
  {ORVN_API_INJECTOR_LIMIT__BHP, "BHP", "injectorBHPLimitCheckBox", "injectorBHPLimitSpinBox", 0, pressure_max, 1},
  {ORVN_API_INJECTOR_LIMIT__THP, "THP", "injectorTHPLimitCheckBox", "injectorTHPLimitSpinBox", 0, pressure_max, 1},
}};

// Steam quality is a fraction in [0, 1] stepped by 0.1; temperature is the only row whose range
// goes below 0.
const std::array<control_row_spec_t, thermal_row_count> thermal_rows = {{
  {ORVN_API_THERMAL_INJECTION_PARAMETER__STEAM_QUALITY, "Steam Quality", "thermalSteamQualityCheckBox",
   "thermalSteamQualitySpinBox", 0, 1, 0.1},
  {ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE, "Temperature", "thermalTemperatureCheckBox",
   "thermalTemperatureSpinBox", -1e9, 1e9, 1},
  {ORVN_API_THERMAL_INJECTION_PARAMETER__PRESSURE, "Pressure", "thermalPressureCheckBox", "thermalPressureSpinBox", 0,
   pressure_max, 1},
  {ORVN_API_THERMAL_INJECTION_PARAMETER__ENTHALPY, "Enthalpy", "thermalEnthalpyCheckBox", "thermalEnthalpySpinBox", 0,
   rate_max, 1},
}};

// Same texts and order as producer_rows, so a combo index and a row index name the same kind.
const std::array<combo_entry_t, producer_row_count> producer_target_entries = {{
  {"Oil Rate", ORVN_API_PRODUCER_LIMIT__ORAT},
  {"Water Rate", ORVN_API_PRODUCER_LIMIT__WRAT},
  {"Gas Rate", ORVN_API_PRODUCER_LIMIT__GRAT},
  {"Liquid Rate", ORVN_API_PRODUCER_LIMIT__LRAT},
  {"BHP", ORVN_API_PRODUCER_LIMIT__BHP},
  {"THP", ORVN_API_PRODUCER_LIMIT__THP},
}};
const std::array<combo_entry_t, 3> injector_target_entries = {{
  {"Rate", ORVN_API_INJECTOR_LIMIT__RATE},
  {"BHP", ORVN_API_INJECTOR_LIMIT__BHP},
  {"THP", ORVN_API_INJECTOR_LIMIT__THP},
}};
const std::array<combo_entry_t, 3> injector_phase_entries = {{
  {"Water", ORVN_API_PHASE__WATER},
  {"Gas", ORVN_API_PHASE__GAS},
  {"Oil", ORVN_API_PHASE__OIL},
}};

// A thermal compositional model shows every row and a temperature black-oil model only the
// temperature row; any other model shows none, e.g. (black-oil, TEMPERATURE) gives false.
bool thermal_row_shown (int math_model_type, int kind)
{
  if (math_model_type == ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL)
    return true;
  return math_model_type == ORVN_API_MATH_MODEL_TYPE__TEMPERATURE_BLACK_OIL
         && kind == ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE;
}

namespace
{
// The kind of each row in table order, cast to the API's enum type, ready to pass as one
// contiguous array.
template <class Kind, std::size_t N>
std::array<Kind, N> kinds_of (const std::array<control_row_spec_t, N> &specs)
{
  std::array<Kind, N> kinds {};
  for (std::size_t i = 0; i < N; ++i)
    kinds[i] = static_cast<Kind> (specs[i].kind);
  return kinds;
}

// Reads the parts of a well; once a call has found the job lost, it asks
// nothing more (every later call would only fail the same way).
class loader_t
{
public:
  loader_t (well_control_access_t *access_, int well_, QStringList *problems_, Orvapi_error_t *lost_)
    : access (access_), well (well_), problems (problems_), lost (lost_)
  {
  }

  // The error behind lost starts ok, and check stores the first failure that means the job is
  // lost, so every later read is skipped.
  bool job_lost () const { return !lost->ok (); }

  // Each failed call adds one "Error: ..." line; only the first job-lost failure is kept in *lost,
  // and later ones do not overwrite it.
  void check (const Orvapi_error_t &error)
  {
    if (error.ok ())
      return;
    problems->append (QString ("Error: %1").arg (description_of (error)));
    if (means_job_lost (error.id ()) && !job_lost ())
      *lost = error;
  }
  void invalid (const char *what) { problems->append (QString ("Error: %1").arg (what)); }

  // Reads a target or phase. One read for the loaded status must be in its
  // enumeration (else invalid_text is reported); read for another status, a
  // value outside it only means the well has none. The invalid value then.
  template <class Value>
  int one (Orvapi_error_t (well_control_access_t::*get) (const int *, int, Value *), Value invalid_value,
           bool of_the_status, const char *invalid_text)
  {
    // The value starts at the invalid value, so a skipped read, or one that leaves it untouched,
    // yields the invalid value.
    Value value = invalid_value;
    if (job_lost ())
      return int (invalid_value);
    check ((access->*get) (&well, 1, &value));
    // Known values lie in [0, invalid); e.g. with an invalid value of 6, a read of 6 or of -1
    // falls outside and maps to 6.
    if (value >= 0 && value < invalid_value)
      return int (value);
    if (of_the_status)
      invalid (invalid_text);
    return int (invalid_value);
  }

  // Reads the enabled flags and values of a table of rows.
  template <class Kind, std::size_t N, class Flags, class Values>
  void rows (const std::array<control_row_spec_t, N> &specs, std::array<control_row_t, N> *out, Flags get_flags,
             Values get_values)
  {
    const std::array<Kind, N> kinds = kinds_of<Kind> (specs);
    // Flags start false and values start at -1.0; a table whose reads are skipped keeps those.
    bool flags[N] = {};
    std::array<double, N> values;
    values.fill (-1.0);
    // When the job is already lost, *out is left as it was, with the defaults of control_row_t.
    if (job_lost ())
      return;
    check ((access->*get_flags) (&well, 1, kinds.data (), static_cast<int> (N), flags));
    // Values are still asked after a flags failure that did not lose the job, so the dialog shows
    // what can be read.
    if (!job_lost ())
      check ((access->*get_values) (&well, 1, kinds.data (), static_cast<int> (N), values.data ()));
    // Copies whatever the calls wrote; if the values read was skipped after the flags, every value
    // stays -1.0.
    for (std::size_t i = 0; i < N; ++i)
      (*out)[i] = {flags[i], values[i]};
  }

  well_control_access_t *access;
  int well;
  QStringList *problems;
  Orvapi_error_t *lost;
};
} // namespace

well_controls_t load_well_controls (well_control_access_t *access, int well, int math_model_type, QStringList *problems,
                                    Orvapi_error_t *job_lost)
{
  // Holds the job-lost failure when the caller passes no job_lost.
  Orvapi_error_t lost;
  loader_t load (access, well, problems, job_lost != nullptr ? job_lost : &lost);
  well_controls_t controls;
  // Stays INVALID when the read fails or is skipped.
  Orvapi_well_status_t status = ORVN_WELL_STATUS__INVALID;
  load.check (access->get_well_statuses (&well, 1, &status));
  Orvapi_well_status_t first_active = ORVN_WELL_STATUS__INVALID;
  if (!load.job_lost ())
    load.check (access->get_well_first_active_statuses (&well, 1, &first_active));
  controls.first_active_status = first_active;
  // Only PRODUCER through STOP count as a status; anything else, including a failed read, becomes
  // INVALID, for which parts_sent_for sends nothing.
  controls.status = status >= ORVN_WELL_STATUS__PRODUCER && status <= ORVN_WELL_STATUS__STOP
                      ? int (status)
                      : int (ORVN_WELL_STATUS__INVALID);
  // These only decide whether an out-of-range target or phase is reported as a problem; every part
  // is read whatever the status.
  const bool producer = controls.status == ORVN_WELL_STATUS__PRODUCER;
  const bool injector = controls.status == ORVN_WELL_STATUS__INJECTOR;

  controls.producer_target = load.one (&well_control_access_t::get_producer_targets, ORVN_API_PRODUCER_LIMIT__INVALID,
                                       producer, "Invalid producer target received");
  load.rows<Orvapi_producer_limit_t> (producer_rows, &controls.producer,
                                      &well_control_access_t::get_producer_enabled_limits,
                                      &well_control_access_t::get_producer_limit_values);
  controls.injector_phase = load.one (&well_control_access_t::get_injector_phases, ORVN_API_PHASE__INVALID, injector,
                                      "Invalid injection phase received");
  controls.injector_target = load.one (&well_control_access_t::get_injector_targets, ORVN_API_INJECTOR_LIMIT__INVALID,
                                       injector, "Invalid injector target received");
  load.rows<Orvapi_injector_limit_t> (injector_rows, &controls.injector,
                                      &well_control_access_t::get_injector_enabled_limits,
                                      &well_control_access_t::get_injector_limit_values);
  // Non-thermal models leave controls.thermal at its defaults, all rows disabled.
  if (is_thermal_model (math_model_type))
    load.rows<Orvapi_thermal_injection_parameter_t> (thermal_rows, &controls.thermal,
                                                     &well_control_access_t::get_injector_set_thermal_parameters,
                                                     &well_control_access_t::get_injector_thermal_parameter_values);
  // Keeps 1.0 when the job is already lost.
  double factor = 1.0;
  if (!load.job_lost ())
    load.check (access->get_well_efficiency_factors (&well, 1, &factor));
  controls.efficiency = factor;
  return controls;
}

namespace
{
// The enabled rows of a table as kinds and values; thermal rows only where
// the model shows them.
template <class Kind, std::size_t N>
void enabled_rows (const std::array<control_row_spec_t, N> &specs, const std::array<control_row_t, N> &rows,
                   std::vector<Kind> *kinds, std::vector<double> *values, int math_model_type = -1)
{
  // A math_model_type below 0 means no filter, as for the limit tables; thermal callers pass the
  // model so that rows it hides are not sent.
  for (std::size_t i = 0; i < N; ++i)
    if (rows[i].enabled && (math_model_type < 0 || thermal_row_shown (math_model_type, specs[i].kind)))
      {
        kinds->push_back (static_cast<Kind> (specs[i].kind));
        values->push_back (rows[i].value);
      }
}

// Disables the kinds a table shows (*disabled once done), then enables its
// enabled rows.
template <class Kind, std::size_t N, class Disable, class Enable>
Orvapi_error_t send_limits (well_control_access_t *access, const int *well,
                            const std::array<control_row_spec_t, N> &specs, const std::array<control_row_t, N> &rows,
                            Disable disable, Enable enable, bool *disabled)
{
  const auto shown = kinds_of<Kind> (specs);
  // Every kind of the table is disabled first, enabled or not, so a row unticked in the dialog
  // ends up disabled; kinds outside the table are not touched.
  Orvapi_error_t error = (access->*disable) (well, 1, shown.data (), static_cast<int> (N));
  if (!error.ok ())
    return error;
  *disabled = true;
  std::vector<Kind> kinds;
  std::vector<double> values;
  enabled_rows (specs, rows, &kinds, &values);
  // With no ticked row the table ends fully disabled, and the ok result of the disable call is
  // returned.
  if (kinds.empty ())
    return error;
  return (access->*enable) (well, 1, kinds.data (), static_cast<int> (kinds.size ()), values.data ());
}

template <class Value>
Orvapi_error_t send_one (well_control_access_t *access, const int *well, int value,
                         Orvapi_error_t (well_control_access_t::*set) (const int *, int, const Value *))
{
  // The int held by well_controls_t is cast to the API's enum type for the single-well setter.
  const auto sent = static_cast<Value> (value);
  return (access->*set) (well, 1, &sent);
}

Orvapi_error_t send_thermal (well_control_access_t *access, const int *well, int math_model_type,
                             const well_controls_t &controls)
{
  std::vector<Orvapi_thermal_injection_parameter_t> kinds;
  std::vector<double> values;
  // Only enabled rows that the model shows go out; rows not sent are not unset by this call.
  enabled_rows (thermal_rows, controls.thermal, &kinds, &values, math_model_type);
  return access->set_injector_thermal_parameters (well, 1, kinds.data (), static_cast<int> (kinds.size ()),
                                                  values.data ());
}

// e.g. is_known(2, 3) is true, while is_known(3, 3) and is_known(-1, 3) are false.
bool is_known (int value, int invalid)
{
  return value >= 0 && value < invalid;
}
} // namespace

// The order matters for a restore: the parts restore_well_controls can undo come before the
// injection phase, the thermal parameters and the composition.
std::vector<control_part_t> parts_sent_for (int status)
{
  if (status == ORVN_WELL_STATUS__PRODUCER)
    return {control_part_status, control_part_producer_target, control_part_producer_limits, control_part_efficiency};
  if (status == ORVN_WELL_STATUS__INJECTOR)
    return {control_part_status,     control_part_injector_target, control_part_injector_limits,
            control_part_efficiency, control_part_injector_phase,  control_part_thermal,
            control_part_composition};
  // Shut or stopped wells get only their status; their targets and limits stay as they are.
  if (status == ORVN_WELL_STATUS__SHUT || status == ORVN_WELL_STATUS__STOP)
    return {control_part_status};
  return {};
}

bool part_has_value (const well_controls_t &controls, control_part_t part, int math_model_type)
{
  switch (part)
    {
    case control_part_status:
      // The same range the loader accepts as a status.
      return controls.status >= ORVN_WELL_STATUS__PRODUCER && controls.status <= ORVN_WELL_STATUS__STOP;
    case control_part_producer_target:
      return is_known (controls.producer_target, ORVN_API_PRODUCER_LIMIT__INVALID);
    case control_part_injector_target:
      return is_known (controls.injector_target, ORVN_API_INJECTOR_LIMIT__INVALID);
    case control_part_injector_phase:
      return is_known (controls.injector_phase, ORVN_API_PHASE__INVALID);
    case control_part_thermal:
      for (std::size_t i = 0; i < thermal_rows.size (); ++i)
        if (controls.thermal[i].enabled && thermal_row_shown (math_model_type, thermal_rows[i].kind))
          return true;
      return false;
    case control_part_composition:
      return !controls.composition.empty ();
    // Limits and the efficiency factor always have something to send; a limits part at least
    // disables the kinds its table shows.
    default:
      return true;
    }
}

Orvapi_error_t send_control_part (well_control_access_t *access, int well, int math_model_type,
                                  const well_controls_t &controls, control_part_t part, control_parts_t *changed)
{
  // Becomes true only for a limits part, once its disable call has succeeded.
  bool disabled = false; // a limits part that failed part-way changed them
  Orvapi_error_t error;
  switch (part)
    {
    case control_part_status:
      error = send_one (access, &well, controls.status, &well_control_access_t::set_new_well_statuses);
      break;
    case control_part_producer_target:
      error = send_one (access, &well, controls.producer_target, &well_control_access_t::set_producer_targets);
      break;
    case control_part_injector_target:
      error = send_one (access, &well, controls.injector_target, &well_control_access_t::set_injector_targets);
      break;
    case control_part_injector_phase:
      error = send_one (access, &well, controls.injector_phase, &well_control_access_t::set_injector_phases);
      break;
    case control_part_producer_limits:
      error = send_limits<Orvapi_producer_limit_t> (access, &well, producer_rows, controls.producer,
                                                    &well_control_access_t::disable_producer_limits,
                                                    &well_control_access_t::enable_producer_limits, &disabled);
      break;
    case control_part_injector_limits:
      error = send_limits<Orvapi_injector_limit_t> (access, &well, injector_rows, controls.injector,
                                                    &well_control_access_t::disable_injector_limits,
                                                    &well_control_access_t::enable_injector_limits, &disabled);
      break;
    case control_part_thermal:
      error = send_thermal (access, &well, math_model_type, controls);
      break;
    case control_part_composition:
      error = access->set_injected_gas_composition (&well, 1, controls.composition.data ());
      break;
    case control_part_efficiency:
      error = access->set_well_efficiency_factors (&well, 1, &controls.efficiency);
      break;
    }
  // A limits part whose enable failed after a successful disable is still marked changed, so that
  // a restore puts it back; any other failure leaves its bit clear.
  if (error.ok () || disabled)
    *changed |= part;
  return error;
}

applied_controls_t apply_well_controls (well_control_access_t *access, int well, int math_model_type,
                                        const well_controls_t &chosen)
{
  applied_controls_t applied;
  const std::vector<control_part_t> parts = parts_sent_for (chosen.status);
  // parts_sent_for gives nothing for an invalid status.
  if (parts.empty ())
    return applied; // no status chosen: nothing is sent
  // Parts without a value are skipped. The first failed send returns at once with applied.error
  // set and without check_new_controls; changed keeps the bits of the parts already sent.
  for (const control_part_t part : parts)
    if (part_has_value (chosen, part, math_model_type)
        && !(applied.error = send_control_part (access, well, math_model_type, chosen, part, &applied.changed)).ok ())
      return applied;
  // Reached only when every part went through; a refusal here is flagged so the caller can tell it
  // from a failed send.
  applied.error = access->check_new_controls ();
  applied.refused_by_check = !applied.error.ok ();
  return applied;
}

QString invalid_controls (const well_controls_t &chosen, const QString &well_name,
                          const std::array<bool, 3> &phases_present)
{
  // Only open wells have their efficiency checked, so a shut well with a factor of 0 passes.
  const bool open = chosen.status == ORVN_WELL_STATUS__PRODUCER || chosen.status == ORVN_WELL_STATUS__INJECTOR;
  // Written negated so that NaN fails too; e.g. 0 and 1.5 are refused, 1.0 passes.
  if (open && !(chosen.efficiency > 0.0 && chosen.efficiency <= 1.0))
    return QString ("Well '%1': the efficiency factor must be above 0 and at most 1.").arg (well_name);
  // No message for a non-injector, for an injector whose phase is not known, or for a phase the
  // model has; phases_present is indexed by the phase's enumerator value.
  if (chosen.status != ORVN_WELL_STATUS__INJECTOR || !is_known (chosen.injector_phase, ORVN_API_PHASE__INVALID)
      || phases_present[static_cast<std::size_t> (chosen.injector_phase)])
    return {};
  const char *const phase_names[] = {"water", "oil", "gas"};
  return QString ("Well '%1': the model has no %2 phase: choose another injection phase.")
    .arg (well_name, phase_names[chosen.injector_phase]);
}

namespace
{
// A target or phase as it will be once the controls are sent: the one
// chosen, else the one loaded (in force in the job); `invalid` when the well
// has none.
int value_in_force (int chosen, int loaded, int invalid)
{
  // e.g. a chosen invalid and a loaded 2 give 2; a chosen 0 wins over a loaded 2.
  return chosen != invalid ? chosen : loaded;
}

// The row text of a target whose limit the rows leave disabled; null when
// its row is ticked, when the target is BHP (the default BHP limit serves)
// or when no row shows it.
template <std::size_t N>
const char *target_without_limit (const std::array<control_row_spec_t, N> &specs,
                                  const std::array<control_row_t, N> &rows, int target, int bhp)
{
  // A BHP target never needs a ticked row.
  if (target == bhp)
    return nullptr;
  for (std::size_t i = 0; i < N; ++i)
    if (specs[i].kind == target)
      return rows[i].enabled ? nullptr : specs[i].text;
  // A target with no row in the table is left to the job's check.
  return nullptr;
}

QString no_enabled_limit (const QString &well_name, const char *target)
{
  return QString ("Well '%1': the target %2 has no enabled limit: tick its row or choose another target.")
    .arg (well_name, target);
}
} // namespace

QString missing_controls (const QString &well_name, const well_controls_t &loaded, const well_controls_t &chosen)
{
  if (chosen.status == ORVN_WELL_STATUS__PRODUCER)
    {
      // A producer then reaches the injector test below, which returns the empty text for it.
      const int target =
        value_in_force (chosen.producer_target, loaded.producer_target, ORVN_API_PRODUCER_LIMIT__INVALID);
      if (target == ORVN_API_PRODUCER_LIMIT__INVALID)
        return QString ("Well '%1' has no producer target: choose one.").arg (well_name);
      if (const char *row = target_without_limit (producer_rows, chosen.producer, target, ORVN_API_PRODUCER_LIMIT__BHP))
        return no_enabled_limit (well_name, row);
    }
  if (chosen.status != ORVN_WELL_STATUS__INJECTOR)
    return {};
  // The phase is checked before the target, so an injector missing both reports only the phase.
  if (value_in_force (chosen.injector_phase, loaded.injector_phase, ORVN_API_PHASE__INVALID) == ORVN_API_PHASE__INVALID)
    return QString ("Well '%1' has no injection phase: choose one.").arg (well_name);
  const int target = value_in_force (chosen.injector_target, loaded.injector_target, ORVN_API_INJECTOR_LIMIT__INVALID);
  if (target == ORVN_API_INJECTOR_LIMIT__INVALID)
    return QString ("Well '%1' has no injector target: choose one.").arg (well_name);
  if (const char *row = target_without_limit (injector_rows, chosen.injector, target, ORVN_API_INJECTOR_LIMIT__BHP))
    return no_enabled_limit (well_name, row);
  return {};
}

void normalize_fractions (std::vector<double> *fractions)
{
  // Nothing to scale.
  if (fractions->empty ())
    return;
  // Negative, zero and NaN entries become 0 before summing.
  for (double &value : *fractions)
    if (!(value > 0.0)) // also NaN
      value = 0.0;
  const double sum = std::accumulate (fractions->begin (), fractions->end (), 0.0);
  // e.g. {0.3, 0.7000001} sums within 1e-6 of 1 and is left as it is.
  if (std::fabs (sum - 1.0) <= 1e-6)
    return;
  // e.g. {0.2, 0.2} sums to 0.4 and becomes {0.5, 0.5}; an infinite entry makes the sum infinite
  // and falls through to the even split.
  if (sum > 1e-6 && std::isfinite (sum))
    {
      for (double &value : *fractions)
        value /= sum;
      return;
    }
  // For an all-zero vector after clearing negatives, each of the n entries gets 1/n, e.g. {-1, 0}
  // becomes {0.5, 0.5}.
  std::fill (fractions->begin (), fractions->end (), 1.0 / static_cast<double> (fractions->size ()));
}
