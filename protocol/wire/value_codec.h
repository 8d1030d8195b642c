#pragma once

#include "foundation/error_record.h"
#include "foundation/packed_buffer.h"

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
// Hidden explicitly: an instance such as rmt_type_name<Orvapi_version_t>
// names an exported type and would otherwise be exported with it.
#define RMT_VALUE_CODEC_HIDDEN __attribute__ ((visibility ("hidden")))

template <typename T> RMT_VALUE_CODEC_HIDDEN const char *rmt_type_name ();
template <typename T> RMT_VALUE_CODEC_HIDDEN rmt_error_t pack_value (packed_buffer &block, const T &value);
template <typename T> RMT_VALUE_CODEC_HIDDEN rmt_error_t unpack_value (packed_buffer &block, T &value);

// The list types that answers deliver into callers' arrays also provide
//
//   unpack_list_length<T> (b, n)   the element count of the list encoded at
//                                  b.position, read without decoding (or
//                                  allocating) a single element: a count the
//                                  bytes left cannot hold fails as
//                                  unpack_value would (24); the cursor is
//                                  left anywhere.
//
// so that a receiver can refuse a list longer than its destination before
// it costs anything.
template <typename T> RMT_VALUE_CODEC_HIDDEN rmt_error_t unpack_list_length (packed_buffer &block, uint64_t &length);

// Declares the three specialisations for one value type (the type may hold
// commas).
#define RMT_DECLARE_VALUE_CODEC(...)                                                    \
  template <> const char *rmt_type_name<__VA_ARGS__> ();                                \
  template <> rmt_error_t pack_value<__VA_ARGS__> (packed_buffer &, const __VA_ARGS__ &); \
  template <> rmt_error_t unpack_value<__VA_ARGS__> (packed_buffer &, __VA_ARGS__ &);

// Declares unpack_list_length for one list type (the type may hold commas).
#define RMT_DECLARE_LIST_LENGTH(...) \
  template <> rmt_error_t unpack_list_length<__VA_ARGS__> (packed_buffer &, uint64_t &);
