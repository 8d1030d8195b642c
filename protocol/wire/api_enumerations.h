#pragma once

#include <cstdint>

#include "orvapi/Orvapi_enums.h"

// The enumerations of the API and of the protocol's notifications that travel
// by name, with their name functions. Every name is a wire text: a peer
// recognises a value only by the exact text, trailing blanks included.
//
// The exported enumerations of the client interface (Orvapi_enums.h) are the
// library's own: the internal names below are aliases of them. Each value's
// wire name is its enumerator's name unless its enumeration's table of names
// lists another one for it; the table may also list the enumeration's
// INVALID value, whose name is the fallback name that every value without a
// name gets (gaps, negative values, values past INVALID).
//
// The name functions return constant text, never null, for every int32
// value; they may run on any thread.

using orvn_api_component_property_t = Orvapi_component_property_t;
using orvn_api_component_well_parameter_t = Orvapi_component_well_parameter_t;
using orvn_api_eos_type_t = Orvapi_eos_type_t;
using orvn_api_injector_limit_t = Orvapi_injector_limit_t;
using orvn_state_t = Orvapi_job_state_t;
using orvn_api_math_model_type_t = Orvapi_math_model_type_t;
using orvn_api_phase_t = Orvapi_phase_t;
using orvn_api_producer_limit_t = Orvapi_producer_limit_t;
using orvn_api_thermal_injection_parameter_t = Orvapi_thermal_injection_parameter_t;
using orvn_api_time_moment_request_type_t = Orvapi_time_moment_request_type_t;
using orvn_api_unit_system_t = Orvapi_unit_system_t;
using orvn_api_well_parameter_t = Orvapi_well_parameter_t;
using orvn_api_well_status_t = Orvapi_well_status_t;

// Names that differ from their enumerator: X (value, name).
#define ORVN_NO_OTHER_NAMES(X)

// BHP and THP end in a blank.
#define ORVN_API_INJECTOR_LIMIT_NAMES(X)   \
  X (2, "ORVN_API_INJECTOR_LIMIT__BHP ")    \
  X (3, "ORVN_API_INJECTOR_LIMIT__THP ")

// BHP, THP and NGL end in a blank.
#define ORVN_API_PRODUCER_LIMIT_NAMES(X)   \
  X (5, "ORVN_API_PRODUCER_LIMIT__BHP ")    \
  X (6, "ORVN_API_PRODUCER_LIMIT__THP ")    \
  X (13, "ORVN_API_PRODUCER_LIMIT__NGL ")

// The names have no prefix.
#define ORVN_API_TIME_MOMENT_REQUEST_TYPE_NAMES(X) \
  X (0, "START_DATE")                               \
  X (1, "END_DATE")                                 \
  X (2, "CURRENT_SIM_DATE")                         \
  X (3, "NEXT_REPORT_DATE")                         \
  X (4, "INVALID")

// 22 to 24 carry the exported prefix on the wire.
#define ORVN_API_WELL_PARAMETER_NAMES(X)  \
  X (22, "Orvapi_WELL_PARAMETER__WBP9")    \
  X (23, "Orvapi_WELL_PARAMETER__PI")      \
  X (24, "Orvapi_WELL_PARAMETER__EFAC")

// Notifications of the protocol; 6 has no enumerator.
#define RMT_NOTIFICATION_TYPE_VALUES(X)          \
  X (0, RMT_NOTIFICATION_TASK_STARTED)            \
  X (1, RMT_NOTIFICATION_TASK_ENDED)              \
  X (2, RMT_NOTIFICATION_TASK_STATUS_CHANGED)     \
  X (3, RMT_NOTIFICATION_TASK_CALCULATED_SUCCESS) \
  X (4, RMT_NOTIFICATION_TASK_CALCULATING_ERROR)  \
  X (5, RMT_NOTIFICATION_MODEL_OPEN_ERROR)        \
  X (7, RMT_NOTIFICATION_LOCK_FILE_DETECTED)      \
  X (8, RMT_NOTIFICATION_NO_DATA_FILE)

// Unnamed values are named "", not INVALID.
#define RMT_NOTIFICATION_TYPE_NAMES(X) X (9, "")

#define ORVN_ENUMERATOR_ENTRY(value, enumerator) enumerator = value,
enum rmt_notification_type_t : int32_t
{
  RMT_NOTIFICATION_TYPE_VALUES (ORVN_ENUMERATOR_ENTRY)
  RMT_NOTIFICATION_INVALID
};
#undef ORVN_ENUMERATOR_ENTRY

// Every enumeration that travels by name through a name function:
// E (type name on the wire, name function, values, INVALID enumerator, other names)
#define ORVN_NAMED_ENUMERATION_LIST(E)                                                                      \
  E (orvn_api_component_property_t, orvn_api_component_property_name, ORVAPI_COMPONENT_PROPERTY_VALUES,     \
     ORVN_API_COMPONENT_PROPERTY__INVALID, ORVN_NO_OTHER_NAMES)                                             \
  E (orvn_api_component_well_parameter_t, orvn_api_component_well_parameter_name,                           \
     ORVAPI_COMPONENT_WELL_PARAMETER_VALUES, ORVN_API_COMPONENT_WELL_PARAMETER__INVALID, ORVN_NO_OTHER_NAMES) \
  E (orvn_api_eos_type_t, orvn_api_eos_type_name, ORVAPI_EOS_TYPE_VALUES, ORVN_API_EOS_TYPE__INVALID,       \
     ORVN_NO_OTHER_NAMES)                                                                                   \
  E (Orvapi_gui_open_mode_t, Orvapi_gui_open_mode_name, ORVAPI_GUI_OPEN_MODE_VALUES,                        \
     Orvapi_GUI_OPEN_MODE__INVALID, ORVN_NO_OTHER_NAMES)                                                    \
  E (orvn_api_injector_limit_t, orvn_api_injector_limit_name, ORVAPI_INJECTOR_LIMIT_VALUES,                 \
     ORVN_API_INJECTOR_LIMIT__INVALID, ORVN_API_INJECTOR_LIMIT_NAMES)                                       \
  E (orvn_state_t, orvn_state_name, ORVAPI_JOB_STATE_VALUES, ORVN_STATE_INVALID, ORVN_NO_OTHER_NAMES)       \
  E (orvn_api_math_model_type_t, orvn_api_math_model_type_name, ORVAPI_MATH_MODEL_TYPE_VALUES,              \
     ORVN_API_MATH_MODEL_TYPE__INVALID, ORVN_NO_OTHER_NAMES)                                                \
  E (orvn_api_object_type_t, orvn_api_object_type_name, ORVAPI_OBJECT_TYPE_VALUES,                          \
     ORVN_API_OBJECT_TYPE__INVALID, ORVN_NO_OTHER_NAMES)                                                    \
  E (orvn_api_phase_t, orvn_api_phase_name, ORVAPI_PHASE_VALUES, ORVN_API_PHASE__INVALID, ORVN_NO_OTHER_NAMES) \
  E (orvn_api_producer_limit_t, orvn_api_producer_limit_name, ORVAPI_PRODUCER_LIMIT_VALUES,                 \
     ORVN_API_PRODUCER_LIMIT__INVALID, ORVN_API_PRODUCER_LIMIT_NAMES)                                       \
  E (orvn_api_thermal_injection_parameter_t, orvn_api_thermal_injection_parameter_name,                     \
     ORVAPI_THERMAL_INJECTION_PARAMETER_VALUES, ORVN_API_THERMAL_INJECTION_PARAMETER__INVALID,              \
     ORVN_NO_OTHER_NAMES)                                                                                   \
  E (orvn_api_time_moment_request_type_t, orvn_api_time_moment_request_type_name,                           \
     ORVAPI_TIME_MOMENT_REQUEST_TYPE_VALUES, ORVN_API_TIME_MOMENT_REQUEST_TYPE__INVALID,                    \
     ORVN_API_TIME_MOMENT_REQUEST_TYPE_NAMES)                                                               \
  E (orvn_api_well_parameter_t, orvn_api_well_parameter_name, ORVAPI_WELL_PARAMETER_VALUES,                 \
     ORVN_API_WELL_PARAMETER__INVALID, ORVN_API_WELL_PARAMETER_NAMES)                                       \
  E (orvn_api_well_status_t, orvn_api_well_status_name, ORVAPI_WELL_STATUS_VALUES, ORVN_WELL_STATUS__INVALID, \
     ORVN_NO_OTHER_NAMES)                                                                                   \
  E (rmt_notification_type_t, rmt_notification_type_name, RMT_NOTIFICATION_TYPE_VALUES,                    \
     RMT_NOTIFICATION_INVALID, RMT_NOTIFICATION_TYPE_NAMES)

#define ORVN_DECLARE_NAME_FUNCTION(type, name_function, values, invalid, other_names) \
  const char *name_function (int32_t value);
ORVN_NAMED_ENUMERATION_LIST (ORVN_DECLARE_NAME_FUNCTION)
#undef ORVN_DECLARE_NAME_FUNCTION

// The unit systems under the common library's names ("SI", "METRIC",
// "FIELD", "LAB"); every other value is "units_system_t::COUNT".
const char *orvn_api_unit_system_name (int32_t value);

// Months travel by name inside a time moment only. The named values are
// 1 (January) to 12: "JAN" ... "DEC"; every other value is "INVALID".
constexpr int32_t month_first = 1;
constexpr int32_t month_invalid = 13;
const char *month_name (int32_t month);
