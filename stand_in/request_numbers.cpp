/*
 * Refuses a request that holds a non-finite double, without ever treating such a double as a
 * number. check_request_numbers visits the request as its listed class and walks each variable.
 * check_variable picks out double and vector-of-double members, and first_non_finite finds the
 * first bad value by its bits. refusal then turns that value into an RMT_ERROR_WRONG_REQUEST_DATA
 * error, worded from the value_words table. The shared result carries the first refusal and ends
 * the walk.
 */
#include "stand_in/request_numbers.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "foundation/vocabulary/rmt_error_codes.h"
#include "stand_in/listed_events.h"

namespace
{

// The exponent field of an IEEE-754 double; when all its bits are set, the value is an infinity or
// a NaN.
constexpr std::uint64_t exponent_bits = 0x7FF0000000000000u;
constexpr std::uint64_t sign_bit = 0x8000000000000000u;

std::uint64_t bits_of (double value)
{
  std::uint64_t bits;
  // memcpy reads the representation without any floating-point operation, so a signalling NaN
  // raises nothing here.
  std::memcpy (&bits, &value, sizeof bits);
  return bits;
}

// What the user knows a request's value as, by event and wire name.
struct value_words_t
{
  int32_t event_id;
  std::string_view variable;
  const char *words;
};

// Matched on both event id and wire name; a pair that has no entry here falls back to the quoted
// wire name.
const value_words_t value_words[] = {
  {RMT_EVENT_ENABLE_PRODUCER_LIMITS, "limit_values", "producer limit value"},
  {RMT_EVENT_ENABLE_INJECTOR_LIMITS, "limit_values", "injector limit value"},
  {RMT_EVENT_SET_WELL_EFFICIENCY_FACTORS, "wefac_values", "efficiency factor"},
  {RMT_EVENT_SET_INJECTED_GAS_COMPOSITION, "component_mole_fractions", "injected gas mole fraction"},
  {RMT_EVENT_SET_INJECTOR_THERMAL_PARAMETERS, "values", "thermal parameter value"},
  {RMT_EVENT_GET_SPECIFIC_RATE_BHP_IPR, "rates", "IPR rate"},
};

rmt_error_t refusal (int32_t event_id, const char *variable, double value)
{
  // Default wording, such as "'param_values' value"; the loop below replaces it when an entry
  // matches both keys.
  std::string what = fmt::format ("'{}' value", variable);
  for (const value_words_t &entry : value_words)
    if (entry.event_id == event_id && entry.variable == variable)
      what = entry.words;
  return rmt_error_t (RMT_ERROR_WRONG_REQUEST_DATA,
                      fmt::format ("{} {} is not a number", what, non_finite_word (value)));
}

// The first value of one variable that is not a finite number.
const double *first_non_finite (const double &value) { return is_finite_number (value) ? nullptr : &value; }

// Returns a pointer into the list so that the refusal words the exact offending value; null for an
// empty list or one that is all finite.
const double *first_non_finite (const std::vector<double> &values)
{
  for (const double &value : values)
    if (!is_finite_number (value))
      return &value;
  return nullptr;
}

// One variable of the event; false once one is refused.
template <class Event, class Field>
bool check_variable (const Event &event, const Field &field, rmt_error_t &result)
{
  using member_t = std::remove_cvref_t<decltype (event.*field.member)>;
  // Members of other types skip the check and fall through to the return, so an earlier refusal
  // still ends the walk.
  if constexpr (std::is_same_v<member_t, double> || std::is_same_v<member_t, std::vector<double>>)
    if (const double *bad = first_non_finite (event.*field.member))
      result = refusal (event.id, field.name, *bad);
  return result.ok ();
}

}

// Finite exactly when the exponent bits are not all set: 1.0 is 0x3FF0000000000000, which differs
// from the mask under it, so it passes; zeros and subnormals pass too.
bool is_finite_number (double value) { return (bits_of (value) & exponent_bits) != exponent_bits; }

std::string non_finite_word (double value)
{
  const std::uint64_t bits = bits_of (value);
  // With the sign masked off, only an infinity equals the bare exponent mask; any nonzero fraction
  // bit makes the value a NaN.
  if ((bits & ~sign_bit) != exponent_bits)
    return "nan";
  return (bits & sign_bit) != 0 ? "-inf" : "inf";
}

rmt_error_t check_request_numbers (const rmt_event_t &request)
{
  // Starts as success and is replaced only by a refusal, so a request without a bad double answers
  // success.
  rmt_error_t result;
  (void) visit_as_listed_class (request, [&] (const auto &event) {
    (void) for_each_variable (event, [&] (const auto &self, const auto &field) {
      return check_variable (self, field, result);
    });
  });
  return result;
}
