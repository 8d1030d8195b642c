/*
 * Encodes empty_name_list_t under the wire type of a string vector: it writes the length, then
 * that many empty strings, without ever building the list.
 */
#include "stand_in/empty_name_list.h"

#include <vector>

#include "foundation/orvn_string.h"
#include "protocol/wire/typed_values.h"

template <> const char *rmt_type_name<empty_name_list_t> ()
{
  return rmt_type_name<std::vector<orvn_string>> ();
}

template <> rmt_error_t pack_value<empty_name_list_t> (packed_buffer &block, const empty_name_list_t &list)
{
  block.append_int32 (list.length);
  for (int32_t i = 0; i < list.length; i++)
    block.append_string ("");
  return rmt_error_t ();
}
