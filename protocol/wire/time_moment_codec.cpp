/*
 * Packs a time moment as a nested message of six variables and reads it back through the same
 * walk, so visit_fields alone fixes their names and order. The month travels as its name and is
 * mapped back through a table of the names of month_first up to month_invalid - 1.
 */
#include "protocol/wire/time_moment_codec.h"

#include <string>

#include "protocol/wire/api_enumerations.h"
#include "protocol/wire/name_value_map.h"
#include "protocol/wire/typed_values.h"
#include "protocol/wire/xml_message.h"

namespace
{

const name_value_map_t &month_name_map ()
{
  // month_invalid is the end bound, so its own name is not in the map; an unknown name takes
  // month_invalid as the fallback of the find below.
  static const name_value_map_t map = build_name_value_map (month_name, month_first, month_invalid);
  return map;
}

// The six values as they travel.
struct wire_moment_t
{
  int32_t year = 0;
  std::string month;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
};

// Calls visit (name, field) for the six variables in their order on the
// wire, up to the first failure.
template <typename Moment, typename Visit>
rmt_error_t visit_fields (Moment &moment, Visit visit)
{
  rmt_error_t result = visit ("year", moment.year);
  if (result.ok ())
    result = visit ("month", moment.month);
  if (result.ok ())
    result = visit ("day", moment.day);
  if (result.ok ())
    result = visit ("hour", moment.hour);
  if (result.ok ())
    result = visit ("minute", moment.minute);
  if (result.ok ())
    result = visit ("second", moment.second);
  return result;
}

}

template <> const char *rmt_type_name<orvn_api_time_moment_p> ()
{
  return "orvn_api_time_moment_p";
}

template <>
rmt_error_t pack_value<orvn_api_time_moment_p> (packed_buffer &block, const orvn_api_time_moment_p &value)
{
  const time_moment_record &record = value.record ();
  const wire_moment_t moment {value.get_year (), month_name (value.get_month ()), value.get_day (),
                              record.hour, record.minute, record.second};
  xml_message_t nested;
  // A generic lambda, so each field reaches the write_variable overload for its own type.
  rmt_error_t result = visit_fields (moment, [&nested] (const char *name, const auto &field) {
    return nested.write_variable (name, field);
  });
  if (!result.ok ())
    return result;
  return nested.pack (block);
}

template <>
rmt_error_t unpack_value<orvn_api_time_moment_p> (packed_buffer &block, orvn_api_time_moment_p &value)
{
  // A nested message that does not unpack or parse fails in the reads below.
  xml_message_t nested;
  (void) nested.unpack (block);
  (void) nested.parse_xml ();
  wire_moment_t moment;
  rmt_error_t result = visit_fields (moment, [&nested] (const char *name, auto &field) {
    return nested.read_variable (name, field);
  });
  // Returning before any setter runs keeps the record unchanged when a variable cannot be read.
  if (!result.ok ())
    return result;

  value.set_year (moment.year);
  value.set_month (month_name_map ().find (moment.month, month_invalid));
  value.set_day (moment.day);
  time_moment_record &record = value.record ();
  record.hour = moment.hour;
  record.minute = moment.minute;
  record.second = moment.second;
  // The validation's text is dropped; only its code is passed back.
  return rmt_error_t (value.is_valid ().code);
}
