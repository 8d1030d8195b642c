#include "stand_in/request_numbers.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "events/dispatcher_classes.h"
#include "events/gui_con_ext_api_classes.h"
#include "events/gui_ext_api_classes.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/base_event_classes.h"

namespace
{

constexpr std::uint64_t exponent_bits = 0x7FF0000000000000u;
constexpr std::uint64_t sign_bit = 0x8000000000000000u;

std::uint64_t bits_of (double value)
{
  std::uint64_t bits;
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
  std::string what = fmt::format ("'{}' value", variable);
  for (const value_words_t &entry : value_words)
    if (entry.event_id == event_id && entry.variable == variable)
      what = entry.words;
  return rmt_error_t (RMT_ERROR_WRONG_REQUEST_DATA,
                      fmt::format ("{} {} is not a number", what, non_finite_word (value)));
}

// The first value of one variable that is not a finite number.
const double *first_non_finite (const double &value) { return is_finite_number (value) ? nullptr : &value; }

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
  if constexpr (std::is_same_v<member_t, double> || std::is_same_v<member_t, std::vector<double>>)
    if (const double *bad = first_non_finite (event.*field.member))
      result = refusal (event.id, field.name, *bad);
  return result.ok ();
}

template <class Event>
rmt_error_t check_variables (const Event &event)
{
  rmt_error_t result;
  std::apply ([&] (const auto &...field) { (void) (check_variable (event, field, result) && ...); },
              Event::fields ());
  return result;
}

// The check of the listed class the request is of; nothing for others.
template <class... E>
rmt_error_t check_listed (rmt_event_class_list<E...>, const rmt_event_t &request)
{
  rmt_error_t result;
  auto try_class = [&] (auto *type) {
    using event_t = std::remove_pointer_t<decltype (type)>;
    if (request.id != event_t::event_id)
      return false;
    if (const auto *event = dynamic_cast<const event_t *> (&request))
      result = check_variables (*event);
    return true;
  };
  (void) (try_class (static_cast<E *> (nullptr)) || ...);
  return result;
}

using checked_event_classes
  = rmt_joined_event_class_lists_t<rmt_gui_con_ext_api_event_classes, rmt_gui_ext_api_event_classes,
                                   rmt_dispatcher_event_classes, rmt_base_event_classes>;

}

bool is_finite_number (double value) { return (bits_of (value) & exponent_bits) != exponent_bits; }

std::string non_finite_word (double value)
{
  const std::uint64_t bits = bits_of (value);
  if ((bits & ~sign_bit) != exponent_bits)
    return "nan";
  return (bits & sign_bit) != 0 ? "-inf" : "inf";
}

rmt_error_t check_request_numbers (const rmt_event_t &request)
{
  return check_listed (checked_event_classes (), request);
}
