/*
 * Sends an enumeration value as its name and reads it back by looking the name up in a name map,
 * failing with code 26 when the name is unknown. The text of that failure comes from the message
 * catalogue, with a fixed text used when the translation cannot be formatted.
 */
#include "protocol/wire/wire_enumerations.h"

#include <string>

#include <fmt/format.h>

#include "foundation/message_catalogue.h"
#include "foundation/packed_buffer.h"

rmt_error_t unknown_enumeration_error (std::string_view name, const char *type_name)
{
  // fmt::runtime is needed because the format text is only known at run time, so bad placeholders
  // throw format_error here instead of being caught when compiling.
  const char *format = translate_message ("Unknown enumeration value: '{}' for type '{}'");
  std::string text;
  try
    {
      text = fmt::format (fmt::runtime (format), name, type_name);
    }
  catch (const fmt::format_error &)
    {
      // A translation with broken placeholders: keep the known-good text.
      text = fmt::format ("Unknown enumeration value: '{}' for type '{}'", name, type_name);
    }
  return make_error_with_text (RMT_ERROR_BUFFER_WRONG_ENUM, text);
}

rmt_error_t pack_enumeration_name (packed_buffer &block, const char *name)
{
  block.append_string (name);
  return rmt_error_t ();
}

rmt_error_t unpack_enumeration_name (packed_buffer &block, const name_value_map_t &map, int32_t invalid,
                                     const char *type_name, int32_t &value)
{
  std::string name;
  // A negative result means fewer than 4 bytes were left for the length, and `value` keeps what it
  // held.
  if (block.read_string (name) < 0)
    return rmt_error_t (RMT_ERROR_BUFFER_TOO_SMALL);
  // The map answers `invalid` for an unknown name, so `value` holds INVALID even when this call
  // fails.
  value = map.find (name, invalid);
  if (value == invalid)
    return unknown_enumeration_error (name, type_name);
  return rmt_error_t ();
}
