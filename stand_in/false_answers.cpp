#include "stand_in/false_answers.h"

#include "events/ipr_events.h"
#include "events/job_control_events.h"
#include "events/static_data_events.h"
#include "events/well_query_events.h"

namespace
{

template <class Event>
Event &as (rmt_event_t &answer)
{
  return static_cast<Event &> (answer);
}

// One more element, a copy of the last (or a default one).
template <class T>
void lengthen (std::vector<T> &list)
{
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
        bits.resize (bits.size () + 1);
        bits.set (bits.size () - 1);
        break;
      }
    case RMT_EVENT_GET_WELL_PARAMS:
      lengthen (as<rmt_event_get_well_params> (answer).param_values);
      break;
    case RMT_EVENT_GET_OBJECTS_NAMES:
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

}

void falsify_answer (stand_in_fault_t fault, rmt_event_t &answer)
{
  if (fault == stand_in_fault_t::long_answers)
    lengthen_lists (answer);
  else if (fault == stand_in_fault_t::negative_counts)
    make_counts_negative (answer);
}
