/*
 * Builds, at compile time, lookup arrays from value to name for the protocol's named enumerations
 * and for months. Each generated function answers with a fallback for any value that is out of
 * range or has no entry. Unit-system names are instead taken from units_system_name after the API
 * value is checked against the API's own range.
 */
#include "protocol/api_enumerations.h"

#include "foundation/unit_systems.h"

namespace
{

// Names indexed by value, for values 0 .. count-1; unlisted values hold null.
template <int32_t count>
struct name_array_t
{
  const char *names[count] = {};

  const char *find (int32_t value, const char *fallback) const
  {
    // Negative values and values at or above count never index the array; -1 and count itself both
    // give the fallback.
    const char *name = value >= 0 && value < count ? names[value] : nullptr;
    return name ? name : fallback;
  }
};

}

// The array is sized by the INVALID enumerator, which follows the last
// listed value.
#define ORVN_NAME_ARRAY_ENTRY(value, enumerator, name) array.names[value] = name;
// For each entry of ORVN_NAMED_ENUMERATION_LIST, this defines a name function whose static
// constexpr array is filled by an immediately invoked lambda. The array is therefore complete at
// compile time, and lookups need neither a lock nor a first-call initialisation. The INVALID
// enumerator and anything above it get the fallback.
#define ORVN_DEFINE_NAME_FUNCTION(type, name_function, table, invalid, fallback) \
  const char *name_function (int32_t value)                                      \
  {                                                                              \
    static constexpr name_array_t<invalid> names = [] {                          \
      name_array_t<invalid> array;                                               \
      table (ORVN_NAME_ARRAY_ENTRY)                                              \
      return array;                                                              \
    }();                                                                         \
    return names.find (value, fallback);                                         \
  }
ORVN_NAMED_ENUMERATION_LIST (ORVN_DEFINE_NAME_FUNCTION)
#undef ORVN_DEFINE_NAME_FUNCTION
#undef ORVN_NAME_ARRAY_ENTRY

const char *month_name (int32_t month)
{
  static constexpr name_array_t<month_invalid> names = [] {
    name_array_t<month_invalid> array;
    const char *const abbreviations[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Values below month_first keep null entries, so they report "INVALID" just like month_invalid
    // does.
    for (int32_t month = month_first; month < month_invalid; month++)
      array.names[month] = abbreviations[month - month_first];
    return array;
  }();
  return names.find (month, "INVALID");
}

// Pins two points of the mapping, LAB and the count, so the cast below converts each listed API
// value to a unit system; if either drifts, the build fails.
static_assert (ORVN_API_UNIT_SYSTEM__LAB == static_cast<int32_t> (units_system_t::LAB)
               && ORVN_API_UNIT_SYSTEM__INVALID == static_cast<int32_t> (units_system_t::COUNT));

const char *orvn_api_unit_system_name (int32_t value)
{
  bool listed = value >= 0 && value < ORVN_API_UNIT_SYSTEM__INVALID;
  const char *name = units_system_name (listed ? static_cast<units_system_t> (value) : units_system_t::COUNT);
  // Unlisted values are looked up as COUNT, and an empty name from that lookup is replaced by the
  // literal text.
  return *name ? name : "units_system_t::COUNT";
}
