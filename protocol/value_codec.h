#pragma once

#include "foundation/error_record.h"
#include "protocol/packed_buffer.h"

// The three operations every value type that travels as a message variable
// provides, each as an explicit specialisation declared next to the type's
// codec and defined in a source file:
//
//   rmt_type_name<T> ()      the type-name text tagging the value on the
//                            wire, compared byte for byte by readers;
//                            constant text, never null.
//   pack_value<T> (b, v)     appends v's encoding at b.position.
//   unpack_value<T> (b, v)   reads the encoding at b.position and moves the
//                            cursor past it; on failure v is left as the
//                            value's codec states.
//
// All return error records; code 0 is success. A value type that has no
// specialisation fails to link. Stateless; thread-safe unless a codec says
// otherwise.
template <typename T> const char *rmt_type_name ();
template <typename T> rmt_error_t pack_value (packed_buffer &block, const T &value);
template <typename T> rmt_error_t unpack_value (packed_buffer &block, T &value);
