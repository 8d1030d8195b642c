/*
 * Declares twelve event classes that send new well controls to a job. Each class names its wire
 * variables through request entries in fields (), and every class that has variables puts well_ids
 * first. Only check_new_controls sends nothing. Producer and injector variants mirror each other
 * and differ in the limit enumeration they carry.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/wire/api_enumerations.h"
#include "protocol/events/event_class.h"
#include "protocol/wire/event_ids.h"

// Well controls, changed in a simulation job while it pauses between steps.
// Plain classes with request values only: no binding, no callback, so an
// answer of any of them is taken for any pending request and applies
// nothing. n is the number of well ids, m the number of limits; value lists
// of n x m entries go well by well. Role bit 13 (well data).

class rmt_event_set_new_well_statuses final : public rmt_event_class<rmt_event_set_new_well_statuses>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_SET_NEW_WELL_STATUSES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  // well_ids and new_well_statuses travel as two separate request variables; no size check here
  // ties them together.
  std::vector<int32_t> well_ids;
  std::vector<orvn_api_well_status_t> new_well_statuses;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("new_well_statuses", &self::new_well_statuses));
  }
};

class rmt_event_set_producer_targets final : public rmt_event_class<rmt_event_set_producer_targets>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_SET_PRODUCER_TARGETS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  // Targets use the producer limit enumeration, the same type as the limit lists of the two
  // producer limit classes.
  std::vector<orvn_api_producer_limit_t> new_targets;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("new_targets", &self::new_targets));
  }
};

class rmt_event_enable_producer_limits final : public rmt_event_class<rmt_event_enable_producer_limits>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_ENABLE_PRODUCER_LIMITS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  std::vector<orvn_api_producer_limit_t> limits;
  // limits gives m, and limit_values holds n x m doubles. Example: n = 2 and m = 3 give 6 values,
  // with limit 1 of well 1 at 1 x 3 + 1 = 4.
  std::vector<double> limit_values;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("limits", &self::limits),
                       request ("limit_values", &self::limit_values));
  }
};

class rmt_event_disable_producer_limits final : public rmt_event_class<rmt_event_disable_producer_limits>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_DISABLE_PRODUCER_LIMITS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  // Same ids and limits as the enable class, but without values.
  std::vector<orvn_api_producer_limit_t> limits;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("limits", &self::limits));
  }
};

class rmt_event_disable_all_limits final : public rmt_event_class<rmt_event_disable_all_limits>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_DISABLE_ALL_LIMITS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  // Only well ids are sent; there is no limit list.
  std::vector<int32_t> well_ids;

  static constexpr auto fields () { return std::tuple (request ("well_ids", &self::well_ids)); }
};

class rmt_event_set_injector_phases final : public rmt_event_class<rmt_event_set_injector_phases>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_SET_INJECTOR_PHASES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  // Phases use orvn_api_phase_t, the same enumeration as the phase-presence request.
  std::vector<orvn_api_phase_t> phases;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("phases", &self::phases));
  }
};

class rmt_event_set_injector_targets final : public rmt_event_class<rmt_event_set_injector_targets>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_SET_INJECTOR_TARGETS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  // Injector counterpart of the producer targets, carrying orvn_api_injector_limit_t values.
  std::vector<orvn_api_injector_limit_t> new_targets;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("new_targets", &self::new_targets));
  }
};

class rmt_event_enable_injector_limits final : public rmt_event_class<rmt_event_enable_injector_limits>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_ENABLE_INJECTOR_LIMITS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  std::vector<orvn_api_injector_limit_t> limits;
  // Same n x m layout as the producer limits: n = 1 and m = 2 give 2 values.
  std::vector<double> limit_values;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("limits", &self::limits),
                       request ("limit_values", &self::limit_values));
  }
};

class rmt_event_disable_injector_limits final : public rmt_event_class<rmt_event_disable_injector_limits>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_DISABLE_INJECTOR_LIMITS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  // Injector limit types only, with no values.
  std::vector<orvn_api_injector_limit_t> limits;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("limits", &self::limits));
  }
};

// n x c fractions, c being the job's number of hydrocarbon components.
class rmt_event_set_injected_gas_composition final : public rmt_event_class<rmt_event_set_injected_gas_composition>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_SET_INJECTED_GAS_COMPOSITION;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  // Example: n = 2 and c = 3 give 6 fractions, with component 2 of well 1 at 1 x 3 + 2 = 5.
  std::vector<double> component_mole_fractions;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids),
                       request ("component_mole_fractions", &self::component_mole_fractions));
  }
};

class rmt_event_set_well_efficiency_factors final : public rmt_event_class<rmt_event_set_well_efficiency_factors>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_SET_WELL_EFFICIENCY_FACTORS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  // Double factors sent beside well_ids as a second request variable.
  std::vector<double> wefac_values;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("wefac_values", &self::wefac_values));
  }
};

// Asks the job to check the new controls.
class rmt_event_check_new_controls final : public rmt_event_class<rmt_event_check_new_controls>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_CHECK_NEW_CONTROLS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  // fields () is empty, so the class sends no variables.
  static constexpr auto fields () { return std::tuple (); }
};
