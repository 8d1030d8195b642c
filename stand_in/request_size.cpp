/*
 * Bounds how many values one request may make the job carry back, compute or change, before any
 * work is done. check_request_size first counts the (well, kind) entries that a changing request
 * touches, through changed_entries. It then adds the list values the answer carries back
 * (carried_list_values, which walks each variable of the listed class) to those the job would
 * compute. computed_values derives that second count from the request's lists and the model's
 * sizes. Past max_answer_values either count is refused with RMT_ERROR_INVALID_SIZE.
 */
#include "stand_in/request_size.h"

#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "events/ipr_events.h"
#include "events/job_control_events.h"
#include "events/static_data_events.h"
#include "events/well_control_events.h"
#include "events/well_query_events.h"
#include "foundation/bit_array.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "stand_in/listed_events.h"

namespace
{

// Tells answer fields from request fields by their field type, so that a flag class counts only
// what its answer carries.
template <class Field>
constexpr bool is_answer_field = false;
template <class Owner, class T, class Binding, class Codec>
constexpr bool is_answer_field<rmt_answer_field<Owner, T, Binding, Codec>> = true;

// Scalars count nothing; only lists, counted by element, and bit arrays, counted by bit, add to
// the total.
template <class T>
std::uint64_t list_values (const T &) { return 0; }
template <class T>
std::uint64_t list_values (const std::vector<T> &list) { return list.size (); }
std::uint64_t list_values (const bit_array &bits) { return bits.size (); }

// The unchecked cast relies on request.id naming the class; each caller picks the class from the
// id in a switch.
template <class Event>
const Event &as (const rmt_event_t &request) { return static_cast<const Event &> (request); }

// Wells x the kinds asked of each.
template <class Event, class Kinds>
std::uint64_t well_by_well (const rmt_event_t &request, Kinds Event::*kinds)
{
  const Event &event = as<Event> (request);
  // Three wells, each asked for four kinds, count 12.
  return std::uint64_t (event.well_ids.size ()) * (event.*kinds).size ();
}

template <class Event>
std::uint64_t per_well (const rmt_event_t &request)
{
  return as<Event> (request).well_ids.size ();
}

// The values of the lists a job's answer computes for a request that
// reads something.
std::uint64_t computed_values (const tank_simulation_t &simulation, const rmt_event_t &request)
{
  // Region and component requests are sized by the model, not by the request's lists.
  const stand_in_model_t &model = simulation.model ();
  const std::uint64_t components = model.components.size ();
  const std::uint64_t eos_regions = model.eos_regions.size ();
  const std::uint64_t pvt_regions = model.pvt_regions.size ();
  switch (request.id)
    {
    case RMT_EVENT_GET_OBJECTS_NAMES:
      // One name per well of the job, whatever the request lists.
      return std::uint64_t (simulation.well_count ());
    case RMT_EVENT_GET_WELL_STATUSES:
      return per_well<rmt_event_get_well_statuses> (request);
    case RMT_EVENT_GET_WELL_FIRST_ACTIVE_STATUSES:
      return per_well<rmt_event_get_well_first_active_statuses> (request);
    case RMT_EVENT_GET_PRODUCER_TARGETS:
      return per_well<rmt_event_get_producer_targets> (request);
    case RMT_EVENT_GET_INJECTOR_TARGETS:
      return per_well<rmt_event_get_injector_targets> (request);
    case RMT_EVENT_GET_INJECTOR_PHASES:
      return per_well<rmt_event_get_injector_phases> (request);
    case RMT_EVENT_GET_WELL_EFFICIENCY_FACTORS:
      return per_well<rmt_event_get_well_efficiency_factors> (request);
    case RMT_EVENT_GET_WELL_PVT_REGIONS:
      return per_well<rmt_event_get_well_pvt_regions> (request);
    case RMT_EVENT_GET_WELL_EOS_REGIONS:
      return per_well<rmt_event_get_well_eos_regions> (request);
    case RMT_EVENT_GET_PRODUCER_ENABLED_LIMITS:
      return well_by_well (request, &rmt_event_get_producer_enabled_limits::limits_to_ask);
    case RMT_EVENT_GET_INJECTOR_ENABLED_LIMITS:
      return well_by_well (request, &rmt_event_get_injector_enabled_limits::limits_to_ask);
    case RMT_EVENT_GET_PRODUCER_LIMIT_VALUES:
      return well_by_well (request, &rmt_event_get_producer_limit_values::limits_to_ask);
    case RMT_EVENT_GET_INJECTOR_LIMIT_VALUES:
      return well_by_well (request, &rmt_event_get_injector_limit_values::limits_to_ask);
    case RMT_EVENT_GET_WELL_PARAMS:
      return well_by_well (request, &rmt_event_get_well_params::params_to_ask);
    case RMT_EVENT_GET_WELL_PARAMS_BY_MNEMONICS:
      return well_by_well (request, &rmt_event_get_well_params_by_mnemonics::params_to_ask);
    case RMT_EVENT_GET_COMPONENT_WELL_PARAMS:
      return well_by_well (request, &rmt_event_get_component_well_params::params_to_ask);
    case RMT_EVENT_GET_INJECTOR_SET_THERMAL_PARAMETERS:
      return well_by_well (request, &rmt_event_get_injector_set_thermal_parameters::parameters);
    case RMT_EVENT_GET_INJECTOR_THERMAL_PARAMETER_VALUES:
      return well_by_well (request, &rmt_event_get_injector_thermal_parameter_values::parameters);
    case RMT_EVENT_GET_RATE_BHP_IPR:
      // Rates and BHPs: two lists of the curve's points for each well.
      return 2 * per_well<rmt_event_get_rate_bhp_ipr> (request) * std::uint64_t (simulation.ipr_points ());
    case RMT_EVENT_GET_SPECIFIC_RATE_BHP_IPR:
      // Only the rates the request lists: five rates count 5.
      return as<rmt_event_get_specific_rate_bhp_ipr> (request).rates.size ();
    case RMT_EVENT_GET_MAX_RATES:
      return per_well<rmt_event_get_max_rates> (request);
    case RMT_EVENT_GET_SC_DENSITIES_OF_MAX_RATES:
      return per_well<rmt_event_get_sc_densities_of_max_rates> (request);
    case RMT_EVENT_GET_COMPOSITION_OF_MAX_RATES:
      // One value per well and component: 2 wells with 10 components count 20.
      return per_well<rmt_event_get_composition_of_max_rates> (request) * components;
    case RMT_EVENT_BLACK_OIL__GET_SC_DENSITIES:
      // One density per phase in each PVT region.
      return pvt_regions * phase_count;
    case RMT_EVENT_COMPOS__GET_WATER_SC_DENSITIES:
      return pvt_regions;
    case RMT_EVENT_COMPOS__GET_WATER_COMPONENT_NAMES:
      return model.water_components.size ();
    case RMT_EVENT_COMPOS__GET_HC_COMPONENT_NAMES:
      return components;
    case RMT_EVENT_ISOTHERM_COMPOS__GET_EOS_TYPES:
      return eos_regions;
    case RMT_EVENT_COMPOS__GET_COMPONENT_PROPERTIES:
      // Regions x asked properties x components: 2 regions, 3 properties and 10 components count
      // 60.
      return eos_regions * as<rmt_event_compos__get_component_properties> (request).properties.size () * components;
    case RMT_EVENT_ISOTHERM_COMPOS__GET_COMPONENT_BINARY_INTERACTION_COEFFICIENTS:
      // A square table of components for each EOS region: 2 regions with 10 components count 200.
      return eos_regions * components * components;
    default:
      // Requests that compute no list add nothing here and are judged by what they carry alone.
      return 0;
    }
}

// The (well, kind) entries a request that changes limits or thermal
// parameters goes through.
std::uint64_t changed_entries (const rmt_event_t &request)
{
  // Only enabling and disabling limits and setting thermal parameters are counted; every other
  // request counts 0.
  switch (request.id)
    {
    case RMT_EVENT_ENABLE_PRODUCER_LIMITS:
      return well_by_well (request, &rmt_event_enable_producer_limits::limits);
    case RMT_EVENT_ENABLE_INJECTOR_LIMITS:
      return well_by_well (request, &rmt_event_enable_injector_limits::limits);
    case RMT_EVENT_DISABLE_PRODUCER_LIMITS:
      return well_by_well (request, &rmt_event_disable_producer_limits::limits);
    case RMT_EVENT_DISABLE_INJECTOR_LIMITS:
      return well_by_well (request, &rmt_event_disable_injector_limits::limits);
    case RMT_EVENT_SET_INJECTOR_THERMAL_PARAMETERS:
      return well_by_well (request, &rmt_event_set_injector_thermal_parameters::parameters);
    default:
      return 0;
    }
}

}

std::uint64_t carried_list_values (const rmt_event_t &event)
{
  std::uint64_t values = 0;
  (void) visit_as_listed_class (event, [&] (const auto &typed) {
    using event_t = std::remove_cvref_t<decltype (typed)>;
    (void) for_each_variable (typed, [&] (const auto &self, const auto &field) {
      // A plain class counts every variable, since each travels both ways; a flag class counts
      // only its answer fields.
      if (!event_t::is_flag_class || is_answer_field<std::remove_cvref_t<decltype (field)>>)
        values += list_values (self.*field.member);
      // Always true, so the walk goes through every variable.
      return true;
    });
  });
  return values;
}

rmt_error_t check_request_size (const tank_simulation_t &simulation, const rmt_event_t &request)
{
  const std::uint64_t changes = changed_entries (request);
  // Checked first and on its own, because short lists can still touch many entries: 2^12 wells
  // times 2^11 kinds is 2^23, past the 2^22 bound.
  if (changes > max_answer_values)
    return rmt_error_t (RMT_ERROR_INVALID_SIZE,
                        fmt::format ("the request would change {} entries (wells x kinds): one request changes at "
                                     "most {}",
                                     changes, max_answer_values));
  const std::uint64_t carried = carried_list_values (request);
  const std::uint64_t computed = computed_values (simulation, request);
  // A request that carries 1,000 values, with 4,194,000 computed, sums to 4,195,000, past
  // 4,194,304, and is refused.
  if (carried + computed > max_answer_values)
    return rmt_error_t (RMT_ERROR_INVALID_SIZE,
                        fmt::format ("the answer would hold {} values ({} of the request, {} computed): an answer "
                                     "holds at most {}",
                                     carried + computed, carried, computed, max_answer_values));
  // Success: neither count passed the bound.
  return rmt_error_t ();
}
