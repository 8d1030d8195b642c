/*
 * Builds one name table per enumeration at compile time and answers name lookups from it. The
 * header's enumeration list expands here into one function per enumeration. Each table is filled
 * from the enumerator names, then the INVALID slot gets the INVALID enumerator's own name, and
 * then the listed other names are applied, so a listed name overrides both. month_name uses the
 * same table type with fixed abbreviations, and unit system names come from the common library.
 */
#include "protocol/wire/api_enumerations.h"

#include "foundation/unit_systems.h"

namespace
{

// Names indexed by value for 0 .. invalid; names[invalid] is the fallback
// name, which unnamed values (null entries) and values outside get.
template <int32_t invalid>
struct name_array_t
{
  // Empty braces make every slot null, which find treats as unnamed.
  const char *names[invalid + 1] = {};

  const char *find (int32_t value) const
  {
    const char *name = value >= 0 && value < invalid ? names[value] : nullptr;
    return name ? name : names[invalid];
  }
};

}

#define ORVN_ENUMERATOR_NAME_ENTRY(value, enumerator) array.names[value] = #enumerator;
#define ORVN_OTHER_NAME_ENTRY(value, name) array.names[value] = name;
// Other names are applied last, so they can replace the fallback too: RMT_NOTIFICATION_INVALID is
// 9 and is renamed "", so the unnamed 6, or 42, also give "".
#define ORVN_DEFINE_NAME_FUNCTION(type, name_function, values, invalid, other_names) \
  const char *name_function (int32_t value)                                          \
  {                                                                                  \
    static constexpr name_array_t<invalid> names = [] {                              \
      name_array_t<invalid> array;                                                   \
      values (ORVN_ENUMERATOR_NAME_ENTRY)                                            \
      array.names[invalid] = #invalid;                                               \
      other_names (ORVN_OTHER_NAME_ENTRY)                                            \
      return array;                                                                  \
    }();                                                                             \
    return names.find (value);                                                       \
  }
ORVN_NAMED_ENUMERATION_LIST (ORVN_DEFINE_NAME_FUNCTION)
#undef ORVN_DEFINE_NAME_FUNCTION
#undef ORVN_OTHER_NAME_ENTRY
#undef ORVN_ENUMERATOR_NAME_ENTRY

const char *month_name (int32_t month)
{
  static constexpr name_array_t<month_invalid> names = [] {
    name_array_t<month_invalid> array;
    const char *const abbreviations[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Slot 0 stays null, so month 0 falls back to "INVALID" like 13 and -1.
    for (int32_t month = month_first; month < month_invalid; month++)
      array.names[month] = abbreviations[month - month_first];
    array.names[month_invalid] = "INVALID";
    return array;
  }();
  return names.find (month);
}

// Ties the API's unit values to units_system_t, so the cast below names the same system.
static_assert (ORVN_API_UNIT_SYSTEM__LAB == static_cast<int32_t> (units_system_t::LAB)
               && ORVN_API_UNIT_SYSTEM__INVALID == static_cast<int32_t> (units_system_t::COUNT));

const char *orvn_api_unit_system_name (int32_t value)
{
  bool listed = value >= 0 && value < ORVN_API_UNIT_SYSTEM__INVALID;
  const char *name = units_system_name (listed ? static_cast<units_system_t> (value) : units_system_t::COUNT);
  // An empty name from units_system_name is replaced by the fallback text.
  return *name ? name : "units_system_t::COUNT";
}
