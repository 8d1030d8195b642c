/*
 * Declares the event classes for the well queries, each a plain record of asked lists and one
 * answer. Every class derives from rmt_event_class with itself as the first template argument, and
 * gives its wire id and role bits as static constexpr members, all with role bit 13. Its fields()
 * returns a tuple with one request descriptor per asked list, starting with well_ids, and last an
 * answer descriptor that ties the answer's value container to an rmt_output_array member. Only
 * rmt_event_get_well_params_by_mnemonics passes a second base argument, rmt_answer_flag_event_t.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bit_array.h"
#include "foundation/orvn_string.h"
#include "protocol/wire/api_enumerations.h"
#include "protocol/events/event_class.h"
#include "protocol/wire/event_ids.h"

// Well data queries, answered by a simulation job while it pauses between
// steps. Each starts with the n asked "well_ids"; answers list their values
// in the same well order. Per-well answers fill n entries of the caller's
// array; answers per well and asked item fill n x m entries, well by well
// (entry i x m + j is well i, item j). Role bit 13 (well data).

class rmt_event_get_well_statuses final : public rmt_event_class<rmt_event_get_well_statuses>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_WELL_STATUSES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  // The asked wells; their count n sets the length of the answer, n entries here and n x m where a
  // second list of m items is asked.
  std::vector<int32_t> well_ids;
  // The caller's array for the answer, typed int32_t, while the vector below holds
  // orvn_api_well_status_t values; the answer entry in fields() binds the two.
  rmt_output_array<int32_t> well_statues_out;
  std::vector<orvn_api_well_status_t> well_statues;

  static constexpr auto fields ()
  {
    // Requests come first and the answer last; each descriptor pairs its text name with member
    // pointers into this class.
    return std::tuple (request ("well_ids", &self::well_ids),
                       answer ("well_statues", &self::well_statues, &self::well_statues_out));
  }
};

class rmt_event_get_well_first_active_statuses final
  : public rmt_event_class<rmt_event_get_well_first_active_statuses>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_WELL_FIRST_ACTIVE_STATUSES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  // Typed int32_t, while the answer vector holds orvn_api_well_status_t values, one per asked
  // well.
  rmt_output_array<int32_t> first_active_statues_out;
  std::vector<orvn_api_well_status_t> first_active_statues;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids),
                       answer ("first_active_statues", &self::first_active_statues, &self::first_active_statues_out));
  }
};

class rmt_event_get_producer_targets final : public rmt_event_class<rmt_event_get_producer_targets>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_PRODUCER_TARGETS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  // One target per asked well, held as orvn_api_producer_limit_t and handed to the caller as
  // int32_t.
  rmt_output_array<int32_t> producer_targets_out;
  std::vector<orvn_api_producer_limit_t> producer_targets;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids),
                       answer ("producer_targets", &self::producer_targets, &self::producer_targets_out));
  }
};

class rmt_event_get_producer_enabled_limits final : public rmt_event_class<rmt_event_get_producer_enabled_limits>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_PRODUCER_ENABLED_LIMITS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  // The m limits asked of every well: with wells {7, 9} and limits {A, B} the answer has 2 x 2 = 4
  // entries, and entry 1 x 2 + 1 = 3 is well 9, limit B.
  std::vector<orvn_api_producer_limit_t> limits_to_ask;
  rmt_output_array<bool> limits_enabled_out;
  // One bit per well and limit, bit i x m + j, paired with a bool output array of n x m entries.
  bit_array limits_enabled;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("limits_to_ask", &self::limits_to_ask),
                       answer ("limits_enabled", &self::limits_enabled, &self::limits_enabled_out));
  }
};

class rmt_event_get_producer_limit_values final : public rmt_event_class<rmt_event_get_producer_limit_values>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_PRODUCER_LIMIT_VALUES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  std::vector<orvn_api_producer_limit_t> limits_to_ask;
  // n x m doubles, laid out well by well like limits_enabled in the producer query above.
  rmt_output_array<double> limit_values_out;
  std::vector<double> limit_values;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("limits_to_ask", &self::limits_to_ask),
                       answer ("limit_values", &self::limit_values, &self::limit_values_out));
  }
};

class rmt_event_get_injector_targets final : public rmt_event_class<rmt_event_get_injector_targets>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_INJECTOR_TARGETS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  // One target per asked well, held as orvn_api_injector_limit_t and handed to the caller as
  // int32_t.
  rmt_output_array<int32_t> injector_targets_out;
  std::vector<orvn_api_injector_limit_t> injector_targets;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids),
                       answer ("injector_targets", &self::injector_targets, &self::injector_targets_out));
  }
};

class rmt_event_get_injector_phases final : public rmt_event_class<rmt_event_get_injector_phases>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_INJECTOR_PHASES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  // One phase per asked well, held as orvn_api_phase_t and handed to the caller as int32_t.
  rmt_output_array<int32_t> injector_phases_out;
  std::vector<orvn_api_phase_t> injector_phases;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids),
                       answer ("injector_phases", &self::injector_phases, &self::injector_phases_out));
  }
};

class rmt_event_get_injector_enabled_limits final : public rmt_event_class<rmt_event_get_injector_enabled_limits>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_INJECTOR_ENABLED_LIMITS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  // Same layout as the producer query, with injector limit kinds; the answer bits run i x m + j.
  std::vector<orvn_api_injector_limit_t> limits_to_ask;
  rmt_output_array<bool> limits_enabled_out;
  bit_array limits_enabled;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("limits_to_ask", &self::limits_to_ask),
                       answer ("limits_enabled", &self::limits_enabled, &self::limits_enabled_out));
  }
};

class rmt_event_get_injector_limit_values final : public rmt_event_class<rmt_event_get_injector_limit_values>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_INJECTOR_LIMIT_VALUES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  std::vector<orvn_api_injector_limit_t> limits_to_ask;
  rmt_output_array<double> limit_values_out;
  // n x m doubles, well by well, in the order of limits_to_ask.
  std::vector<double> limit_values;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("limits_to_ask", &self::limits_to_ask),
                       answer ("limit_values", &self::limit_values, &self::limit_values_out));
  }
};

class rmt_event_get_well_efficiency_factors final : public rmt_event_class<rmt_event_get_well_efficiency_factors>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_WELL_EFFICIENCY_FACTORS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  rmt_output_array<double> wefac_values_out;
  // One double per asked well, so n entries with no second list.
  std::vector<double> wefac_values;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids),
                       answer ("wefac_values", &self::wefac_values, &self::wefac_values_out));
  }
};

class rmt_event_get_well_params final : public rmt_event_class<rmt_event_get_well_params>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_WELL_PARAMS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  // The m parameters asked of each well; param_values gets n x m doubles, well by well.
  std::vector<orvn_api_well_parameter_t> params_to_ask;
  rmt_output_array<double> param_values_out;
  std::vector<double> param_values;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("params_to_ask", &self::params_to_ask),
                       answer ("param_values", &self::param_values, &self::param_values_out));
  }
};

// The parameters asked by their mnemonics.
class rmt_event_get_well_params_by_mnemonics final
  : public rmt_event_class<rmt_event_get_well_params_by_mnemonics, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_WELL_PARAMS_BY_MNEMONICS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  // The parameters as orvn_string texts instead of orvn_api_well_parameter_t values; the answer
  // has the same n x m shape as rmt_event_get_well_params.
  std::vector<orvn_string> params_to_ask;
  rmt_output_array<double> param_values_out;
  std::vector<double> param_values;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("params_to_ask", &self::params_to_ask),
                       answer ("param_values", &self::param_values, &self::param_values_out));
  }
};

// Entry j of the two parallel lists asks parameter j of component j.
class rmt_event_get_component_well_params final : public rmt_event_class<rmt_event_get_component_well_params>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_COMPONENT_WELL_PARAMS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  std::vector<orvn_api_component_well_parameter_t> params_to_ask;
  // m component numbers, one per entry of params_to_ask; both lists need the same length for entry
  // j to pair parameter j with component j.
  std::vector<int32_t> components;
  rmt_output_array<double> param_values_out;
  // n x m doubles; entry i x m + j is well i, parameter j of component j.
  std::vector<double> param_values;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("params_to_ask", &self::params_to_ask),
                       request ("components", &self::components),
                       answer ("param_values", &self::param_values, &self::param_values_out));
  }
};
