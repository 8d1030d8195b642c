#pragma once

// Every value type of this layer that an event writes and reads as a
// message variable, with xml_message_t::write_variable and read_variable:
//
//   basic types, strings, versions, vectors and the string-to-int map
//                                               protocol/wire/typed_values.h
//   "bit_array"                                 protocol/wire/bit_array_codec.h
//   "rmt_error_t"                               protocol/wire/error_record_codec.h
//   "orvn_api_time_moment_p"                    protocol/wire/time_moment_codec.h
//   enumerations sent by name, single and lists  protocol/wire/enumeration_codecs.h

#include "protocol/wire/bit_array_codec.h"
#include "protocol/wire/enumeration_codecs.h"
#include "protocol/wire/error_record_codec.h"
#include "protocol/wire/time_moment_codec.h"
#include "protocol/wire/typed_values.h"
#include "protocol/wire/xml_message.h"
