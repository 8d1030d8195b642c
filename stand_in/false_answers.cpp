/*
 * Rewrites a job's answers so that they lie, according to the one fault chosen at construction.
 * falsify dispatches on that fault: some faults edit the answer event in place, and others hand
 * back a different event instead. Only growing_counts keeps state between calls. Each count answer
 * records what it said in last_counts, and the names answer of the same kind is then padded or cut
 * to match, so names follow a count only once that count has been answered.
 */
#include "stand_in/false_answers.h"

#include <algorithm>
#include <string>

#include "events/ipr_events.h"
#include "events/job_control_events.h"
#include "events/static_data_events.h"
#include "events/well_query_events.h"
#include "protocol/events/base_events.h"
#include "protocol/wire/enumeration_codecs.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_message.h"
#include "stand_in/empty_name_list.h"

namespace
{

// The caller's switch over answer.id picks the event class; the cast itself checks nothing.
template <class Event>
Event &as (rmt_event_t &answer)
{
  return static_cast<Event &> (answer);
}

// One more element, a copy of the last (or a default one).
template <class T>
void lengthen (std::vector<T> &list)
{
  // On an empty list the extra element is a default value; otherwise it is a copy of the last one,
  // so [1, 2] becomes [1, 2, 2].
  list.push_back (list.empty () ? T () : list.back ());
}

void lengthen_lists (rmt_event_t &answer)
{
  switch (answer.id)
    {
    case RMT_EVENT_GET_WELL_STATUSES:
      lengthen (as<rmt_event_get_well_statuses> (answer).well_statues);
      break;
    case RMT_EVENT_GET_PRODUCER_ENABLED_LIMITS:
      {
        bit_array &bits = as<rmt_event_get_producer_enabled_limits> (answer).limits_enabled;
        // The added flag is switched on, so the extra entry reads as one more enabled limit.
        bits.resize (bits.size () + 1);
        bits.set (bits.size () - 1);
        break;
      }
    case RMT_EVENT_GET_WELL_PARAMS:
      lengthen (as<rmt_event_get_well_params> (answer).param_values);
      break;
    case RMT_EVENT_GET_OBJECTS_NAMES:
      // Name lists get a fixed "EXTRA" entry rather than a copy of their last name.
      as<rmt_event_get_objects_names> (answer).object_names.emplace_back ("EXTRA");
      break;
    case RMT_EVENT_COMPOS__GET_WATER_COMPONENT_NAMES:
      as<rmt_event_compos__get_water_component_names> (answer).wat_component_names.emplace_back ("EXTRA");
      break;
    case RMT_EVENT_COMPOS__GET_HC_COMPONENT_NAMES:
      as<rmt_event_compos__get_hc_component_names> (answer).hc_component_names.emplace_back ("EXTRA");
      break;
    case RMT_EVENT_BLACK_OIL__GET_SC_DENSITIES:
      lengthen (as<rmt_event_black_oil__get_sc_densities> (answer).sc_densities);
      break;
    case RMT_EVENT_GET_RATE_BHP_IPR:
      lengthen (as<rmt_event_get_rate_bhp_ipr> (answer).rates);
      lengthen (as<rmt_event_get_rate_bhp_ipr> (answer).bhps);
      break;
    case RMT_EVENT_GET_COMPOSITION_OF_MAX_RATES:
      lengthen (as<rmt_event_get_composition_of_max_rates> (answer).composition);
      break;
    default:
      break;
    }
}

void make_counts_negative (rmt_event_t &answer)
{
  // Each count gets its own fixed negative value; every other answer passes through unchanged.
  switch (answer.id)
    {
    case RMT_EVENT_GET_OBJECTS_COUNT:
      as<rmt_event_get_objects_count> (answer).objects_count = -2;
      break;
    case RMT_EVENT_GET_NUMBER_OF_PVT_REGIONS:
      as<rmt_event_get_number_of_pvt_regions> (answer).n_pvt_reg = -1;
      break;
    case RMT_EVENT_COMPOS__GET_NUMBER_OF_WATER_COMPONENTS:
      as<rmt_event_compos__get_number_of_water_components> (answer).n_wat_comps = -1;
      break;
    case RMT_EVENT_COMPOS__GET_NUMBER_OF_HYDROCARBON_COMPONENTS:
      as<rmt_event_compos__get_number_of_hydrocarbon_components> (answer).n_hc_comps = -4;
      break;
    case RMT_EVENT_COMPOS__GET_NUMBER_OF_EOS_REGIONS:
      as<rmt_event_compos__get_number_of_eos_regions> (answer).n_eos_regs = -1;
      break;
    case RMT_EVENT_GET_NUMBER_OF_IPR_POINTS:
      as<rmt_event_get_number_of_ipr_points> (answer).n_points = -10;
      break;
    default:
      break;
    }
}

// A count answered `grown` more than the last one of its kind (the first
// as it is); kept under the id of the names event of that kind.
void grow_count (int32_t &count, int32_t names_id, std::map<int32_t, int32_t> &last_counts)
{
  // Example: a first well count of 3 is kept and stored, and the next answers become 10, then 17.
  // Each step grows the stored value, whatever the model says.
  constexpr int32_t growth = 7;
  auto last = last_counts.find (names_id);
  if (last != last_counts.end ())
    count = last->second + growth;
  last_counts[names_id] = count;
}

// The names padded (or cut) to the last count of their kind.
void fit_names (std::vector<orvn_string> &names, int32_t names_id, const std::map<int32_t, int32_t> &last_counts)
{
  auto last = last_counts.find (names_id);
  if (last == last_counts.end ())
    return;
  const size_t wanted = static_cast<size_t> (last->second);
  // Example: 3 model names with a last count of 10 keep all three and add EXTRA1 to EXTRA7, while
  // 12 names with a count of 10 keep only the first 10.
  names.resize (std::min (names.size (), wanted));
  for (size_t extra = 1; names.size () < wanted; extra++)
    names.emplace_back (("EXTRA" + std::to_string (extra)).c_str ());
}

}

namespace
{

// The well names answer with a list of empty names of any length.
class empty_names_answer final : public rmt_event_t
{
public:
  // Twelve million empty strings; only their encoding is ever written, and no list of them exists
  // in memory.
  static constexpr int32_t length = 12000000;

  explicit empty_names_answer (const rmt_event_t &request)
    : rmt_event_t (RMT_EVENT_GET_OBJECTS_NAMES, request.role_bits)
  {
    // The request's number and peer are copied, so the client pairs this replacement with the
    // request it sent.
    request_number = request.request_number;
    peer_actor_id = request.peer_actor_id;
  }

  rmt_error_t write (rmt_message_t &message) const override
  {
    // Writes the same variables as a real well names answer, the object type first and then the
    // names, and stops at the first failed write.
    write_envelope (message);
    rmt_error_t result = message.write_variable ("object_type", ORVN_API_OBJECT_TYPE__WELL);
    if (result.ok ())
      result = message.write_variable ("object_names", empty_name_list_t {length});
    return result;
  }
  // This event is only ever sent, so reading one is refused.
  rmt_error_t read (rmt_message_t &) override { return rmt_error_t (RMT_ERROR_NOT_SUPPORTED); }
  rmt_event_p clone () const override { return std::make_unique<empty_names_answer> (*this); }
};

rmt_event_p zero_code_error (const rmt_event_t &answer)
{
  // Builds the error answer from the real answer, but with RMT_ERROR_OK as its code.
  return answer.make_error_answer (rmt_error_t (RMT_ERROR_OK, "an error event without an error (a test switch)"));
}

}

false_answers_t::false_answers_t (stand_in_fault_t fault_) : fault (fault_) {}

rmt_event_p false_answers_t::falsify (rmt_event_p answer)
{
  switch (fault)
    {
    case stand_in_fault_t::long_answers:
      lengthen_lists (*answer);
      break;
    case stand_in_fault_t::negative_counts:
      make_counts_negative (*answer);
      break;
    case stand_in_fault_t::growing_counts:
      grow (*answer);
      break;
    case stand_in_fault_t::huge_name_list:
      // Only the well names answer is replaced; every other answer under this fault goes out as it
      // came.
      if (answer->id == RMT_EVENT_GET_OBJECTS_NAMES)
        return std::make_unique<empty_names_answer> (*answer);
      break;
    case stand_in_fault_t::zero_code_errors:
      // Only these four answers become error events; the real answer serves just to build the
      // error from.
      if (answer->id == RMT_EVENT_GET_OBJECTS_COUNT || answer->id == RMT_EVENT_GET_OBJECTS_NAMES
          || answer->id == RMT_EVENT_GET_WELL_STATUSES || answer->id == RMT_EVENT_GET_WELL_PARAMS)
        return zero_code_error (*answer);
      break;
    default:
      break;
    }
  return answer;
}

void false_answers_t::grow (rmt_event_t &answer)
{
  // Count answers store and grow their count under the id of their names event, and names answers
  // read it back there, so both sides of a kind meet on one key.
  switch (answer.id)
    {
    case RMT_EVENT_GET_OBJECTS_COUNT:
      grow_count (as<rmt_event_get_objects_count> (answer).objects_count, RMT_EVENT_GET_OBJECTS_NAMES, last_counts);
      break;
    case RMT_EVENT_COMPOS__GET_NUMBER_OF_WATER_COMPONENTS:
      grow_count (as<rmt_event_compos__get_number_of_water_components> (answer).n_wat_comps,
                  RMT_EVENT_COMPOS__GET_WATER_COMPONENT_NAMES, last_counts);
      break;
    case RMT_EVENT_COMPOS__GET_NUMBER_OF_HYDROCARBON_COMPONENTS:
      grow_count (as<rmt_event_compos__get_number_of_hydrocarbon_components> (answer).n_hc_comps,
                  RMT_EVENT_COMPOS__GET_HC_COMPONENT_NAMES, last_counts);
      break;
    case RMT_EVENT_GET_OBJECTS_NAMES:
      fit_names (as<rmt_event_get_objects_names> (answer).object_names, answer.id, last_counts);
      break;
    case RMT_EVENT_COMPOS__GET_WATER_COMPONENT_NAMES:
      fit_names (as<rmt_event_compos__get_water_component_names> (answer).wat_component_names, answer.id,
                 last_counts);
      break;
    case RMT_EVENT_COMPOS__GET_HC_COMPONENT_NAMES:
      fit_names (as<rmt_event_compos__get_hc_component_names> (answer).hc_component_names, answer.id, last_counts);
      break;
    default:
      break;
    }
}
