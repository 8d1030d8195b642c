#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "events/ipr_events.h"
#include "events/static_data_events.h"
#include "events/well_control_events.h"
#include "events/well_query_events.h"

// Requests of one job just under and just over the bound on what one
// request may make the job hold or do (stand_in/request_size.h): an answer
// holds at most 4,194,304 values, its request's lists included; a change
// goes through at most 4,194,304 (well, kind) entries. Header only.
namespace size_bound_cases
{

constexpr std::uint64_t bound = 4194304;

struct size_case
{
  const char *name;
  const char *example;
  // IPR points to set first; 0: the job's default.
  int32_t ipr_points;
  // The request of size n.
  std::function<rmt_event_p (std::size_t n)> request;
  std::size_t under;
  std::size_t over;
  // The count the refusal of `over` names: answer values, or changes.
  std::uint64_t over_count;
  // The length of the answer list the job computes for `under` (0: the
  // request changes something and answers nothing).
  std::function<std::size_t (const rmt_event_t &answer)> answered;
  std::size_t under_answered;
};

template <class Event>
rmt_event_p request_of (Event event)
{
  return std::make_unique<Event> (std::move (event));
}

template <class Event>
const Event &as (const rmt_event_t &event)
{
  return dynamic_cast<const Event &> (event);
}

// Example wells: black_oil P1 0; compositional PROD 0, with 2 EOS regions
// and 4 hydrocarbon components.
inline const std::vector<size_case> &cases ()
{
  static const std::vector<size_case> all = {
    // n wells of 1000 points: 2n ids and phases, 2n x 1000 rates and BHPs.
    {"rate_bhp_ipr", "black_oil.data", 1000,
     [] (std::size_t n) {
       rmt_event_get_rate_bhp_ipr event;
       event.well_ids.assign (n, 0);
       event.phases.assign (n, ORVN_API_PHASE__OIL);
       return request_of (std::move (event));
     },
     2095, 2096, 2 * 2096 + 2 * 2096 * 1000,
     [] (const rmt_event_t &answer) {
       const auto &event = as<rmt_event_get_rate_bhp_ipr> (answer);
       return event.rates.size () == event.bhps.size () ? event.bhps.size () : 0;
     },
     2095 * 1000},
    // One well and n rates: 2 + n sent, n BHPs.
    {"specific_rate_bhp_ipr", "black_oil.data", 0,
     [] (std::size_t n) {
       rmt_event_get_specific_rate_bhp_ipr event;
       event.well_ids = {0};
       event.phases = {ORVN_API_PHASE__OIL};
       event.rates.assign (n, 0);
       return request_of (std::move (event));
     },
     2097151, 2097152, 2 + 2 * 2097152,
     [] (const rmt_event_t &answer) { return as<rmt_event_get_specific_rate_bhp_ipr> (answer).bhps.size (); },
     2097151},
    // n (well, phase) pairs: 4n fractions (its answer carries its answer
    // values alone).
    {"composition_of_max_rates", "compositional.data", 0,
     [] (std::size_t n) {
       rmt_event_get_composition_of_max_rates event;
       event.well_ids.assign (n, 0);
       event.phases.assign (n, ORVN_API_PHASE__GAS);
       return request_of (std::move (event));
     },
     1048576, 1048577, 4 * 1048577,
     [] (const rmt_event_t &answer) { return as<rmt_event_get_composition_of_max_rates> (answer).composition.size (); },
     4 * 1048576},
    // n properties: n sent, 2 regions x n x 4 components.
    {"component_properties", "compositional.data", 0,
     [] (std::size_t n) {
       rmt_event_compos__get_component_properties event;
       event.properties.assign (n, ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT);
       return request_of (std::move (event));
     },
     466033, 466034, 9 * 466034,
     [] (const rmt_event_t &answer) { return as<rmt_event_compos__get_component_properties> (answer).values.size (); },
     8 * 466033},
    // 4096 wells x n parameters, the lists sent counted too.
    {"well_params", "black_oil.data", 0,
     [] (std::size_t n) {
       rmt_event_get_well_params event;
       event.well_ids.assign (4096, 0);
       event.params_to_ask.assign (n, ORVN_API_WELL_PARAMETER__BHP);
       return request_of (std::move (event));
     },
     1022, 1023, 4096 + 1023 + 4096 * 1023,
     [] (const rmt_event_t &answer) { return as<rmt_event_get_well_params> (answer).param_values.size (); },
     4096 * 1022},
    // 2048 wells x n kinds changed: nothing answered, the work bounded.
    {"disable_producer_limits", "black_oil.data", 0,
     [] (std::size_t n) {
       rmt_event_disable_producer_limits event;
       event.well_ids.assign (2048, 0);
       event.limits.assign (n, ORVN_API_PRODUCER_LIMIT__WRAT);
       return request_of (std::move (event));
     },
     2048, 2049, 2048 * 2049, [] (const rmt_event_t &) { return std::size_t (0); }, 0},
    {"disable_injector_limits", "black_oil.data", 0,
     [] (std::size_t n) {
       rmt_event_disable_injector_limits event;
       event.well_ids.assign (n, 2);
       event.limits.assign (2048, ORVN_API_INJECTOR_LIMIT__BHP);
       return request_of (std::move (event));
     },
     2048, 2049, 2049 * 2048, [] (const rmt_event_t &) { return std::size_t (0); }, 0},
  };
  return all;
}

inline std::string case_name (const size_case &c) { return c.name; }

}
