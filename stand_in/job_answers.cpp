/*
 * Answers a job's requests from a tank simulation by filling the request event's own answer
 * fields. answer_job_request first checks the request's size, then offers it to six families in
 * turn: job control, well queries, well controls, IPR, thermal and regions, and static data. A
 * family sets served when it owns the id, and the first one that does gives the result. Queries
 * that can fail per well or item build their output aside and store it only on success. Changes go
 * to a copy of the simulation that replaces it only when every change succeeded, so a refused
 * change leaves the simulation as it was.
 */
#include "stand_in/job_answers.h"

#include <algorithm>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "events/ipr_events.h"
#include "events/job_control_events.h"
#include "events/static_data_events.h"
#include "events/well_control_events.h"
#include "events/well_query_events.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/wire/wire_enumerations.h"
#include "stand_in/request_size.h"
#include "stand_in/well_controls.h"
#include "stand_in/well_performance.h"

namespace
{

// Every id is checked before any answer is built, and the error is that of the first bad id in
// request order.
rmt_error_t check_wells (const tank_simulation_t &simulation, const std::vector<int32_t> &well_ids)
{
  for (int32_t id : well_ids)
    if (rmt_error_t checked = simulation.check_well_index (id); !checked.ok ())
      return checked;
  return rmt_error_t ();
}

// The text names the list whose length did not fit, for example "wrong number of phases".
rmt_error_t length_mismatch (const char *what)
{
  return rmt_error_t (RMT_ERROR_ARRAY_LENGHT_MISMATCH, std::string ("wrong number of ") + what);
}

// The entries of a request's enumeration list as the job takes them. An
// entry that the wire turned into INVALID is taken as the number its sender
// gave it when that number is none of the enumeration's values: the job
// refuses it as it refuses INVALID, and the refusal names the number that
// came. Every other entry is taken as read (a number that is one of the
// job's values but came under a name the job does not know stays INVALID,
// so that it is never taken for that value).
template <class Event, class E>
std::vector<int32_t> as_sent (const Event &event, std::vector<E> Event::*member)
{
  // The loop indexes read by the positions of entries, so it relies on numbers_sent giving one
  // number per read entry. Example: in an enumeration of 5 values INVALID is 5. An entry sent as 7
  // reads as INVALID and stays 7, so the refusal names 7. An entry sent as 2 under an unknown name
  // also reads as INVALID, and here it becomes 5.
  const std::vector<E> &read = event.*member;
  std::vector<int32_t> entries = event.numbers_sent (member);
  constexpr int32_t invalid = wire_enum_traits<E>::count;
  for (std::size_t i = 0; i < entries.size (); ++i)
    if (read[i] == invalid && entries[i] >= 0 && entries[i] < invalid)
      entries[i] = invalid;
  return entries;
}

// One answer value per well: out[i] = value (well i).
template <class T, class F>
rmt_error_t per_well (const tank_simulation_t &simulation, const std::vector<int32_t> &well_ids,
                      std::vector<T> &out, F value)
{
  // All wells are checked before out is touched, so a bad id leaves out with whatever it held.
  if (rmt_error_t checked = check_wells (simulation, well_ids); !checked.ok ())
    return checked;
  out.clear ();
  for (int32_t id : well_ids)
    out.push_back (value (simulation.well (id)));
  return rmt_error_t ();
}

// One answer value per well and asked item, well by well; `value` returns
// an error record and fills its last argument.
template <class T, class Item, class F>
rmt_error_t per_well_item (const tank_simulation_t &simulation, const std::vector<int32_t> &well_ids,
                           const std::vector<Item> &items, std::vector<T> &out, F value)
{
  if (rmt_error_t checked = check_wells (simulation, well_ids); !checked.ok ())
    return checked;
  std::vector<T> values;
  // Values come well by well, then item by item: two wells and three items give six values, with
  // well 1's item 0 at index 3.
  values.reserve (well_ids.size () * items.size ());
  for (int32_t id : well_ids)
    for (std::size_t j = 0; j < items.size (); ++j)
      {
        T entry{};
        // The first failing item ends the answer, and out keeps its old contents, because values
        // is stored only at the end.
        if (rmt_error_t found = value (id, j, entry); !found.ok ())
          return found;
        values.push_back (entry);
      }
  out = std::move (values);
  return rmt_error_t ();
}

rmt_error_t unknown_limit (int32_t kind)
{
  return rmt_error_t (RMT_ERROR_WRONG_PARAM, fmt::format ("limit {} does not exist", kind));
}

// A kind outside 0 .. count - 1 is refused by its own number before the array is read.
rmt_error_t limit_flag (int32_t kind, int count, const bool *enabled, bool &out)
{
  if (kind < 0 || kind >= count)
    return unknown_limit (kind);
  out = enabled[kind];
  return rmt_error_t ();
}

rmt_error_t limit_value (int32_t kind, int count, const double *values, double &out)
{
  if (kind < 0 || kind >= count)
    return unknown_limit (kind);
  out = values[kind];
  return rmt_error_t ();
}

// The bits are sized first and then each flag is copied, so bit i is flag i, in the well-major
// order of per_well_item.
bit_array to_bits (const std::vector<bool> &flags)
{
  bit_array bits;
  bits.resize (flags.size ());
  for (std::size_t i = 0; i < flags.size (); ++i)
    bits.set (i, flags[i]);
  return bits;
}

// Applies `change` (well index, entry index) to a copy of the simulation for
// every well, and keeps the copy when every change succeeded.
template <class F>
rmt_error_t change_wells (tank_simulation_t &simulation, const std::vector<int32_t> &well_ids, F change)
{
  if (rmt_error_t checked = check_wells (simulation, well_ids); !checked.ok ())
    return checked;
  // The trial copy makes the request all or nothing: if the third well refuses its change, the
  // first two wells' changes are dropped along with the copy.
  tank_simulation_t trial = simulation;
  for (std::size_t i = 0; i < well_ids.size (); ++i)
    if (rmt_error_t changed = change (trial, well_ids[i], i); !changed.ok ())
      return changed;
  simulation = std::move (trial);
  return rmt_error_t ();
}

// Changes with one value per well.
template <class V, class F>
rmt_error_t change_each_well (tank_simulation_t &simulation, const std::vector<int32_t> &well_ids,
                              const std::vector<V> &values, F change)
{
  // Values pair with wells by position, so the lengths must agree before any change is made.
  if (values.size () != well_ids.size ())
    return length_mismatch ("values");
  return change_wells (simulation, well_ids, [&] (tank_simulation_t &trial, int32_t well, std::size_t i) {
    return change (trial, well, values[i]);
  });
}

// Changes with one value per well through one setter of the simulation.
template <class V, class Setter>
rmt_error_t set_each_well (tank_simulation_t &simulation, const std::vector<int32_t> &well_ids,
                           const std::vector<V> &values, Setter setter)
{
  // setter is a member function pointer of tank_simulation_t; it is called on the trial copy with
  // the well and its value.
  return change_each_well (simulation, well_ids, values,
                           [setter] (tank_simulation_t &trial, int32_t well, V value) {
                             return (trial.*setter) (well, value);
                           });
}

// Changes with one value per well and listed kind, well by well.
template <class K, class F>
rmt_error_t change_each_limit (tank_simulation_t &simulation, const std::vector<int32_t> &well_ids,
                               const std::vector<K> &kinds, F change)
{
  return change_wells (simulation, well_ids, [&] (tank_simulation_t &trial, int32_t well, std::size_t i) {
    // Entry k of a flat per-well, per-kind list is i * kinds.size () + j, so with two kinds, well
    // index 1 and kind 0 read entry 2. Each well stops at its first refused kind, and the whole
    // request then fails.
    for (std::size_t j = 0; j < kinds.size (); ++j)
      if (rmt_error_t changed = change (trial, well, kinds[j], i * kinds.size () + j); !changed.ok ())
        return changed;
    return rmt_error_t ();
  });
}

// Answers of (well, phase) pairs: `append` adds the answer of one pair.
template <class F>
rmt_error_t per_pair (const tank_simulation_t &simulation, const std::vector<int32_t> &well_ids,
                      const std::vector<int32_t> &phases, std::vector<double> &out, F append)
{
  // Phases pair with wells by position; a length error is reported before any bad well id.
  if (phases.size () != well_ids.size ())
    return length_mismatch ("phases");
  if (rmt_error_t checked = check_wells (simulation, well_ids); !checked.ok ())
    return checked;
  std::vector<double> values;
  for (std::size_t i = 0; i < well_ids.size (); ++i)
    if (rmt_error_t found = append (well_ids[i], phases[i], values); !found.ok ())
      return found;
  out = std::move (values);
  return rmt_error_t ();
}

// Answers for the whole run: steps, dates and the list of wells. Only wells are objects here, so
// any other object type has a count of 0 and no names.
rmt_error_t job_control (tank_simulation_t &simulation, rmt_event_t &request, bool &served)
{
  served = true;
  switch (request.id)
    {
    case RMT_EVENT_CURRENT_STEP:
      static_cast<rmt_event_current_step &> (request).current_step = simulation.current_step ();
      return rmt_error_t ();
    case RMT_EVENT_TOTAL_STEPS:
      static_cast<rmt_event_total_steps &> (request).total_steps = simulation.total_steps ();
      return rmt_error_t ();
    case RMT_EVENT_GET_TIME_MOMENT:
      {
        auto &event = static_cast<rmt_event_get_time_moment &> (request);
        // request_type chooses which simulation date is copied into the answer record; an unknown
        // type is refused and tm is left alone.
        switch (event.request_type)
          {
          case ORVN_API_TIME_MOMENT_REQUEST_TYPE__START_DATE:
            event.tm.record () = simulation.start_date ();
            return rmt_error_t ();
          case ORVN_API_TIME_MOMENT_REQUEST_TYPE__END_DATE:
            event.tm.record () = simulation.end_date ();
            return rmt_error_t ();
          case ORVN_API_TIME_MOMENT_REQUEST_TYPE__CURRENT_SIM_DATE:
            event.tm.record () = simulation.current_date ();
            return rmt_error_t ();
          case ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE:
            event.tm.record () = simulation.next_report_date ();
            return rmt_error_t ();
          default:
            return rmt_error_t (RMT_ERROR_WRONG_PARAM, "unknown date");
          }
      }
    case RMT_EVENT_GET_OBJECTS_COUNT:
      {
        auto &event = static_cast<rmt_event_get_objects_count &> (request);
        event.objects_count = event.object_type == ORVN_API_OBJECT_TYPE__WELL ? simulation.well_count () : 0;
        return rmt_error_t ();
      }
    case RMT_EVENT_GET_OBJECTS_NAMES:
      {
        auto &event = static_cast<rmt_event_get_objects_names &> (request);
        // Names are cleared first, so the answer holds exactly the simulation's wells, in index
        // order.
        event.object_names.clear ();
        if (event.object_type == ORVN_API_OBJECT_TYPE__WELL)
          for (int i = 0; i < simulation.well_count (); ++i)
            event.object_names.emplace_back (simulation.well (i).controls.name.c_str ());
        return rmt_error_t ();
      }
    default:
      served = false;
      return rmt_error_t ();
    }
}

// Per-well queries: the request's lists of wells and asked items decide the shape of the answer.
rmt_error_t well_query (tank_simulation_t &simulation, rmt_event_t &request, bool &served)
{
  served = true;
  // Queries go through a const view, so answering one cannot change the simulation.
  const tank_simulation_t &sim = simulation;
  switch (request.id)
    {
    case RMT_EVENT_GET_WELL_STATUSES:
      {
        auto &event = static_cast<rmt_event_get_well_statuses &> (request);
        return per_well (sim, event.well_ids, event.well_statues,
                         [] (const well_state_t &well) { return well.controls.status; });
      }
    case RMT_EVENT_GET_WELL_FIRST_ACTIVE_STATUSES:
      {
        auto &event = static_cast<rmt_event_get_well_first_active_statuses &> (request);
        return per_well (sim, event.well_ids, event.first_active_statues,
                         [] (const well_state_t &well) { return well.first_active_status; });
      }
    case RMT_EVENT_GET_PRODUCER_TARGETS:
      {
        auto &event = static_cast<rmt_event_get_producer_targets &> (request);
        return per_well (sim, event.well_ids, event.producer_targets,
                         [] (const well_state_t &well) { return well.controls.producer_target; });
      }
    case RMT_EVENT_GET_INJECTOR_TARGETS:
      {
        auto &event = static_cast<rmt_event_get_injector_targets &> (request);
        return per_well (sim, event.well_ids, event.injector_targets,
                         [] (const well_state_t &well) { return well.controls.injector_target; });
      }
    case RMT_EVENT_GET_INJECTOR_PHASES:
      {
        auto &event = static_cast<rmt_event_get_injector_phases &> (request);
        return per_well (sim, event.well_ids, event.injector_phases,
                         [] (const well_state_t &well) { return well.controls.injection_phase; });
      }
    case RMT_EVENT_GET_WELL_EFFICIENCY_FACTORS:
      {
        auto &event = static_cast<rmt_event_get_well_efficiency_factors &> (request);
        return per_well (sim, event.well_ids, event.wefac_values,
                         [] (const well_state_t &well) { return well.controls.efficiency_factor; });
      }
    case RMT_EVENT_GET_PRODUCER_ENABLED_LIMITS:
      {
        auto &event = static_cast<rmt_event_get_producer_enabled_limits &> (request);
        // The asked kinds are taken as sent, so an unknown kind is refused by the number the
        // client gave.
        const std::vector<int32_t> kinds = as_sent (event, &rmt_event_get_producer_enabled_limits::limits_to_ask);
        std::vector<bool> flags;
        // Flags are gathered in a vector<bool> and turned into bits only on success, so a refused
        // request leaves limits_enabled as it was.
        rmt_error_t result = per_well_item (sim, event.well_ids, kinds, flags,
                                            [&] (int32_t well, std::size_t j, bool &out) {
                                              return limit_flag (kinds[j], producer_limit_count,
                                                                 sim.well (well).controls.producer_limits.enabled.data (),
                                                                 out);
                                            });
        if (result.ok ())
          event.limits_enabled = to_bits (flags);
        return result;
      }
    case RMT_EVENT_GET_INJECTOR_ENABLED_LIMITS:
      {
        auto &event = static_cast<rmt_event_get_injector_enabled_limits &> (request);
        const std::vector<int32_t> kinds = as_sent (event, &rmt_event_get_injector_enabled_limits::limits_to_ask);
        std::vector<bool> flags;
        rmt_error_t result = per_well_item (sim, event.well_ids, kinds, flags,
                                            [&] (int32_t well, std::size_t j, bool &out) {
                                              return limit_flag (kinds[j], injector_limit_count,
                                                                 sim.well (well).controls.injector_limits.enabled.data (),
                                                                 out);
                                            });
        if (result.ok ())
          event.limits_enabled = to_bits (flags);
        return result;
      }
    case RMT_EVENT_GET_PRODUCER_LIMIT_VALUES:
      {
        auto &event = static_cast<rmt_event_get_producer_limit_values &> (request);
        const std::vector<int32_t> kinds = as_sent (event, &rmt_event_get_producer_limit_values::limits_to_ask);
        return per_well_item (sim, event.well_ids, kinds, event.limit_values,
                              [&] (int32_t well, std::size_t j, double &out) {
                                return limit_value (kinds[j], producer_limit_count,
                                                    sim.well (well).controls.producer_limits.values.data (), out);
                              });
      }
    case RMT_EVENT_GET_INJECTOR_LIMIT_VALUES:
      {
        auto &event = static_cast<rmt_event_get_injector_limit_values &> (request);
        const std::vector<int32_t> kinds = as_sent (event, &rmt_event_get_injector_limit_values::limits_to_ask);
        return per_well_item (sim, event.well_ids, kinds, event.limit_values,
                              [&] (int32_t well, std::size_t j, double &out) {
                                return limit_value (kinds[j], injector_limit_count,
                                                    sim.well (well).controls.injector_limits.values.data (), out);
                              });
      }
    case RMT_EVENT_GET_WELL_PARAMS:
      {
        auto &event = static_cast<rmt_event_get_well_params &> (request);
        const std::vector<int32_t> kinds = as_sent (event, &rmt_event_get_well_params::params_to_ask);
        return per_well_item (sim, event.well_ids, kinds, event.param_values,
                              [&] (int32_t well, std::size_t j, double &out) {
                                return well_parameter (sim, well, kinds[j], out);
                              });
      }
    case RMT_EVENT_GET_WELL_PARAMS_BY_MNEMONICS:
      {
        auto &event = static_cast<rmt_event_get_well_params_by_mnemonics &> (request);
        // Here the items are the mnemonic strings themselves; a mnemonic whose c_str is null is
        // looked up as an empty text.
        return per_well_item (sim, event.well_ids, event.params_to_ask, event.param_values,
                              [&] (int32_t well, std::size_t j, double &out) {
                                const char *mnemonic = event.params_to_ask[j].c_str ();
                                return well_parameter_by_mnemonic (sim, well, mnemonic ? mnemonic : "", out);
                              });
      }
    case RMT_EVENT_GET_COMPONENT_WELL_PARAMS:
      {
        auto &event = static_cast<rmt_event_get_component_well_params &> (request);
        // components and params_to_ask pair by position: parameter j is asked of component j, for
        // every well.
        if (event.components.size () != event.params_to_ask.size ())
          return length_mismatch ("components");
        const std::vector<int32_t> kinds = as_sent (event, &rmt_event_get_component_well_params::params_to_ask);
        return per_well_item (sim, event.well_ids, kinds, event.param_values,
                              [&] (int32_t well, std::size_t j, double &out) {
                                return component_well_parameter (sim, well, kinds[j], event.components[j], out);
                              });
      }
    default:
      served = false;
      return rmt_error_t ();
    }
}

// Changes to well controls. Every request except the controls check goes through change_wells, so
// it changes all of its wells or none.
rmt_error_t well_control (tank_simulation_t &simulation, rmt_event_t &request, bool &served)
{
  served = true;
  switch (request.id)
    {
    case RMT_EVENT_SET_NEW_WELL_STATUSES:
      {
        auto &event = static_cast<rmt_event_set_new_well_statuses &> (request);
        // Statuses are taken as sent, so set_status receives an unknown status as the number the
        // client sent.
        return set_each_well (simulation, event.well_ids,
                              as_sent (event, &rmt_event_set_new_well_statuses::new_well_statuses),
                              &tank_simulation_t::set_status);
      }
    case RMT_EVENT_SET_PRODUCER_TARGETS:
      {
        auto &event = static_cast<rmt_event_set_producer_targets &> (request);
        return set_each_well (simulation, event.well_ids, as_sent (event, &rmt_event_set_producer_targets::new_targets),
                              &tank_simulation_t::set_producer_target);
      }
    case RMT_EVENT_SET_INJECTOR_TARGETS:
      {
        auto &event = static_cast<rmt_event_set_injector_targets &> (request);
        return set_each_well (simulation, event.well_ids, as_sent (event, &rmt_event_set_injector_targets::new_targets),
                              &tank_simulation_t::set_injector_target);
      }
    case RMT_EVENT_SET_INJECTOR_PHASES:
      {
        auto &event = static_cast<rmt_event_set_injector_phases &> (request);
        return set_each_well (simulation, event.well_ids, as_sent (event, &rmt_event_set_injector_phases::phases),
                              &tank_simulation_t::set_injection_phase);
      }
    case RMT_EVENT_SET_WELL_EFFICIENCY_FACTORS:
      {
        auto &event = static_cast<rmt_event_set_well_efficiency_factors &> (request);
        // Efficiency factors are plain numbers and go to the setter as read.
        return set_each_well (simulation, event.well_ids, event.wefac_values, &tank_simulation_t::set_efficiency_factor);
      }
    case RMT_EVENT_ENABLE_PRODUCER_LIMITS:
      {
        auto &event = static_cast<rmt_event_enable_producer_limits &> (request);
        // Values come one per well and listed limit, well by well: 2 wells and 3 limits need 6
        // values, or nothing changes.
        if (event.limit_values.size () != event.well_ids.size () * event.limits.size ())
          return length_mismatch ("limit values");
        return change_each_limit (simulation, event.well_ids, as_sent (event, &rmt_event_enable_producer_limits::limits),
                                  [&] (tank_simulation_t &trial, int32_t well, int32_t limit, std::size_t k) {
                                    return trial.enable_producer_limit (well, limit, event.limit_values[k]);
                                  });
      }
    case RMT_EVENT_ENABLE_INJECTOR_LIMITS:
      {
        auto &event = static_cast<rmt_event_enable_injector_limits &> (request);
        if (event.limit_values.size () != event.well_ids.size () * event.limits.size ())
          return length_mismatch ("limit values");
        return change_each_limit (simulation, event.well_ids, as_sent (event, &rmt_event_enable_injector_limits::limits),
                                  [&] (tank_simulation_t &trial, int32_t well, int32_t limit, std::size_t k) {
                                    return trial.enable_injector_limit (well, limit, event.limit_values[k]);
                                  });
      }
    case RMT_EVENT_DISABLE_PRODUCER_LIMITS:
      {
        auto &event = static_cast<rmt_event_disable_producer_limits &> (request);
        // Disabling needs no values, so the entry index is ignored.
        return change_each_limit (simulation, event.well_ids, as_sent (event, &rmt_event_disable_producer_limits::limits),
                                  [] (tank_simulation_t &trial, int32_t well, int32_t limit, std::size_t) {
                                    return trial.disable_producer_limit (well, limit);
                                  });
      }
    case RMT_EVENT_DISABLE_INJECTOR_LIMITS:
      {
        auto &event = static_cast<rmt_event_disable_injector_limits &> (request);
        return change_each_limit (simulation, event.well_ids, as_sent (event, &rmt_event_disable_injector_limits::limits),
                                  [] (tank_simulation_t &trial, int32_t well, int32_t limit, std::size_t) {
                                    return trial.disable_injector_limit (well, limit);
                                  });
      }
    case RMT_EVENT_DISABLE_ALL_LIMITS:
      {
        auto &event = static_cast<rmt_event_disable_all_limits &> (request);
        // disable_all_limits cannot refuse, so only a bad well id fails this request.
        return change_wells (simulation, event.well_ids, [] (tank_simulation_t &trial, int32_t well, std::size_t) {
          trial.disable_all_limits (well);
          return rmt_error_t ();
        });
      }
    case RMT_EVENT_SET_INJECTED_GAS_COMPOSITION:
      {
        auto &event = static_cast<rmt_event_set_injected_gas_composition &> (request);
        std::size_t components = simulation.model ().components.size ();
        // Each well carries one fraction per model component: with 3 components, well index 1
        // takes entries 3 to 5.
        if (event.component_mole_fractions.size () != event.well_ids.size () * components)
          return length_mismatch ("mole fractions");
        return change_wells (simulation, event.well_ids, [&] (tank_simulation_t &trial, int32_t well, std::size_t i) {
          return trial.set_injected_gas (
            well, std::span<const double> (event.component_mole_fractions).subspan (i * components, components));
        });
      }
    case RMT_EVENT_CHECK_NEW_CONTROLS:
      return simulation.check_new_controls ();
    default:
      served = false;
      return rmt_error_t ();
    }
}

// IPR requests. The curve answers put one well's values after another's, in request order.
rmt_error_t ipr_request (tank_simulation_t &simulation, rmt_event_t &request, bool &served)
{
  served = true;
  const tank_simulation_t &sim = simulation;
  switch (request.id)
    {
    case RMT_EVENT_SET_NUMBER_OF_IPR_POINTS:
      return simulation.set_ipr_points (static_cast<rmt_event_set_number_of_ipr_points &> (request).n_points);
    case RMT_EVENT_GET_NUMBER_OF_IPR_POINTS:
      static_cast<rmt_event_get_number_of_ipr_points &> (request).n_points = sim.ipr_points ();
      return rmt_error_t ();
    case RMT_EVENT_GET_RATE_BHP_IPR:
      {
        auto &event = static_cast<rmt_event_get_rate_bhp_ipr &> (request);
        const std::vector<int32_t> phases = as_sent (event, &rmt_event_get_rate_bhp_ipr::phases);
        if (phases.size () != event.well_ids.size ())
          return length_mismatch ("phases");
        if (rmt_error_t checked = check_wells (sim, event.well_ids); !checked.ok ())
          return checked;
        std::vector<double> rates, bhps;
        // Each well's curve is appended after the previous one's, so rates and bhps hold the
        // curves end to end.
        for (std::size_t i = 0; i < event.well_ids.size (); ++i)
          if (rmt_error_t curve = ipr_curve (sim, event.well_ids[i], phases[i], rates, bhps); !curve.ok ())
            return curve;
        event.rates = std::move (rates);
        event.bhps = std::move (bhps);
        return rmt_error_t ();
      }
    case RMT_EVENT_GET_SPECIFIC_RATE_BHP_IPR:
      {
        // The same number of rates for each well, whatever the number of
        // IPR points: a client may ask at more or fewer rates than its
        // curves have.
        auto &event = static_cast<rmt_event_get_specific_rate_bhp_ipr &> (request);
        const std::vector<int32_t> phases = as_sent (event, &rmt_event_get_specific_rate_bhp_ipr::phases);
        if (phases.size () != event.well_ids.size ())
          return length_mismatch ("phases");
        // With no wells only an empty rate list fits. Otherwise the rates must split evenly: 2
        // wells and 6 rates give 3 per well, while 2 wells and 5 rates are refused.
        if (event.well_ids.empty () ? !event.rates.empty () : event.rates.size () % event.well_ids.size () != 0)
          return length_mismatch ("rates");
        // points is 0 only when there are no wells and no rates, and then the loop below never
        // runs and never divides by it.
        std::size_t points = event.well_ids.empty () ? 0 : event.rates.size () / event.well_ids.size ();
        if (rmt_error_t checked = check_wells (sim, event.well_ids); !checked.ok ())
          return checked;
        std::vector<double> bhps (event.rates.size ());
        for (std::size_t k = 0; k < event.rates.size (); ++k)
          {
            // Rate k belongs to well k / points: with 3 points, rate 4 is the second well's.
            std::size_t i = k / points;
            if (rmt_error_t found = bhp_at_rate (sim, event.well_ids[i], phases[i], event.rates[k], bhps[k]);
                !found.ok ())
              return found;
          }
        event.bhps = std::move (bhps);
        return rmt_error_t ();
      }
    case RMT_EVENT_GET_MAX_RATES:
      {
        auto &event = static_cast<rmt_event_get_max_rates &> (request);
        return per_pair (sim, event.well_ids, as_sent (event, &rmt_event_get_max_rates::phases), event.rates,
                         [&] (int32_t well, int32_t phase, std::vector<double> &out) {
                           // The rate is appended even when max_rate fails, but per_pair then
                           // drops the whole list.
                           double rate = 0;
                           rmt_error_t found = max_rate (sim, well, phase, rate);
                           out.push_back (rate);
                           return found;
                         });
      }
    case RMT_EVENT_GET_SC_DENSITIES_OF_MAX_RATES:
      {
        auto &event = static_cast<rmt_event_get_sc_densities_of_max_rates &> (request);
        return per_pair (sim, event.well_ids, as_sent (event, &rmt_event_get_sc_densities_of_max_rates::phases), event.densities,
                         [&] (int32_t well, int32_t phase, std::vector<double> &out) {
                           double density = 0;
                           rmt_error_t found = max_rate_density (sim, well, phase, density);
                           out.push_back (density);
                           return found;
                         });
      }
    case RMT_EVENT_GET_COMPOSITION_OF_MAX_RATES:
      {
        auto &event = static_cast<rmt_event_get_composition_of_max_rates &> (request);
        return per_pair (sim, event.well_ids, as_sent (event, &rmt_event_get_composition_of_max_rates::phases), event.composition,
                         [&] (int32_t well, int32_t phase, std::vector<double> &out) {
                           // max_rate_composition appends its own values for each pair straight
                           // into the shared list.
                           return max_rate_composition (sim, well, phase, out);
                         });
      }
    case RMT_EVENT_SET_INJ_PHASES_FOR_IPR_SHUT_WELLS:
      {
        auto &event = static_cast<rmt_event_set_inj_phases_for_ipr_shut_wells &> (request);
        // Follows the same all-or-nothing per-well setter path as the control setters.
        return set_each_well (simulation, event.well_ids,
                              as_sent (event, &rmt_event_set_inj_phases_for_ipr_shut_wells::inj_phases),
                              &tank_simulation_t::set_ipr_shut_phase);
      }
    default:
      served = false;
      return rmt_error_t ();
    }
}

// Refuses a parameter number outside 0 .. thermal_parameter_count - 1 before it can index the
// enabled or values arrays.
rmt_error_t thermal_parameter_index (int32_t parameter)
{
  if (parameter < 0 || parameter >= thermal_parameter_count)
    return rmt_error_t (RMT_ERROR_WRONG_PARAM, fmt::format ("thermal parameter {} does not exist", parameter));
  return rmt_error_t ();
}

rmt_error_t thermal_and_regions (tank_simulation_t &simulation, rmt_event_t &request, bool &served)
{
  served = true;
  const tank_simulation_t &sim = simulation;
  switch (request.id)
    {
    case RMT_EVENT_GET_INJECTOR_SET_THERMAL_PARAMETERS:
      {
        auto &event = static_cast<rmt_event_get_injector_set_thermal_parameters &> (request);
        const std::vector<int32_t> kinds = as_sent (event, &rmt_event_get_injector_set_thermal_parameters::parameters);
        std::vector<bool> flags;
        rmt_error_t result = per_well_item (sim, event.well_ids, kinds, flags,
                                            [&] (int32_t well, std::size_t j, bool &out) {
                                              int32_t parameter = kinds[j];
                                              rmt_error_t known = thermal_parameter_index (parameter);
                                              // The flag is read only after the parameter number
                                              // was found to exist.
                                              if (known.ok ())
                                                out = sim.well (well).controls.thermal_parameters.enabled[parameter];
                                              return known;
                                            });
        if (result.ok ())
          event.params_set = to_bits (flags);
        return result;
      }
    case RMT_EVENT_GET_INJECTOR_THERMAL_PARAMETER_VALUES:
      {
        auto &event = static_cast<rmt_event_get_injector_thermal_parameter_values &> (request);
        const std::vector<int32_t> kinds
          = as_sent (event, &rmt_event_get_injector_thermal_parameter_values::parameters);
        return per_well_item (sim, event.well_ids, kinds, event.values,
                              [&] (int32_t well, std::size_t j, double &out) {
                                int32_t parameter = kinds[j];
                                rmt_error_t known = thermal_parameter_index (parameter);
                                if (known.ok ())
                                  out = sim.well (well).controls.thermal_parameters.values[parameter];
                                return known;
                              });
      }
    case RMT_EVENT_SET_INJECTOR_THERMAL_PARAMETERS:
      {
        auto &event = static_cast<rmt_event_set_injector_thermal_parameters &> (request);
        // Values come one per well and parameter, well by well, and go through the same
        // all-or-nothing path as limits.
        if (event.values.size () != event.well_ids.size () * event.parameters.size ())
          return length_mismatch ("thermal parameter values");
        return change_each_limit (simulation, event.well_ids,
                                  as_sent (event, &rmt_event_set_injector_thermal_parameters::parameters),
                                  [&] (tank_simulation_t &trial, int32_t well, int32_t parameter, std::size_t k) {
                                    return trial.set_thermal_parameter (well, parameter, event.values[k]);
                                  });
      }
    case RMT_EVENT_GET_WELL_PVT_REGIONS:
      {
        auto &event = static_cast<rmt_event_get_well_pvt_regions &> (request);
        // Regions are cast to int32_t for the wire.
        return per_well (sim, event.well_ids, event.pvt_regions,
                         [] (const well_state_t &well) { return int32_t (well.controls.pvt_region); });
      }
    case RMT_EVENT_GET_WELL_EOS_REGIONS:
      {
        auto &event = static_cast<rmt_event_get_well_eos_regions &> (request);
        return per_well (sim, event.well_ids, event.eos_regions,
                         [] (const well_state_t &well) { return int32_t (well.controls.eos_region); });
      }
    default:
      served = false;
      return rmt_error_t ();
    }
}

// Static data. A model without components answers the component requests
// with no components and no EOS regions.
rmt_error_t static_data (const stand_in_model_t &model, rmt_event_t &request, bool &served)
{
  // Answers from the model alone; none of these requests reads or changes the running simulation.
  served = true;
  std::size_t components = model.components.size ();
  switch (request.id)
    {
    case RMT_EVENT_GET_MATH_MODEL_TYPE:
      static_cast<rmt_event_get_math_model_type &> (request).math_model_type = model.model_type;
      return rmt_error_t ();
    case RMT_EVENT_GET_PHASE_PRESENCE:
      {
        auto &event = static_cast<rmt_event_get_phase_presence &> (request);
        // phase indexes model.phases, so numbers outside 0 .. phase_count - 1 are refused first.
        if (event.phase < 0 || event.phase >= phase_count)
          return rmt_error_t (RMT_ERROR_WRONG_PARAM, "unknown phase");
        event.presence = model.phases[event.phase] ? 1 : 0;
        return rmt_error_t ();
      }
    case RMT_EVENT_GET_UNIT_SYSTEM:
      static_cast<rmt_event_get_unit_system &> (request).unit_system = model.unit_system;
      return rmt_error_t ();
    case RMT_EVENT_GET_NUMBER_OF_PVT_REGIONS:
      static_cast<rmt_event_get_number_of_pvt_regions &> (request).n_pvt_reg = int32_t (model.pvt_regions.size ());
      return rmt_error_t ();
    case RMT_EVENT_BLACK_OIL__GET_SC_DENSITIES:
      {
        auto &event = static_cast<rmt_event_black_oil__get_sc_densities &> (request);
        event.sc_densities.clear ();
        // Densities are flattened region by region, each region's phase values in their stored
        // order.
        for (const phase_values_t &densities : model.pvt_regions)
          event.sc_densities.insert (event.sc_densities.end (), densities.begin (), densities.end ());
        return rmt_error_t ();
      }
    case RMT_EVENT_COMPOS__GET_WATER_SC_DENSITIES:
      {
        auto &event = static_cast<rmt_event_compos__get_water_sc_densities &> (request);
        event.water_sc_densities.clear ();
        // One water density per PVT region.
        for (const phase_values_t &densities : model.pvt_regions)
          event.water_sc_densities.push_back (densities[ORVN_API_PHASE__WATER]);
        return rmt_error_t ();
      }
    case RMT_EVENT_COMPOS__GET_NUMBER_OF_WATER_COMPONENTS:
      static_cast<rmt_event_compos__get_number_of_water_components &> (request).n_wat_comps
        = int32_t (model.water_components.size ());
      return rmt_error_t ();
    case RMT_EVENT_COMPOS__GET_WATER_COMPONENT_NAMES:
      {
        auto &event = static_cast<rmt_event_compos__get_water_component_names &> (request);
        event.wat_component_names.clear ();
        for (const std::string &name : model.water_components)
          event.wat_component_names.emplace_back (name.c_str ());
        return rmt_error_t ();
      }
    case RMT_EVENT_COMPOS__GET_NUMBER_OF_HYDROCARBON_COMPONENTS:
      static_cast<rmt_event_compos__get_number_of_hydrocarbon_components &> (request).n_hc_comps
        = int32_t (components);
      return rmt_error_t ();
    case RMT_EVENT_COMPOS__GET_HC_COMPONENT_NAMES:
      {
        auto &event = static_cast<rmt_event_compos__get_hc_component_names &> (request);
        event.hc_component_names.clear ();
        for (const hydrocarbon_component_t &component : model.components)
          event.hc_component_names.emplace_back (component.name.c_str ());
        return rmt_error_t ();
      }
    case RMT_EVENT_COMPOS__GET_NUMBER_OF_EOS_REGIONS:
      static_cast<rmt_event_compos__get_number_of_eos_regions &> (request).n_eos_regs
        = int32_t (model.eos_regions.size ());
      return rmt_error_t ();
    case RMT_EVENT_ISOTHERM_COMPOS__GET_EOS_TYPES:
      {
        auto &event = static_cast<rmt_event_isotherm_compos__get_eos_types &> (request);
        event.eos_types.clear ();
        for (const eos_region_t &region : model.eos_regions)
          event.eos_types.push_back (region.eos_type);
        return rmt_error_t ();
      }
    case RMT_EVENT_COMPOS__GET_COMPONENT_PROPERTIES:
      {
        auto &event = static_cast<rmt_event_compos__get_component_properties &> (request);
        const std::vector<int32_t> properties
          = as_sent (event, &rmt_event_compos__get_component_properties::properties);
        // Every property is checked before any value is gathered, so one unknown property refuses
        // the whole request by its number.
        for (int32_t property : properties)
          if (property < 0 || property >= component_property_count)
            return rmt_error_t (RMT_ERROR_COMPONENT_PROPERTY_NOT_AVAILABLE,
                                fmt::format ("component property {} does not exist", property));
        std::vector<double> values;
        values.reserve (model.eos_regions.size () * properties.size () * components);
        // Values go region by region, then property, then component, and every EOS region repeats
        // the same component values: 2 regions, 2 properties and 3 components give 12 values.
        for (std::size_t region = 0; region < model.eos_regions.size (); ++region)
          for (int32_t property : properties)
            for (const hydrocarbon_component_t &component : model.components)
              values.push_back (component.properties[property]);
        event.values = std::move (values);
        return rmt_error_t ();
      }
    case RMT_EVENT_ISOTHERM_COMPOS__GET_COMPONENT_BINARY_INTERACTION_COEFFICIENTS:
      {
        auto &event = static_cast<rmt_event_isotherm_compos__get_component_binary_interaction_coefficients &> (request);
        event.bics.clear ();
        // Each region's coefficients are appended as stored, one region after another.
        for (const eos_region_t &region : model.eos_regions)
          event.bics.insert (event.bics.end (), region.interaction_coefficients.begin (),
                             region.interaction_coefficients.end ());
        return rmt_error_t ();
      }
    case RMT_EVENT_COMPOS__IS_MISCIBLE_OPTION_ENABLED:
      static_cast<rmt_event_compos__is_miscible_option_enabled &> (request).is_miscible_option_enabled
        = model.miscible ? 1 : 0;
      return rmt_error_t ();
    case RMT_EVENT_GET_DEFAULT_BHP_LIMITS:
      {
        auto &event = static_cast<rmt_event_get_default_bhp_limits &> (request);
        event.default_prod_bhp_limit = model.default_producer_bhp;
        event.default_inj_bhp_limit = model.default_injector_bhp;
        return rmt_error_t ();
      }
    default:
      served = false;
      return rmt_error_t ();
    }
}

}

rmt_error_t answer_job_request (tank_simulation_t &simulation, rmt_event_t &request)
{
  // The size check runs first, before any family reads or changes the simulation.
  if (rmt_error_t size = check_request_size (simulation, request); !size.ok ())
    return size;
  using family_t = rmt_error_t (*) (tank_simulation_t &, rmt_event_t &, bool &);
  // Each family sets served to false for the ids it does not own, so the loop moves on. The last
  // entry adapts static_data, which needs only the model, to the family signature.
  static constexpr family_t families[] = {
    job_control, well_query, well_control, ipr_request, thermal_and_regions,
    [] (tank_simulation_t &sim, rmt_event_t &event, bool &served) { return static_data (sim.model (), event, served); },
  };
  for (family_t family : families)
    {
      bool served = false;
      rmt_error_t result = family (simulation, request, served);
      if (served)
        return result;
    }
  // No family claimed the id, so the request is unsupported.
  return rmt_error_t (RMT_ERROR_UNSUPPORTED_EVENT);
}
