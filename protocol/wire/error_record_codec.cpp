/*
 * Packs an error record as its code's enumeration name followed by its text as a string. It reads
 * the record back the same way, assigning the target only after both parts have been read.
 */
#include "protocol/wire/error_record_codec.h"

#include <string>

#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/wire/wire_enumerations.h"

template <> const char *rmt_type_name<rmt_error_t> ()
{
  return "rmt_error_t";
}

template <> rmt_error_t pack_value<rmt_error_t> (packed_buffer &block, const rmt_error_t &value)
{
  rmt_error_t packed = pack_enumeration (block, static_cast<rmt_error_enum_t> (value.code));
  if (!packed.ok ())
    return packed;
  block.append_string (value.text ? value.text : "");
  return rmt_error_t ();
}

template <> rmt_error_t unpack_value<rmt_error_t> (packed_buffer &block, rmt_error_t &value)
{
  rmt_error_enum_t code = RMT_ERROR_OK;
  rmt_error_t result = unpack_enumeration (block, code);
  if (!result.ok ())
    return result;
  std::string text;
  if (block.read_string (text) < 0)
    return rmt_error_t (RMT_ERROR_BUFFER_TOO_SMALL);
  // An empty text gives a record built from the code alone, so a null text that was sent as empty
  // comes back as no text.
  value = text.empty () ? rmt_error_t (code) : rmt_error_t (code, text);
  return rmt_error_t ();
}
