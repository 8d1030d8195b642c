#pragma once

#include <cstdint>

#include "foundation/error_record.h"
#include "foundation/packed_buffer.h"
#include "protocol/wire/value_codec.h"

// A list of empty names as it travels (a std::vector<orvn_string> on the
// wire), written without the list: only its length is held, so an answer
// can announce millions of names for the cost of their bytes. For answers
// that lie, in the tests of clients that must not trust them; written only,
// never read.
struct empty_name_list_t
{
  int32_t length = 0;
};

template <> const char *rmt_type_name<empty_name_list_t> ();
template <> rmt_error_t pack_value<empty_name_list_t> (packed_buffer &block, const empty_name_list_t &list);
