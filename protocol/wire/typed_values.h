#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/orvn_string.h"
#include "orvapi/Orvapi_version.h"
#include "protocol/wire/actor_type.h"
#include "protocol/wire/value_codec.h"

// The basic value types of message variables: type names and encodings in
// the value block (integers little-endian; "count" is an int32 number of
// elements, written as the low 32 bits of the container's size).
//
//   "int"              int32_t: 4 bytes
//   "rmt_actor_id_t"   rmt_actor_id_value_t: 4 bytes, as "int"
//   "bool"             bool: int32 1 or 0; any non-zero int32 reads as true
//   "char"             char: 1 byte
//   "double"           double: 8 raw IEEE-754 bytes
//   "string"           std::string: string form, read leniently
//   "orvn_string"      orvn_string: string form, read strictly
//   "orvn_api_version_t"  Orvapi_version_t: int32 major, then int32 minor
//   "std::vector<int>"          std::vector<int32_t> and rmt_job_id_list_t
//   "std::vector<double>"       std::vector<double>
//   "std::vector<std::string>"  std::vector<std::string> (lenient elements)
//   "std::vector<orvn_string>"  std::vector<orvn_string> (strict elements)
//   "std::map<std::string,int>" rmt_string_int_map_t: count, then pairs of
//                               key (lenient) and int32 in key order
//
// String form: u32 L counting a NUL, then the text and the NUL; L = 0
// stands for a null text. A byte string ("string", its vectors and the map's
// keys) is written whole, NULs inside included, so that what a lenient read
// took is written back byte for byte (keys "a" and "a\0" stay two keys); an
// orvn_string is a C text and ends at its first NUL.
// Lenient read: fewer than 4 bytes fail with 24; L = 0 or L past the block
// succeeds and leaves the target as it was (cursor after the length field);
// otherwise the target becomes the L - 1 bytes that follow.
// Strict read: fewer than 4 bytes, L = 0 or L past the block fail with 24;
// otherwise the text up to the first NUL among the L bytes.
//
// Containers: a vector's count is refused with 24, before the target is
// touched, when it is negative or when that many elements of their smallest
// encoding cannot fit in the bytes left; otherwise the target is resized to
// the count (new elements 0, empty, or -1 for job ids) and the elements are
// read into place up to the first failure (24), which leaves the elements
// read so far and the rest as resized. A map's negative count is refused
// with 24 before the map is touched; otherwise the map is cleared first,
// pairs read before a failure stay, a later pair replaces an earlier one of
// the same key.
//
// Every failure here is RMT_ERROR_BUFFER_TOO_SMALL (24) without text; a
// fixed-size value that fails leaves its target untouched. Stateless;
// thread-safe.

// An actor id as a variable value: encoded as "int", tagged
// "rmt_actor_id_t". Converts to and from rmt_actor_id_t.
struct rmt_actor_id_value_t
{
  rmt_actor_id_t id = rmt_no_actor_id;

  rmt_actor_id_value_t () = default;
  rmt_actor_id_value_t (rmt_actor_id_t id_) : id (id_) {}
  operator rmt_actor_id_t () const { return id; }
};

// A list of job ids: encoded and tagged as "std::vector<int>"; elements that
// a read adds before filling them are -1, not 0.
struct rmt_job_id_list_t
{
  std::vector<int32_t> ids;

  bool operator== (const rmt_job_id_list_t &other) const = default;
};

// Keys in byte-wise order.
using rmt_string_int_map_t = std::map<std::string, int32_t>;

RMT_DECLARE_VALUE_CODEC (int32_t)
RMT_DECLARE_VALUE_CODEC (rmt_actor_id_value_t)
RMT_DECLARE_VALUE_CODEC (bool)
RMT_DECLARE_VALUE_CODEC (char)
RMT_DECLARE_VALUE_CODEC (double)
RMT_DECLARE_VALUE_CODEC (std::string)
RMT_DECLARE_VALUE_CODEC (orvn_string)
RMT_DECLARE_VALUE_CODEC (Orvapi_version_t)
RMT_DECLARE_VALUE_CODEC (std::vector<int32_t>)
RMT_DECLARE_VALUE_CODEC (rmt_job_id_list_t)
RMT_DECLARE_VALUE_CODEC (std::vector<double>)
RMT_DECLARE_VALUE_CODEC (std::vector<std::string>)
RMT_DECLARE_VALUE_CODEC (std::vector<orvn_string>)
RMT_DECLARE_VALUE_CODEC (rmt_string_int_map_t)
RMT_DECLARE_LIST_LENGTH (std::vector<int32_t>)
RMT_DECLARE_LIST_LENGTH (std::vector<double>)
RMT_DECLARE_LIST_LENGTH (std::vector<std::string>)
RMT_DECLARE_LIST_LENGTH (std::vector<orvn_string>)

// Reads a container's element count at block.position for elements whose
// encoding takes at least min_element_size bytes. Fewer than 4 bytes, a
// negative count, or more elements than the bytes left after the count
// could hold: 24, and nothing has been allocated. On success the cursor
// stands after the count. For codecs of containers built on these types.
rmt_error_t read_element_count (packed_buffer &block, uint64_t min_element_size, int32_t &count);

// The strict string read of "orvn_string" into a byte string.
rmt_error_t unpack_strict_string (packed_buffer &block, std::string &text);
