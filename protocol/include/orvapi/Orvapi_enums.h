/*
 * Defines every enumeration of the client interface from one X-macro table per type.
 * ORVAPI_ENUMERATION_LIST pairs each type with its table and its INVALID enumerator, and expanding
 * it with ORVAPI_DECLARE_ENUMERATION_ declares all the enums at once. Each table stays defined
 * after this header, so another X or E can expand the same values again. The INVALID enumerator
 * has no initializer, so it takes the last listed value plus one. Where the values run from 0 with
 * no gap, a value v is named exactly when 0 <= v < INVALID; the job state table skips 3, so that
 * test does not hold for it.
 */
#pragma once

// The enumerations of the client interface, defined here once; the library
// uses the same types inside.
//
// Each list names X (value, enumerator) in increasing order of value. The
// enumerator after the last listed one (..._INVALID) equals the count of
// named values: a value read from a peer that this library does not know
// becomes it. Values below it that are not listed (job state 3) have no
// enumerator. Any int converts to these types, so out-of-range values can be
// stored; the library refuses or names them as invalid.

#define ORVAPI_COMPONENT_PROPERTY_VALUES(X)                        \
  X (0, ORVN_API_COMPONENT_PROPERTY__CRITICAL_TEMPERATURE)          \
  X (1, ORVN_API_COMPONENT_PROPERTY__CRITICAL_PRESSURE)             \
  X (2, ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT)              \
  X (3, ORVN_API_COMPONENT_PROPERTY__ACENTRIC_FACTOR)               \
  X (4, ORVN_API_COMPONENT_PROPERTY__EOS_OMEGAA)                    \
  X (5, ORVN_API_COMPONENT_PROPERTY__EOS_OMEGAB)                    \
  X (6, ORVN_API_COMPONENT_PROPERTY__CRITICAL_VOLUME)               \
  X (7, ORVN_API_COMPONENT_PROPERTY__CRITICAL_VOLUME_FOR_VISCOSITY) \
  X (8, ORVN_API_COMPONENT_PROPERTY__SHIFT)                         \
  X (9, ORVN_API_COMPONENT_PROPERTY__PARACHOR)

// Values 0 to 3, so ORVN_API_COMPONENT_WELL_PARAMETER__INVALID is 4.
#define ORVAPI_COMPONENT_WELL_PARAMETER_VALUES(X)             \
  X (0, ORVN_API_COMPONENT_WELL_PARAMETER__OIL_MOLAR_RATE)     \
  X (1, ORVN_API_COMPONENT_WELL_PARAMETER__GAS_MOLAR_RATE)     \
  X (2, ORVN_API_COMPONENT_WELL_PARAMETER__OIL_MOLAR_ACCUM_RATE) \
  X (3, ORVN_API_COMPONENT_WELL_PARAMETER__GAS_MOLAR_ACCUM_RATE)

// Values 0 to 4, so ORVN_API_EOS_TYPE__INVALID is 5.
#define ORVAPI_EOS_TYPE_VALUES(X) \
  X (0, ORVN_API_EOS_TYPE__PR)     \
  X (1, ORVN_API_EOS_TYPE__MPR)    \
  X (2, ORVN_API_EOS_TYPE__RK)     \
  X (3, ORVN_API_EOS_TYPE__SRK)    \
  X (4, ORVN_API_EOS_TYPE__ZJ)

// INVALID (4) is what start parameters hold when no mode was chosen.
#define ORVAPI_GUI_OPEN_MODE_VALUES(X)            \
  X (0, Orvapi_GUI_OPEN_MODE__CALCULATION)         \
  X (1, Orvapi_GUI_OPEN_MODE__VIEW_RESULTS)        \
  X (2, Orvapi_GUI_OPEN_MODE__VIEW_GRAPHS)         \
  X (3, Orvapi_GUI_OPEN_MODE__VIEW_LARGE_MODEL)

// Values 0 to 4, so ORVN_API_INJECTOR_LIMIT__INVALID is 5.
#define ORVAPI_INJECTOR_LIMIT_VALUES(X) \
  X (0, ORVN_API_INJECTOR_LIMIT__RATE)   \
  X (1, ORVN_API_INJECTOR_LIMIT__RESV)   \
  X (2, ORVN_API_INJECTOR_LIMIT__BHP)    \
  X (3, ORVN_API_INJECTOR_LIMIT__THP)    \
  X (4, ORVN_API_INJECTOR_LIMIT__PFVR)

// 3 has no enumerator; a single underscore follows STATE.
#define ORVAPI_JOB_STATE_VALUES(X)     \
  X (0, ORVN_STATE_RUNNING_WORKFLOW)    \
  X (1, ORVN_STATE_OPENING)             \
  X (2, ORVN_STATE_PAUSED)              \
  X (4, ORVN_STATE_CALCULATING)         \
  X (5, ORVN_STATE_RSM_DUMP)            \
  X (6, ORVN_STATE_OFM_DUMP)            \
  X (7, ORVN_STATE_CALCULATED)

// Values 0 to 3, so ORVN_API_MATH_MODEL_TYPE__INVALID is 4.
#define ORVAPI_MATH_MODEL_TYPE_VALUES(X)                    \
  X (0, ORVN_API_MATH_MODEL_TYPE__BLACK_OIL)                 \
  X (1, ORVN_API_MATH_MODEL_TYPE__TEMPERATURE_BLACK_OIL)     \
  X (2, ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL)  \
  X (3, ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL)

// Values 0 to 3, so ORVN_API_OBJECT_TYPE__INVALID is 4.
#define ORVAPI_OBJECT_TYPE_VALUES(X) \
  X (0, ORVN_API_OBJECT_TYPE__WELL)   \
  X (1, ORVN_API_OBJECT_TYPE__GROUP)  \
  X (2, ORVN_API_OBJECT_TYPE__CONN)   \
  X (3, ORVN_API_OBJECT_TYPE__FIP)

// Values 0 to 2, so ORVN_API_PHASE__INVALID is 3.
#define ORVAPI_PHASE_VALUES(X) \
  X (0, ORVN_API_PHASE__WATER)  \
  X (1, ORVN_API_PHASE__OIL)    \
  X (2, ORVN_API_PHASE__GAS)

// Values 0 to 14 with no gap, so ORVN_API_PRODUCER_LIMIT__INVALID is 15; adding an entry at the
// end moves INVALID up by one.
#define ORVAPI_PRODUCER_LIMIT_VALUES(X) \
  X (0, ORVN_API_PRODUCER_LIMIT__GRAT)   \
  X (1, ORVN_API_PRODUCER_LIMIT__ORAT)   \
  X (2, ORVN_API_PRODUCER_LIMIT__WRAT)   \
  X (3, ORVN_API_PRODUCER_LIMIT__LRAT)   \
  X (4, ORVN_API_PRODUCER_LIMIT__RESV)   \
  X (5, ORVN_API_PRODUCER_LIMIT__BHP)    \
  X (6, ORVN_API_PRODUCER_LIMIT__THP)    \
  X (7, ORVN_API_PRODUCER_LIMIT__WGRA)   \
  X (8, ORVN_API_PRODUCER_LIMIT__STRA)   \
  X (9, ORVN_API_PRODUCER_LIMIT__SATP)   \
  X (10, ORVN_API_PRODUCER_LIMIT__SATT)  \
  X (11, ORVN_API_PRODUCER_LIMIT__TMRA)  \
  X (12, ORVN_API_PRODUCER_LIMIT__CVAL)  \
  X (13, ORVN_API_PRODUCER_LIMIT__NGL)   \
  X (14, ORVN_API_PRODUCER_LIMIT__DRAW)

// Values 0 to 3, so ORVN_API_THERMAL_INJECTION_PARAMETER__INVALID is 4.
#define ORVAPI_THERMAL_INJECTION_PARAMETER_VALUES(X)          \
  X (0, ORVN_API_THERMAL_INJECTION_PARAMETER__STEAM_QUALITY)   \
  X (1, ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE)     \
  X (2, ORVN_API_THERMAL_INJECTION_PARAMETER__PRESSURE)        \
  X (3, ORVN_API_THERMAL_INJECTION_PARAMETER__ENTHALPY)

// Values 0 to 3, so ORVN_API_TIME_MOMENT_REQUEST_TYPE__INVALID is 4.
#define ORVAPI_TIME_MOMENT_REQUEST_TYPE_VALUES(X)          \
  X (0, ORVN_API_TIME_MOMENT_REQUEST_TYPE__START_DATE)      \
  X (1, ORVN_API_TIME_MOMENT_REQUEST_TYPE__END_DATE)        \
  X (2, ORVN_API_TIME_MOMENT_REQUEST_TYPE__CURRENT_SIM_DATE) \
  X (3, ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE)

// Values 0 to 3, so ORVN_API_UNIT_SYSTEM__INVALID is 4.
#define ORVAPI_UNIT_SYSTEM_VALUES(X) \
  X (0, ORVN_API_UNIT_SYSTEM__SI)     \
  X (1, ORVN_API_UNIT_SYSTEM__METRIC) \
  X (2, ORVN_API_UNIT_SYSTEM__FIELD)  \
  X (3, ORVN_API_UNIT_SYSTEM__LAB)

// Values 0 to 24 with no gap, so ORVN_API_WELL_PARAMETER__INVALID is 25. Inserting an entry in the
// middle would renumber every later value and the INVALID enumerator.
#define ORVAPI_WELL_PARAMETER_VALUES(X)                \
  X (0, ORVN_API_WELL_PARAMETER__WATER_RATE)            \
  X (1, ORVN_API_WELL_PARAMETER__OIL_RATE)              \
  X (2, ORVN_API_WELL_PARAMETER__RC_LIQUID_RATE)        \
  X (3, ORVN_API_WELL_PARAMETER__GAS_RATE)              \
  X (4, ORVN_API_WELL_PARAMETER__WATER_INJ)             \
  X (5, ORVN_API_WELL_PARAMETER__OIL_INJ)               \
  X (6, ORVN_API_WELL_PARAMETER__RC_LIQUID_INJ)         \
  X (7, ORVN_API_WELL_PARAMETER__GAS_INJ)               \
  X (8, ORVN_API_WELL_PARAMETER__ACCUM_WATER_RATE)      \
  X (9, ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE)        \
  X (10, ORVN_API_WELL_PARAMETER__ACCUM_RC_LIQUID_RATE) \
  X (11, ORVN_API_WELL_PARAMETER__ACCUM_GAS_RATE)       \
  X (12, ORVN_API_WELL_PARAMETER__ACCUM_WATER_INJ)      \
  X (13, ORVN_API_WELL_PARAMETER__ACCUM_OIL_INJ)        \
  X (14, ORVN_API_WELL_PARAMETER__ACCUM_RC_LIQUID_INJ)  \
  X (15, ORVN_API_WELL_PARAMETER__ACCUM_GAS_INJ)        \
  X (16, ORVN_API_WELL_PARAMETER__BHP)                  \
  X (17, ORVN_API_WELL_PARAMETER__THP)                  \
  X (18, ORVN_API_WELL_PARAMETER__BH_TEMPERATURE)       \
  X (19, ORVN_API_WELL_PARAMETER__WATER_SC_DENSITY)     \
  X (20, ORVN_API_WELL_PARAMETER__OIL_SC_DENSITY)       \
  X (21, ORVN_API_WELL_PARAMETER__GAS_SC_DENSITY)       \
  X (22, ORVN_API_WELL_PARAMETER__WBP9)                 \
  X (23, ORVN_API_WELL_PARAMETER__PI)                   \
  X (24, ORVN_API_WELL_PARAMETER__EFAC)

// Without API_ in the prefix.
#define ORVAPI_WELL_STATUS_VALUES(X) \
  X (0, ORVN_WELL_STATUS__NONE)       \
  X (1, ORVN_WELL_STATUS__PRODUCER)   \
  X (2, ORVN_WELL_STATUS__INJECTOR)   \
  X (3, ORVN_WELL_STATUS__SHUT)       \
  X (4, ORVN_WELL_STATUS__STOP)

// Every exported enumeration: E (type, list, INVALID enumerator).
#define ORVAPI_ENUMERATION_LIST(E)                                                                        \
  E (Orvapi_component_property_t, ORVAPI_COMPONENT_PROPERTY_VALUES, ORVN_API_COMPONENT_PROPERTY__INVALID) \
  E (Orvapi_component_well_parameter_t, ORVAPI_COMPONENT_WELL_PARAMETER_VALUES,                          \
     ORVN_API_COMPONENT_WELL_PARAMETER__INVALID)                                                          \
  E (Orvapi_eos_type_t, ORVAPI_EOS_TYPE_VALUES, ORVN_API_EOS_TYPE__INVALID)                               \
  E (Orvapi_gui_open_mode_t, ORVAPI_GUI_OPEN_MODE_VALUES, Orvapi_GUI_OPEN_MODE__INVALID)                  \
  E (Orvapi_injector_limit_t, ORVAPI_INJECTOR_LIMIT_VALUES, ORVN_API_INJECTOR_LIMIT__INVALID)             \
  E (Orvapi_job_state_t, ORVAPI_JOB_STATE_VALUES, ORVN_STATE_INVALID)                                     \
  E (Orvapi_math_model_type_t, ORVAPI_MATH_MODEL_TYPE_VALUES, ORVN_API_MATH_MODEL_TYPE__INVALID)          \
  E (orvn_api_object_type_t, ORVAPI_OBJECT_TYPE_VALUES, ORVN_API_OBJECT_TYPE__INVALID)                    \
  E (Orvapi_phase_t, ORVAPI_PHASE_VALUES, ORVN_API_PHASE__INVALID)                                        \
  E (Orvapi_producer_limit_t, ORVAPI_PRODUCER_LIMIT_VALUES, ORVN_API_PRODUCER_LIMIT__INVALID)             \
  E (Orvapi_thermal_injection_parameter_t, ORVAPI_THERMAL_INJECTION_PARAMETER_VALUES,                    \
     ORVN_API_THERMAL_INJECTION_PARAMETER__INVALID)                                                       \
  E (Orvapi_time_moment_request_type_t, ORVAPI_TIME_MOMENT_REQUEST_TYPE_VALUES,                          \
     ORVN_API_TIME_MOMENT_REQUEST_TYPE__INVALID)                                                          \
  E (Orvapi_unit_system_t, ORVAPI_UNIT_SYSTEM_VALUES, ORVN_API_UNIT_SYSTEM__INVALID)                      \
  E (Orvapi_well_parameter_t, ORVAPI_WELL_PARAMETER_VALUES, ORVN_API_WELL_PARAMETER__INVALID)             \
  E (Orvapi_well_status_t, ORVAPI_WELL_STATUS_VALUES, ORVN_WELL_STATUS__INVALID)

// Turns one X entry into "enumerator = value,"; the trailing comma lets the INVALID enumerator
// follow directly.
#define ORVAPI_ENUMERATOR_ENTRY_(value, enumerator) enumerator = value,
// Declares an unscoped enum with underlying type int. Its enumerators live in the enclosing scope,
// which is why each carries its own prefix, and they convert to int implicitly. Example: the phase
// table becomes ORVN_API_PHASE__WATER = 0, OIL = 1, GAS = 2 and then ORVN_API_PHASE__INVALID,
// which is 3.
#define ORVAPI_DECLARE_ENUMERATION_(type, list, invalid) \
  enum type : int                                         \
  {                                                       \
    list (ORVAPI_ENUMERATOR_ENTRY_) invalid               \
  };
// Declares all fifteen enumerations; the helper macros are undefined right after, so they do not
// leak into files that include this header.
ORVAPI_ENUMERATION_LIST (ORVAPI_DECLARE_ENUMERATION_)
#undef ORVAPI_DECLARE_ENUMERATION_
#undef ORVAPI_ENUMERATOR_ENTRY_
