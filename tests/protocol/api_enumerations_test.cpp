/*
 * Pins the names and numbers of the API and wire enumerations. A table drives each name function
 * with named and out-of-range values, because each enumeration has its own fallback text: its
 * INVALID name, a bare word, a count name or an empty string. Further checks fix the numbers of
 * the INVALID enumerators and of a few named ones. They also prove at compile time that the
 * internal enumeration types are the exported ones, and check that the wire traits of the exported
 * types still report the internal type names.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "protocol/wire/api_enumerations.h"
#include "protocol/wire/wire_enumerations.h"

namespace
{

struct name_case
{
  // Each name function takes a plain int32_t, so one table covers every enumeration and can pass
  // values that no enumerator has.
  const char *(*name_of) (int32_t);
  int32_t value;
  const char *expected;
};

// Gui open mode shows both fallback cases: 4 is the value of Orvapi_GUI_OPEN_MODE__INVALID itself
// and 5 lies beyond it, and both give the INVALID name; state 3 and notification 6 are gaps
// between named values and fall back too. Names are compared byte for byte, spaces included.
const name_case name_cases[] = {
  {orvn_api_component_property_name, 7, "ORVN_API_COMPONENT_PROPERTY__CRITICAL_VOLUME_FOR_VISCOSITY"},
  {orvn_api_component_property_name, 10, "ORVN_API_COMPONENT_PROPERTY__INVALID"},
  {orvn_api_component_well_parameter_name, 3, "ORVN_API_COMPONENT_WELL_PARAMETER__GAS_MOLAR_ACCUM_RATE"},
  {orvn_api_component_well_parameter_name, -1, "ORVN_API_COMPONENT_WELL_PARAMETER__INVALID"},
  {orvn_api_eos_type_name, 4, "ORVN_API_EOS_TYPE__ZJ"},
  {orvn_api_eos_type_name, 5, "ORVN_API_EOS_TYPE__INVALID"},
  {Orvapi_gui_open_mode_name, 3, "Orvapi_GUI_OPEN_MODE__VIEW_LARGE_MODEL"},
  {Orvapi_gui_open_mode_name, 4, "Orvapi_GUI_OPEN_MODE__INVALID"},
  {Orvapi_gui_open_mode_name, 5, "Orvapi_GUI_OPEN_MODE__INVALID"},
  {Orvapi_gui_open_mode_name, -1, "Orvapi_GUI_OPEN_MODE__INVALID"},
  {orvn_api_injector_limit_name, 2, "ORVN_API_INJECTOR_LIMIT__BHP "},
  {orvn_api_injector_limit_name, 3, "ORVN_API_INJECTOR_LIMIT__THP "},
  {orvn_api_injector_limit_name, 4, "ORVN_API_INJECTOR_LIMIT__PFVR"},
  {orvn_state_name, 2, "ORVN_STATE_PAUSED"},
  {orvn_state_name, 3, "ORVN_STATE_INVALID"},
  {orvn_state_name, 7, "ORVN_STATE_CALCULATED"},
  {orvn_state_name, 8, "ORVN_STATE_INVALID"},
  {orvn_state_name, -1, "ORVN_STATE_INVALID"},
  {orvn_api_math_model_type_name, 2, "ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL"},
  {orvn_api_object_type_name, 3, "ORVN_API_OBJECT_TYPE__FIP"},
  {orvn_api_object_type_name, 4, "ORVN_API_OBJECT_TYPE__INVALID"},
  {orvn_api_phase_name, 0, "ORVN_API_PHASE__WATER"},
  {orvn_api_phase_name, 3, "ORVN_API_PHASE__INVALID"},
  {orvn_api_phase_name, 5, "ORVN_API_PHASE__INVALID"},
  {orvn_api_producer_limit_name, 5, "ORVN_API_PRODUCER_LIMIT__BHP "},
  {orvn_api_producer_limit_name, 9, "ORVN_API_PRODUCER_LIMIT__SATP"},
  {orvn_api_producer_limit_name, 10, "ORVN_API_PRODUCER_LIMIT__SATT"},
  {orvn_api_producer_limit_name, 13, "ORVN_API_PRODUCER_LIMIT__NGL "},
  {orvn_api_producer_limit_name, 15, "ORVN_API_PRODUCER_LIMIT__INVALID"},
  {orvn_api_thermal_injection_parameter_name, 0, "ORVN_API_THERMAL_INJECTION_PARAMETER__STEAM_QUALITY"},
  {orvn_api_time_moment_request_type_name, 2, "CURRENT_SIM_DATE"},
  {orvn_api_time_moment_request_type_name, 4, "INVALID"},
  {orvn_api_unit_system_name, 0, "SI"},
  {orvn_api_unit_system_name, 3, "LAB"},
  {orvn_api_unit_system_name, 4, "units_system_t::COUNT"},
  {orvn_api_unit_system_name, -1, "units_system_t::COUNT"},
  {orvn_api_well_parameter_name, 16, "ORVN_API_WELL_PARAMETER__BHP"},
  {orvn_api_well_parameter_name, 21, "ORVN_API_WELL_PARAMETER__GAS_SC_DENSITY"},
  {orvn_api_well_parameter_name, 22, "Orvapi_WELL_PARAMETER__WBP9"},
  {orvn_api_well_parameter_name, 24, "Orvapi_WELL_PARAMETER__EFAC"},
  {orvn_api_well_parameter_name, 25, "ORVN_API_WELL_PARAMETER__INVALID"},
  {orvn_api_well_status_name, 0, "ORVN_WELL_STATUS__NONE"},
  {orvn_api_well_status_name, 5, "ORVN_WELL_STATUS__INVALID"},
  {rmt_notification_type_name, 5, "RMT_NOTIFICATION_MODEL_OPEN_ERROR"},
  {rmt_notification_type_name, 6, ""},
  {rmt_notification_type_name, 8, "RMT_NOTIFICATION_NO_DATA_FILE"},
  {rmt_notification_type_name, 9, ""},
  {rmt_notification_type_name, -1, ""},
  {month_name, 0, "INVALID"},
  {month_name, 1, "JAN"},
  {month_name, 12, "DEC"},
  {month_name, 13, "INVALID"},
  {month_name, -5, "INVALID"},
};

}

TEST (api_enumerations, names_and_fallback_names)
{
  for (const name_case &c : name_cases)
    {
      // Rows carry no label of their own, so the trace names the expected text and the value that
      // failed.
      SCOPED_TRACE (testing::Message () << c.expected << " for " << c.value);
      const char *name = c.name_of (c.value);
      // A null name fails and returns from the whole test, so the rows after it are not checked.
      ASSERT_NE (name, nullptr);
      EXPECT_STREQ (name, c.expected);
    }
}

TEST (api_enumerations, invalid_value_is_the_count_of_named_values)
{
  EXPECT_EQ (ORVN_API_COMPONENT_PROPERTY__INVALID, 10);
  EXPECT_EQ (ORVN_API_COMPONENT_WELL_PARAMETER__INVALID, 4);
  EXPECT_EQ (ORVN_API_EOS_TYPE__INVALID, 5);
  EXPECT_EQ (Orvapi_GUI_OPEN_MODE__INVALID, 4);
  EXPECT_EQ (ORVN_API_INJECTOR_LIMIT__INVALID, 5);
  EXPECT_EQ (ORVN_STATE_INVALID, 8);
  // Named values are pinned beside the INVALID ones: state 4 and notification 7 lie just after the
  // gaps at 3 and 6 in the name table.
  EXPECT_EQ (ORVN_STATE_CALCULATING, 4);
  EXPECT_EQ (ORVN_API_MATH_MODEL_TYPE__INVALID, 4);
  EXPECT_EQ (ORVN_API_OBJECT_TYPE__INVALID, 4);
  EXPECT_EQ (ORVN_API_PHASE__INVALID, 3);
  // The producer limit's INVALID at 15 matches the name table, where 13 is still named and 15
  // falls back.
  EXPECT_EQ (ORVN_API_PRODUCER_LIMIT__INVALID, 15);
  EXPECT_EQ (ORVN_API_THERMAL_INJECTION_PARAMETER__INVALID, 4);
  EXPECT_EQ (ORVN_API_TIME_MOMENT_REQUEST_TYPE__INVALID, 4);
  EXPECT_EQ (ORVN_API_WELL_PARAMETER__INVALID, 25);
  EXPECT_EQ (ORVN_WELL_STATUS__INVALID, 5);
  EXPECT_EQ (RMT_NOTIFICATION_LOCK_FILE_DETECTED, 7);
  EXPECT_EQ (RMT_NOTIFICATION_INVALID, 9);
}

// The library's enumerations are the exported ones: a value passes between
// the client interface and the events without conversion.
static_assert (std::is_same_v<orvn_api_phase_t, Orvapi_phase_t>);
// These checks run at compile time: types that come apart stop the build rather than fail a test.
static_assert (std::is_same_v<orvn_state_t, Orvapi_job_state_t>);
static_assert (std::is_same_v<orvn_api_unit_system_t, Orvapi_unit_system_t>);
static_assert (std::is_same_v<orvn_api_well_parameter_t, Orvapi_well_parameter_t>);
static_assert (std::is_same_v<orvn_api_time_moment_request_type_t, Orvapi_time_moment_request_type_t>);

TEST (api_enumerations, wire_type_names_stay_the_internal_names)
{
  // The exported phase type still reports orvn_api_phase_t, while the gui open mode, which the
  // table names with its Orvapi prefix, reports its Orvapi name.
  EXPECT_STREQ (wire_enum_traits<Orvapi_phase_t>::type_name, "orvn_api_phase_t");
  EXPECT_STREQ (wire_enum_traits<Orvapi_job_state_t>::type_name, "orvn_state_t");
  EXPECT_STREQ (wire_enum_traits<Orvapi_gui_open_mode_t>::type_name, "Orvapi_gui_open_mode_t");
  EXPECT_STREQ (wire_enum_traits<Orvapi_unit_system_t>::type_name, "orvn_api_unit_system_t");
}
