#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/error_record.h"
#include "protocol/wire/actor_type.h"
#include "protocol/wire/api_enumerations.h"
#include "protocol/wire/name_value_map.h"
#include "foundation/vocabulary/error_catalogue.h"

class packed_buffer;

// Enumerations travel by name, never by number.
//
// A single value: u32 L (name length + 1), the name's bytes and a NUL. A
// reader that does not know the name fails with RMT_ERROR_BUFFER_WRONG_ENUM
// and stores the enumeration's INVALID value.
//
// A list of values: the sender's whole name list (int32 count, then each
// name as above, for the values 0 .. count-1), then the values as an int32
// list (int32 count, then each value unchecked). The reader translates each
// number through the sender's name for it, so peers that number differently
// or know different values still agree; a number whose name the reader does
// not know becomes INVALID.
//
// wire_enum_traits<E> describes one enumeration E:
//   type_name   the text that tags a single-value variable (a list variable
//               is tagged "std::vector<" type_name ">");
//   count       N: the named values lie below it, and N itself is INVALID;
//   name (v)    the value's name, or the fallback name for any other value;
//               constant text, never null.
template <typename E> struct wire_enum_traits;

#define ORVN_WIRE_ENUM_TRAITS(type, name_function, count_value)                         \
  template <> struct wire_enum_traits<type>                                              \
  {                                                                                       \
    static constexpr const char *type_name = #type;                                      \
    static constexpr int32_t count = static_cast<int32_t> (count_value);                 \
    static const char *name (int32_t value) { return name_function (static_cast<type> (value)); } \
  };

#define ORVN_NAMED_ENUMERATION_TRAITS(type, name_function, values, invalid, other_names) \
  ORVN_WIRE_ENUM_TRAITS (type, name_function, invalid)
ORVN_NAMED_ENUMERATION_LIST (ORVN_NAMED_ENUMERATION_TRAITS)
#undef ORVN_NAMED_ENUMERATION_TRAITS

ORVN_WIRE_ENUM_TRAITS (orvn_api_unit_system_t, orvn_api_unit_system_name, ORVN_API_UNIT_SYSTEM__INVALID)
ORVN_WIRE_ENUM_TRAITS (rmt_actor_type_t, rmt_actor_type_name, rmt_actor_type_t::INVALID)
// Error codes travel by name inside every error record.
ORVN_WIRE_ENUM_TRAITS (rmt_error_enum_t, rmt_error_name, RMT_ERROR_LAST_CODE + 1)

// The process-wide name-to-value map of E: the names of the values 0 .. N-1,
// except those that share the fallback name (gaps in the table, such as job
// state 3, so that the fallback name never reads as a value), built on first use under the run-time's guard for function-local statics
// (concurrent first callers wait; a failed build is retried by the next
// caller) and only read afterwards. Lives until the process ends.
template <typename E>
const name_value_map_t &enum_name_map ()
{
  static const name_value_map_t map
    = build_name_value_map (wire_enum_traits<E>::name, 0, wire_enum_traits<E>::count,
                            wire_enum_traits<E>::name (wire_enum_traits<E>::count));
  return map;
}

// The failure of a name that an enumeration does not know: code 26 with the
// text "Unknown enumeration value: '<name>' for type '<type name>'" (the
// format text passes through the message catalogue first).
rmt_error_t unknown_enumeration_error (std::string_view name, const char *type_name);

// Appends a single value's name at block.position. Never fails.
rmt_error_t pack_enumeration_name (packed_buffer &block, const char *name);

// Reads a single value at block.position. Fewer than 4 bytes left: 24 and
// `value` untouched. A zero length or one that runs past the block reads as
// the empty name (the cursor rests after the length field). The name's value
// in `map`, or `invalid` when it is not there, is stored in `value`; the
// latter fails with unknown_enumeration_error.
rmt_error_t unpack_enumeration_name (packed_buffer &block, const name_value_map_t &map, int32_t invalid,
                                     const char *type_name, int32_t &value);

// The single-value form of E.
template <typename E>
rmt_error_t pack_enumeration (packed_buffer &block, E value)
{
  return pack_enumeration_name (block, wire_enum_traits<E>::name (static_cast<int32_t> (value)));
}

template <typename E>
rmt_error_t unpack_enumeration (packed_buffer &block, E &value)
{
  using traits = wire_enum_traits<E>;
  int32_t number = static_cast<int32_t> (value);
  rmt_error_t result = unpack_enumeration_name (block, enum_name_map<E> (), traits::count, traits::type_name, number);
  value = static_cast<E> (number);
  return result;
}
