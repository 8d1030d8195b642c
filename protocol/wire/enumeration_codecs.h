#pragma once

#include <vector>

#include "protocol/wire/typed_values.h"
#include "protocol/wire/unknown_enumerator.h"
#include "protocol/wire/value_codec.h"
#include "protocol/wire/wire_enumerations.h"

// The enumerations that travel as message variables, with their codecs
// (rmt_type_name, pack_value, unpack_value; see value_codec.h).
//
// Single values are tagged with the enumeration's type name and encoded as
// its name (wire_enumerations.h): a value without a name is written under the
// fallback name; a name the reader does not know fails with 26 and stores
// INVALID.
//
// Lists are tagged "std::vector<" type name ">" and encoded as the
// enumeration's whole name list (as "std::vector<std::string>", the names of
// 0 .. N-1) followed by the values (as "std::vector<int>"), even for an
// empty list. Reading fails only when either list is short (24, the target
// untouched); it appends to the target, translating each number through the
// sender's name for it, and a name the reader does not know, or a number
// beyond the sender's names, becomes INVALID. A list's length is the count
// of its values, read after stepping over the name list as a read does.
//
// Stateless apart from the name maps; thread-safe.
#define ORVN_SINGLE_VALUE_ENUMERATIONS(X) \
  X (rmt_actor_type_t) \
  X (rmt_notification_type_t) \
  X (Orvapi_gui_open_mode_t) \
  X (orvn_state_t) \
  X (orvn_api_math_model_type_t) \
  X (orvn_api_object_type_t) \
  X (orvn_api_phase_t) \
  X (orvn_api_time_moment_request_type_t) \
  X (orvn_api_unit_system_t)

#define ORVN_LIST_ENUMERATIONS(X) \
  X (orvn_api_component_property_t) \
  X (orvn_api_component_well_parameter_t) \
  X (orvn_api_eos_type_t) \
  X (orvn_api_injector_limit_t) \
  X (orvn_api_phase_t) \
  X (orvn_api_producer_limit_t) \
  X (orvn_api_thermal_injection_parameter_t) \
  X (orvn_api_well_parameter_t) \
  X (orvn_api_well_status_t)

// A list read that also notes the entries that became INVALID, so that a
// reader can name such an entry by the number that came (a refusal text);
// the values are read exactly as a read of the list itself reads them. Read
// only: it has a type name (the list's) and unpack_value, nothing to pack.
template <typename E>
struct rmt_enumeration_list_reading_t
{
  std::vector<E> &values;
  std::vector<rmt_unknown_enumerator_t> &unknown;
};

// Whether T is one of the enumeration lists above.
template <typename T>
inline constexpr bool rmt_is_enumeration_list = false;

#define ORVN_DECLARE_LIST_CODEC(type) \
  RMT_DECLARE_VALUE_CODEC (std::vector<type>) \
  RMT_DECLARE_LIST_LENGTH (std::vector<type>) \
  template <> inline constexpr bool rmt_is_enumeration_list<std::vector<type>> = true; \
  template <> const char *rmt_type_name<rmt_enumeration_list_reading_t<type>> (); \
  template <> rmt_error_t unpack_value<rmt_enumeration_list_reading_t<type>> ( \
    packed_buffer &, rmt_enumeration_list_reading_t<type> &);
ORVN_SINGLE_VALUE_ENUMERATIONS (RMT_DECLARE_VALUE_CODEC)
ORVN_LIST_ENUMERATIONS (ORVN_DECLARE_LIST_CODEC)
#undef ORVN_DECLARE_LIST_CODEC
