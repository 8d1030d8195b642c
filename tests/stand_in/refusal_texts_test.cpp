// The texts of a job's refusals, as a client shows them to its user: each
// names what it refuses in the user's words (THP, gas, steam quality), never
// an enumerator's wire spelling, and has no doubled blank.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "events/ipr_events.h"
#include "events/static_data_events.h"
#include "events/well_control_events.h"
#include "events/well_query_events.h"
#include "events/event_test_support.h"
#include "protocol/events/rmt_message.h"
#include "stand_in/job_answers.h"
#include "stand_in_test_support.h"

namespace
{

using refuse_t = std::function<rmt_error_t (tank_simulation_t &)>;

// One refused request: the example model to load into a fresh simulation, the request to make on
// it, and the exact description expected.
struct refusal_case
{
  const char *name;
  const char *example;
  // Returns the job's answer to the request; the test requires it to be a refusal.
  refuse_t refuse;
  const char *text;
};

template <class Event>
rmt_error_t answer (tank_simulation_t &simulation, Event event)
{
  // Hands the event to the same entry point the job uses for requests.
  return answer_job_request (simulation, event);
}

// The event as the job reads it off the wire: written, packed, unpacked,
// parsed and read into a new event, as the job's receiver does. A number
// outside an enumeration's names arrives as its INVALID value.
template <class Event>
Event through_the_wire (const Event &sent)
{
  rmt_message_t written;
  // Write and read failures are recorded by EXPECT but do not stop the test, so a partly read
  // event is still returned.
  EXPECT_TRUE (sent.write (written).ok ());
  rmt_message_t received = event_test::through_the_wire (written);
  Event read;
  // Reading back is where a number outside an enumeration turns into its INVALID value.
  EXPECT_TRUE (read.read (received).ok ());
  return read;
}

template <class Event>
rmt_error_t answer_sent (tank_simulation_t &simulation, const Event &event)
{
  // Unlike answer, the job sees the event as decoded from the message, not the object that was
  // built.
  return answer (simulation, through_the_wire (event));
}

// One value for one well through the request whose list `values` is.
template <class Event, class Value>
rmt_error_t change (tank_simulation_t &simulation, std::vector<Value> Event::*values, int32_t well, int32_t value)
{
  // The member pointer picks which list of the event receives the value. Value(value) lets a raw
  // integer outside an enumeration be built, and here it reaches the job unchanged.
  Event event;
  event.well_ids = {well};
  event.*values = {Value (value)};
  return answer (simulation, event);
}

// The same, sent over the wire.
template <class Event, class Value>
rmt_error_t change_sent (tank_simulation_t &simulation, std::vector<Value> Event::*values, int32_t well,
                         int32_t value)
{
  // Same as change, but through the wire, so out-of-range numbers arrive as INVALID.
  Event event;
  event.well_ids = {well};
  event.*values = {Value (value)};
  return answer_sent (simulation, event);
}

// Limit `kind` of one well enabled (with a sound value) or disabled, sent
// over the wire.
template <class Event>
rmt_error_t change_limit_sent (tank_simulation_t &simulation, int32_t well, int32_t kind)
{
  Event event;
  event.well_ids = {well};
  // The element type is taken from the event's own limits list, so one helper serves both producer
  // and injector limit enumerations.
  event.limits = {typename decltype (event.limits)::value_type (kind)};
  // Only events that have limit_values, such as the enable requests, get a value of 100; disable
  // requests carry only the kinds.
  if constexpr (requires { event.limit_values; })
    event.limit_values = {100};
  return answer_sent (simulation, event);
}

// One kind asked of one well, sent over the wire.
template <class Event, class Kind>
rmt_error_t ask_sent (tank_simulation_t &simulation, std::vector<Kind> Event::*kinds, int32_t kind)
{
  // Always asks about well 0, which the cases rely on.
  Event event;
  event.well_ids = {0};
  event.*kinds = {Kind (kind)};
  return answer_sent (simulation, event);
}

// Member pointers to each request's value list, passed to change and change_sent.
constexpr auto statuses = &rmt_event_set_new_well_statuses::new_well_statuses;
constexpr auto producer_targets = &rmt_event_set_producer_targets::new_targets;
constexpr auto injector_targets = &rmt_event_set_injector_targets::new_targets;
constexpr auto injection_phases = &rmt_event_set_injector_phases::phases;
constexpr auto ipr_phases = &rmt_event_set_inj_phases_for_ipr_shut_wells::inj_phases;

// One component property asked, sent over the wire, after a sound one.
rmt_error_t component_property_sent (tank_simulation_t &simulation, int32_t property)
{
  rmt_event_compos__get_component_properties event;
  // A valid property comes first, so the refusal can only come from the second entry.
  event.properties = {ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT, orvn_api_component_property_t (property)};
  return answer_sent (simulation, event);
}

rmt_error_t set_thermal_parameter (tank_simulation_t &simulation, int32_t well, int32_t parameter, double value)
{
  // The event is answered directly, without the wire, so the parameter number arrives as given.
  rmt_event_set_injector_thermal_parameters event;
  event.well_ids = {well};
  event.parameters = {orvn_api_thermal_injection_parameter_t (parameter)};
  event.values = {value};
  return answer (simulation, event);
}

// The check after a change that the job takes.
refuse_t check_after (refuse_t taken)
{
  // The change itself must be accepted; the refusal under test comes from the later check of the
  // new controls.
  return [taken] (tank_simulation_t &simulation) {
    rmt_error_t changed = taken (simulation);
    EXPECT_TRUE (changed.ok ()) << changed.description ();
    return answer (simulation, rmt_event_check_new_controls ());
  };
}

// Wells of the examples: black_oil P1 0, I1 2; thermal_compositional HP1 0,
// STM1 1 (no gas phase).
const refusal_case refusal_cases[] = {
  {"status_none", "black_oil.data",
   [] (tank_simulation_t &s) { return change (s, statuses, 0, ORVN_WELL_STATUS__NONE); },
   "well 'P1': status none cannot be set"},
  {"status_out_of_range", "black_oil.data", [] (tank_simulation_t &s) { return change (s, statuses, 0, 9); },
   "well 'P1': status 9 cannot be set"},
  {"producer_target_thp", "black_oil.data",
   [] (tank_simulation_t &s) { return change (s, producer_targets, 0, ORVN_API_PRODUCER_LIMIT__THP); },
   "well 'P1': producer target THP is not supported"},
  {"producer_target_ngl", "black_oil.data",
   [] (tank_simulation_t &s) { return change (s, producer_targets, 0, ORVN_API_PRODUCER_LIMIT__NGL); },
   "well 'P1': producer target NGL is not supported"},
  {"producer_target_out_of_range", "black_oil.data",
   [] (tank_simulation_t &s) { return change (s, producer_targets, 0, -1); },
   "well 'P1': producer target -1 is not supported"},
  {"injector_target_thp", "black_oil.data",
   [] (tank_simulation_t &s) { return change (s, injector_targets, 2, ORVN_API_INJECTOR_LIMIT__THP); },
   "well 'I1': injector target THP is not supported"},
  {"injector_target_pfvr", "black_oil.data",
   [] (tank_simulation_t &s) { return change (s, injector_targets, 2, ORVN_API_INJECTOR_LIMIT__PFVR); },
   "well 'I1': injector target PFVR is not supported"},
  {"injection_phase_the_model_lacks", "thermal_compositional.data",
   [] (tank_simulation_t &s) { return change (s, injection_phases, 0, ORVN_API_PHASE__GAS); },
   "well 'HP1': the model has no phase gas"},
  {"injection_phase_out_of_range", "black_oil.data",
   [] (tank_simulation_t &s) { return change (s, injection_phases, 2, ORVN_API_PHASE__INVALID); },
   "well 'I1': the model has no phase 3"},
  {"ipr_phase_the_model_lacks", "thermal_compositional.data",
   [] (tank_simulation_t &s) { return change (s, ipr_phases, 0, ORVN_API_PHASE__GAS); },
   "well 'HP1': the model has no phase gas"},
  {"max_injection_rate_of_a_phase_the_model_lacks", "thermal_compositional.data",
   [] (tank_simulation_t &s) {
     // Well 1 of thermal_compositional is STM1, and that model has no gas phase.
     rmt_event_get_max_rates event;
     event.well_ids = {1};
     event.phases = {ORVN_API_PHASE__GAS};
     return answer (s, event);
   },
   "the model has no phase gas"},
  {"bhp_of_a_rate_the_well_cannot_flow", "thermal_compositional.data",
   [] (tank_simulation_t &s) {
     // Asks for the bottom-hole pressure at which HP1 would flow gas at rate 10.
     rmt_event_get_specific_rate_bhp_ipr event;
     event.well_ids = {0};
     event.phases = {ORVN_API_PHASE__GAS};
     event.rates = {10};
     return answer (s, event);
   },
   "well 'HP1' cannot flow gas at rate 10"},
  {"steam_quality_above_1", "thermal_compositional.data",
   [] (tank_simulation_t &s) {
     // A steam quality of 2 is above the allowed range [0, 1].
     return set_thermal_parameter (s, 1, ORVN_API_THERMAL_INJECTION_PARAMETER__STEAM_QUALITY, 2);
   },
   "well 'STM1': steam quality 2 is not in [0, 1]"},
  {"negative_injection_pressure", "thermal_compositional.data",
   [] (tank_simulation_t &s) {
     return set_thermal_parameter (s, 1, ORVN_API_THERMAL_INJECTION_PARAMETER__PRESSURE, -1);
   },
   "well 'STM1': pressure -1 is below 0"},
  {"efficiency_factor_0", "black_oil.data",
   [] (tank_simulation_t &s) {
     rmt_event_set_well_efficiency_factors event;
     event.well_ids = {0};
     // The allowed range, per the expected text, starts at 1e-30, so 0 is refused.
     event.wefac_values = {0};
     return answer (s, event);
   },
   "well 'P1': efficiency factor 0 is not between 1e-30 and 1"},
  {"checked_target_without_its_limit", "black_oil.data", check_after ([] (tank_simulation_t &s) {
     rmt_event_disable_all_limits event;
     // Disabling all of P1's limits is accepted, but its ORAT target then has no enabled limit,
     // which the check refuses.
     event.well_ids = {0};
     return answer (s, event);
   }),
   "well 'P1': target ORAT has no enabled limit; the controls are as before"},
  {"checked_injector_target_without_its_limit", "black_oil.data",
   check_after ([] (tank_simulation_t &s) { return change (s, injector_targets, 2, ORVN_API_INJECTOR_LIMIT__RESV); }),
   "well 'I1': target RESV has no enabled limit; the controls are as before"},
  {"checked_injector_without_a_phase", "thermal_compositional.data",
   check_after ([] (tank_simulation_t &s) { return change (s, statuses, 0, ORVN_WELL_STATUS__INJECTOR); }),
   "well 'HP1': an injector needs an injection phase that the model has; the controls are as before"},

  // Numbers outside an enumeration, sent over the wire, where they arrive
  // as its INVALID value: named by the number sent.
  {"status_77_sent", "black_oil.data", [] (tank_simulation_t &s) { return change_sent (s, statuses, 0, 77); },
   "well 'P1': status 77 cannot be set"},
  {"status_minus_1_sent", "black_oil.data", [] (tank_simulation_t &s) { return change_sent (s, statuses, 0, -1); },
   "well 'P1': status -1 cannot be set"},
  {"status_invalid_sent", "black_oil.data",
   [] (tank_simulation_t &s) { return change_sent (s, statuses, 0, ORVN_WELL_STATUS__INVALID); },
   "well 'P1': status 5 cannot be set"},
  {"producer_target_40_sent", "black_oil.data",
   [] (tank_simulation_t &s) { return change_sent (s, producer_targets, 0, 40); },
   "well 'P1': producer target 40 is not supported"},
  {"injector_target_9_sent", "black_oil.data",
   [] (tank_simulation_t &s) { return change_sent (s, injector_targets, 2, 9); },
   "well 'I1': injector target 9 is not supported"},
  {"producer_limit_40_enabled_sent", "black_oil.data",
   [] (tank_simulation_t &s) { return change_limit_sent<rmt_event_enable_producer_limits> (s, 0, 40); },
   "well 'P1': limit 40 does not exist"},
  {"producer_limit_40_disabled_sent", "black_oil.data",
   [] (tank_simulation_t &s) { return change_limit_sent<rmt_event_disable_producer_limits> (s, 0, 40); },
   "well 'P1': limit 40 does not exist"},
  {"injector_limit_9_enabled_sent", "black_oil.data",
   [] (tank_simulation_t &s) { return change_limit_sent<rmt_event_enable_injector_limits> (s, 2, 9); },
   "well 'I1': limit 9 does not exist"},
  {"injector_limit_minus_3_disabled_sent", "black_oil.data",
   [] (tank_simulation_t &s) { return change_limit_sent<rmt_event_disable_injector_limits> (s, 2, -3); },
   "well 'I1': limit -3 does not exist"},
  {"injection_phase_minus_2_sent", "black_oil.data",
   [] (tank_simulation_t &s) { return change_sent (s, injection_phases, 2, -2); },
   "well 'I1': the model has no phase -2"},
  {"thermal_parameter_6_sent", "thermal_compositional.data",
   [] (tank_simulation_t &s) {
     rmt_event_set_injector_thermal_parameters event;
     event.well_ids = {1};
     // Parameter 6 is outside the enumeration; per the case comment above, it arrives as INVALID,
     // yet the message names the 6 that was sent.
     event.parameters = {orvn_api_thermal_injection_parameter_t (6)};
     event.values = {1};
     return answer_sent (s, event);
   },
   "well 'STM1': thermal parameter 6 does not exist"},
  {"asked_limit_40_sent", "black_oil.data",
   [] (tank_simulation_t &s) {
     // Asked of well 0; the refusal has no well prefix, unlike the set requests.
     return ask_sent (s, &rmt_event_get_producer_limit_values::limits_to_ask, 40);
   },
   "limit 40 does not exist"},
  {"asked_thermal_parameter_minus_1_sent", "thermal_compositional.data",
   [] (tank_simulation_t &s) {
     // -1 is outside the enumeration, so it arrives as INVALID once decoded.
     return ask_sent (s, &rmt_event_get_injector_thermal_parameter_values::parameters, -1);
   },
   "thermal parameter -1 does not exist"},
  {"asked_well_parameter_30_sent", "black_oil.data",
   [] (tank_simulation_t &s) { return ask_sent (s, &rmt_event_get_well_params::params_to_ask, 30); },
   "well parameter 30 does not exist"},
  {"ipr_phase_minus_2_sent", "black_oil.data",
   [] (tank_simulation_t &s) { return ask_sent (s, &rmt_event_get_max_rates::phases, -2); },
   "the model has no phase -2"},
  {"ipr_shut_phase_77_sent", "black_oil.data", [] (tank_simulation_t &s) { return change_sent (s, ipr_phases, 0, 77); },
   "well 'P1': the model has no phase 77"},
  {"ipr_shut_phase_minus_1_sent", "black_oil.data",
   [] (tank_simulation_t &s) { return change_sent (s, ipr_phases, 0, -1); }, "well 'P1': the model has no phase -1"},
  {"ipr_shut_phase_4_sent", "black_oil.data", [] (tank_simulation_t &s) { return change_sent (s, ipr_phases, 0, 4); },
   "well 'P1': the model has no phase 4"},
  {"ipr_shut_phase_int_min_sent", "black_oil.data",
   [] (tank_simulation_t &s) { return change_sent (s, ipr_phases, 0, INT32_MIN); },
   "well 'P1': the model has no phase -2147483648"},
  {"ipr_shut_phase_int_max_sent", "black_oil.data",
   [] (tank_simulation_t &s) { return change_sent (s, ipr_phases, 0, INT32_MAX); },
   "well 'P1': the model has no phase 2147483647"},
  {"component_property_minus_1_sent", "compositional.data",
   [] (tank_simulation_t &s) { return component_property_sent (s, -1); }, "component property -1 does not exist"},
  {"component_property_10_sent", "compositional.data",
   [] (tank_simulation_t &s) { return component_property_sent (s, 10); }, "component property 10 does not exist"},
  {"component_property_77_sent", "compositional.data",
   [] (tank_simulation_t &s) { return component_property_sent (s, 77); }, "component property 77 does not exist"},
  {"component_property_int_max_sent", "compositional.data",
   [] (tank_simulation_t &s) { return component_property_sent (s, INT32_MAX); },
   "component property 2147483647 does not exist"},
  // A black-oil model has no components, but the property is refused all
  // the same.
  {"component_property_77_sent_to_black_oil", "black_oil.data",
   [] (tank_simulation_t &s) { return component_property_sent (s, 77); }, "component property 77 does not exist"},
};

// The fixture is empty; it exists only to carry refusal_case as the test parameter.
class refusal_texts : public testing::TestWithParam<refusal_case>
{
};

TEST_P (refusal_texts, name_what_they_refuse_in_a_users_words)
{
  const refusal_case &c = GetParam ();
  // Each case loads a fresh simulation, so no earlier case's change carries over.
  tank_simulation_t simulation (load_example (c.example));
  const rmt_error_t refused = c.refuse (simulation);
  // The test stops here if the request was accepted, so no description of a success is compared.
  ASSERT_FALSE (refused.ok ());
  const std::string text = refused.description ();
  // The text must match exactly, must not contain an enumerator's wire spelling (ORVN_), and must
  // not contain two spaces in a row.
  EXPECT_EQ (text, c.text);
  EXPECT_EQ (text.find ("ORVN_"), std::string::npos) << text;
  EXPECT_EQ (text.find ("  "), std::string::npos) << text;
}

// Test names come from the case names, which must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (stand_in, refusal_texts, testing::ValuesIn (refusal_cases),
                          [] (const auto &info) { return std::string (info.param.name); });

}

namespace
{

// The shut producer of black_oil (well 3) shows the injection of water;
// a phase outside the enumeration is refused and that setting stays, while
// INVALID itself still means production.
TEST (refused_numbers, an_ipr_shut_phase_outside_the_enumeration_keeps_the_one_set_before)
{
  tank_simulation_t simulation (load_example ("black_oil.data"));
  // Precondition: well 3 is shut, so it has an IPR shut phase to keep.
  ASSERT_EQ (simulation.well (3).controls.status, ORVN_WELL_STATUS__SHUT);
  // Water is set first so that a known value exists to stay in place.
  ASSERT_TRUE (change_sent (simulation, ipr_phases, 3, ORVN_API_PHASE__WATER).ok ());
  // Values above and below the enumeration, including both int32 extremes.
  for (int32_t phase : {77, -1, 4, INT32_MIN, INT32_MAX})
    {
      SCOPED_TRACE (phase);
      // Each one is refused with the wrong-request-data code.
      EXPECT_EQ (change_sent (simulation, ipr_phases, 3, phase).code, RMT_ERROR_WRONG_REQUEST_DATA);
      // The earlier water setting must survive every refusal.
      EXPECT_EQ (simulation.well (3).ipr_shut_phase, ORVN_API_PHASE__WATER);
    }
  // INVALID itself is accepted and replaces the earlier setting.
  EXPECT_TRUE (change_sent (simulation, ipr_phases, 3, ORVN_API_PHASE__INVALID).ok ());
  EXPECT_EQ (simulation.well (3).ipr_shut_phase, ORVN_API_PHASE__INVALID);
}

TEST (refused_numbers, a_component_property_outside_the_enumeration_keeps_its_code)
{
  tank_simulation_t simulation (load_example ("compositional.data"));
  // An out-of-range property keeps its own component-property code instead of the
  // wrong-request-data code used for phases above.
  EXPECT_EQ (component_property_sent (simulation, 77).code, RMT_ERROR_COMPONENT_PROPERTY_NOT_AVAILABLE);
}

}
