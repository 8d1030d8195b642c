/*
 * Encodes and decodes the dispatcher's own value types in the packed value block. Enumerations
 * travel as their names and are decoded by looking each name up, so an unknown name fails with an
 * unknown-enumeration error; sets travel as the list of their members' names. Record lists are a
 * 32-bit count followed by each record's fields, and every unpack reads in exactly the order its
 * pack writes. The feature list alone is wrapped in a nested message under the variable
 * "features".
 */
#include "events/dispatcher_value_codecs.h"

#include <string>
#include <utility>

#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/wire/typed_values.h"
#include "protocol/wire/wire_enumerations.h"
#include "protocol/wire/xml_message.h"

namespace
{

// Fewest bytes a record takes in the value block: an empty name or text is
// at least its 4-byte length, a vector at least its 4-byte count.
constexpr uint64_t qstat_update_min_size = 4 + 4;
// A version record packs a suffix and a presence name, each at least a 4-byte length, so 4 + 4 =
// 8.
constexpr uint64_t version_record_min_size = 4 + 4;
// An extended record adds the info text length and the capability vector count to the suffix and
// presence lengths: 4 + 4 + 4 + 4 = 16.
constexpr uint64_t version_ext_record_min_size = 4 + 4 + 4 + 4;

using name_function_t = const char *(*) (int32_t);
using lookup_function_t = int32_t (*) (std::string_view);

// The names of the members of a set, in ascending value order.
template <class Set>
std::vector<std::string> member_names (const Set &set, name_function_t name_of)
{
  std::vector<std::string> names;
  // Tests every value from 0 up to value_count - 1; a set holding values 0 and 2 gives {name_of
  // (0), name_of (2)}.
  for (int32_t value = 0; value < static_cast<int32_t> (Set::value_count); value++)
    if (set.test (static_cast<typename Set::value_type> (value)))
      names.push_back (name_of (value));
  return names;
}

// The set of the named members; unknown names are skipped.
template <class Set>
Set set_of_names (const std::vector<std::string> &names, lookup_function_t lookup)
{
  Set set;
  for (const std::string &name : names)
    set.set (static_cast<typename Set::value_type> (lookup (name)));
  return set;
}

// One value sent by its name.
template <class E>
rmt_error_t unpack_named (packed_buffer &block, lookup_function_t lookup, int32_t count, const char *type_name,
                          E &value)
{
  std::string name;
  rmt_error_t result = unpack_value<std::string> (block, name);
  if (!result.ok ())
    return result;
  // The lookup answers with the value count for a name it does not know: with three values an
  // unknown name gives 3, out of range for the cast below, so it is reported instead.
  int32_t found = lookup (name);
  if (found == count)
    return unknown_enumeration_error (name, type_name);
  value = static_cast<E> (found);
  return rmt_error_t ();
}

rmt_error_t pack_name (packed_buffer &block, const char *name)
{
  return pack_value<std::string> (block, name);
}

rmt_error_t unpack_presence (packed_buffer &block, version_presence_t &presence)
{
  return unpack_named (block, version_presence_by_name, version_presence_count, "version_presence_t", presence);
}

}

template <>
const char *rmt_type_name<dispatcher_feature_list> ()
{
  return "dispatcher_feature_list";
}

template <>
rmt_error_t pack_value<dispatcher_feature_list> (packed_buffer &block, const dispatcher_feature_list &features)
{
  xml_message_t nested;
  // The nested message takes the outer block's counts_only flag, so both work in the same mode.
  nested.value_block.counts_only = block.counts_only;
  // The feature names go under one variable, "features", the name the unpack below reads back.
  rmt_error_t result = nested.write_variable ("features", member_names (features, dispatcher_feature_name));
  if (!result.ok ())
    return result;
  return nested.pack (block);
}

// A nested message that does not unpack or parse has no variables: reading
// "features" then fails, and that is the result.
template <>
rmt_error_t unpack_value<dispatcher_feature_list> (packed_buffer &block, dispatcher_feature_list &features)
{
  xml_message_t nested;
  (void) nested.unpack (block);
  (void) nested.parse_xml ();
  std::vector<std::string> names;
  rmt_error_t result = nested.read_variable ("features", names);
  if (!result.ok ())
    return result;
  features = set_of_names<dispatcher_feature_list> (names, dispatcher_feature_by_name);
  return rmt_error_t ();
}

template <>
const char *rmt_type_name<qstat_update_type_set> ()
{
  return "enum_bitset<qstat_update_type_t>";
}

template <>
rmt_error_t pack_value<qstat_update_type_set> (packed_buffer &block, const qstat_update_type_set &kinds)
{
  // A set is written as its member names, so the receiver maps each name through its own lookup.
  return pack_value<std::vector<std::string>> (block, member_names (kinds, qstat_update_type_name));
}

template <>
rmt_error_t unpack_value<qstat_update_type_set> (packed_buffer &block, qstat_update_type_set &kinds)
{
  std::vector<std::string> names;
  rmt_error_t result = unpack_value<std::vector<std::string>> (block, names);
  if (!result.ok ())
    return result;
  kinds = set_of_names<qstat_update_type_set> (names, qstat_update_type_by_name);
  return rmt_error_t ();
}

template <>
const char *rmt_type_name<job_manager_type> ()
{
  return "job_manager_type";
}

template <>
rmt_error_t pack_value<job_manager_type> (packed_buffer &block, const job_manager_type &manager)
{
  // The manager is written as its name, read back by unpack_named with job_manager_type_count as
  // the unknown-name marker.
  return pack_name (block, job_manager_type_name (static_cast<int32_t> (manager)));
}

template <>
rmt_error_t unpack_value<job_manager_type> (packed_buffer &block, job_manager_type &manager)
{
  return unpack_named (block, job_manager_type_by_name, job_manager_type_count, "job_manager_type", manager);
}

template <>
const char *rmt_type_name<std::vector<qstat_update_t>> ()
{
  return "std::vector<qstat_update_t>";
}

template <>
rmt_error_t pack_value<std::vector<qstat_update_t>> (packed_buffer &block, const std::vector<qstat_update_t> &updates)
{
  // The count comes first; then each update is written as its type's name followed by its 32-bit
  // job id, the order the unpack reads.
  block.append_int32 (static_cast<int32_t> (updates.size ()));
  for (const qstat_update_t &update : updates)
    {
      rmt_error_t packed = pack_name (block, qstat_update_type_name (static_cast<int32_t> (update.update_type)));
      if (!packed.ok ())
        return packed;
      block.append_int32 (update.job_id);
    }
  return rmt_error_t ();
}

template <>
rmt_error_t unpack_value<std::vector<qstat_update_t>> (packed_buffer &block, std::vector<qstat_update_t> &updates)
{
  int32_t count = 0;
  rmt_error_t result = read_element_count (block, qstat_update_min_size, count);
  if (!result.ok ())
    return result;
  // The vector is sized to the count first, so each update is decoded in place; earlier contents
  // are kept only up to that size.
  updates.resize (static_cast<size_t> (count));
  for (qstat_update_t &update : updates)
    {
      result = unpack_named (block, qstat_update_type_by_name, qstat_update_type_count, "qstat_update_type_t",
                             update.update_type);
      if (!result.ok ())
        return result;
      // A job id that cannot be read because the block has run out is reported as
      // RMT_ERROR_BUFFER_TOO_SMALL.
      if (!block.read_int32 (update.job_id))
        return rmt_error_t (RMT_ERROR_BUFFER_TOO_SMALL);
    }
  return rmt_error_t ();
}

template <>
const char *rmt_type_name<version_record_list_t> ()
{
  return "version_record_list_t";
}

template <>
rmt_error_t pack_value<version_record_list_t> (packed_buffer &block, const version_record_list_t &records)
{
  // Each record is written as its suffix then its presence name; the unpack below reads them in
  // that order.
  block.append_int32 (static_cast<int32_t> (records.size ()));
  for (const version_record_t &record : records)
    {
      rmt_error_t packed = pack_value<std::string> (block, record.suffix);
      if (packed.ok ())
        packed = pack_name (block, version_presence_name (static_cast<int32_t> (record.presence)));
      if (!packed.ok ())
        return packed;
    }
  return rmt_error_t ();
}

// Each complete record is appended; records read before a failure stay.
template <>
rmt_error_t unpack_value<version_record_list_t> (packed_buffer &block, version_record_list_t &records)
{
  int32_t count = 0;
  rmt_error_t result = read_element_count (block, version_record_min_size, count);
  if (!result.ok ())
    return result;
  // Room is reserved for the records already present plus the new count, since the list is
  // appended to, not cleared.
  records.reserve (records.size () + static_cast<size_t> (count));
  for (int32_t i = 0; i < count; i++)
    {
      version_record_t record;
      result = unpack_value<std::string> (block, record.suffix);
      if (result.ok ())
        result = unpack_presence (block, record.presence);
      if (!result.ok ())
        return result;
      records.push_back (std::move (record));
    }
  return rmt_error_t ();
}

template <>
const char *rmt_type_name<std::vector<version_ext_record_t>> ()
{
  return "std::vector<version_ext_record_t>";
}

template <>
rmt_error_t pack_value<std::vector<version_ext_record_t>> (packed_buffer &block,
                                                           const std::vector<version_ext_record_t> &records)
{
  // Four fields per record, in the order suffix, presence name, info text, capability names; any
  // failure stops at once.
  block.append_int32 (static_cast<int32_t> (records.size ()));
  for (const version_ext_record_t &record : records)
    {
      rmt_error_t packed = pack_value<std::string> (block, record.suffix);
      if (packed.ok ())
        packed = pack_name (block, version_presence_name (static_cast<int32_t> (record.presence)));
      if (packed.ok ())
        packed = pack_value<std::string> (block, record.info_text);
      if (packed.ok ())
        packed = pack_value<std::vector<std::string>> (block, record.capability_names);
      if (!packed.ok ())
        return packed;
    }
  return rmt_error_t ();
}

template <>
rmt_error_t unpack_value<std::vector<version_ext_record_t>> (packed_buffer &block,
                                                             std::vector<version_ext_record_t> &records)
{
  int32_t count = 0;
  rmt_error_t result = read_element_count (block, version_ext_record_min_size, count);
  if (!result.ok ())
    return result;
  // The vector is sized to the count, and each record is replaced only once all four of its parts
  // have decoded into the locals below.
  records.resize (static_cast<size_t> (count));
  for (version_ext_record_t &record : records)
    {
      std::string suffix;
      version_presence_t presence = version_presence_t::none;
      std::string info_text;
      std::vector<std::string> capability_names;
      result = unpack_value<std::string> (block, suffix);
      if (result.ok ())
        result = unpack_presence (block, presence);
      if (result.ok ())
        result = unpack_value<std::string> (block, info_text);
      if (result.ok ())
        result = unpack_value<std::vector<std::string>> (block, capability_names);
      if (!result.ok ())
        return result;
      // The record is rebuilt from its four parts, passed in wire order to the constructor.
      record = version_ext_record_t (std::move (suffix), presence, std::move (info_text), std::move (capability_names));
    }
  return rmt_error_t ();
}
