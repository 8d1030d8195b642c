/*
 * Encodes each enumeration listed in the header as a message variable. Single values go through
 * pack_enumeration and unpack_enumeration. A list is packed as the sender's whole name table, then
 * its values as int32 numbers. A read builds a translation table from each sender index to the
 * reader's value with the same name, so two sides that number the same names differently still
 * agree. The macros at the end give each listed type its rmt_type_name, pack_value, unpack_value
 * and unpack_list_length, plus the reading variant that also records unknown entries.
 */
#include "protocol/wire/enumeration_codecs.h"

#include <string>

#include "foundation/packed_buffer.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

// The names of the values 0 .. N-1 as a sender lists them; built once.
template <typename E>
const std::vector<std::string> &enumeration_name_list ()
{
  // The lambda runs once, under the guarded initialisation of the static. Entry i is the name that
  // a peer's number i is matched against.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    list.reserve (wire_enum_traits<E>::count);
    for (int32_t value = 0; value < wire_enum_traits<E>::count; value++)
      list.emplace_back (wire_enum_traits<E>::name (value));
    return list;
  }();
  return names;
}

template <typename E>
rmt_error_t pack_enumeration_list (packed_buffer &block, const std::vector<E> &values)
{
  // The name table goes first even for an empty list, so a reader can translate numbers without
  // sharing the sender's numbering.
  rmt_error_t result = pack_value (block, enumeration_name_list<E> ());
  if (!result.ok ())
    return result;
  // Each enumerator is copied into a temporary int32_t vector, which the "std::vector<int>" codec
  // then packs.
  return pack_value (block, std::vector<int32_t> (values.begin (), values.end ()));
}

// For each of the sender's names, the reader's value of it (INVALID when the
// reader does not know it).
std::vector<int32_t> translation_table (const std::vector<std::string> &sender_names, const name_value_map_t &map,
                                        int32_t invalid)
{
  std::vector<int32_t> table;
  table.reserve (sender_names.size ());
  for (const std::string &name : sender_names)
    table.push_back (map.find (name, invalid));
  return table;
}

// Appends the entries; with `unknown`, also notes each entry that becomes
// INVALID with the number that came.
template <typename E>
rmt_error_t unpack_enumeration_list (packed_buffer &block, std::vector<E> &values,
                                     std::vector<rmt_unknown_enumerator_t> *unknown = nullptr)
{
  std::vector<std::string> sender_names;
  // Both lists are read before anything is appended, so a short block leaves `values` as it was.
  rmt_error_t result = unpack_value (block, sender_names);
  if (!result.ok ())
    return result;
  std::vector<int32_t> numbers;
  result = unpack_value (block, numbers);
  if (!result.ok ())
    return result;

  // count is one past the last named value, and it serves as the INVALID marker both in the table
  // and in the output.
  const int32_t invalid = wire_enum_traits<E>::count;
  std::vector<int32_t> table = translation_table (sender_names, enum_name_map<E> (), invalid);
  values.reserve (values.size () + numbers.size ());
  for (int32_t number : numbers)
    {
      // Numbers below zero or at least the sender's name count fall outside the table. With three
      // sender names, both -1 and 3 become INVALID.
      bool known = number >= 0 && static_cast<size_t> (number) < table.size ();
      const int32_t value = known ? table[number] : invalid;
      if (unknown && value == invalid)
        unknown->push_back ({nullptr, static_cast<uint32_t> (values.size ()), number});
      values.push_back (static_cast<E> (value));
    }
  // Unknown entries never fail the read; they show up only in `unknown`, when it is given.
  return rmt_error_t ();
}

// The count of the values, after the name list, which is stepped over as
// its read would take it (a name whose length runs past the block takes
// only its length field).
rmt_error_t enumeration_list_length (packed_buffer &block, uint64_t &length)
{
  int32_t names = 0;
  // A minimum of 4 bytes per name is its length field, so a name count that could not fit in the
  // remaining bytes is refused before the loop.
  rmt_error_t result = read_element_count (block, 4, names);
  for (int32_t i = 0; result.ok () && i < names; i++)
    {
      int32_t name_length;
      if (!block.read_int32 (name_length))
        return rmt_error_t (RMT_ERROR_BUFFER_TOO_SMALL);
      // Going through uint32_t turns a negative field into a huge length. For example, -1 becomes
      // 4294967295, which exceeds remaining () and is not skipped.
      const uint64_t bytes = static_cast<uint32_t> (name_length);
      if (bytes <= block.remaining ())
        block.position += bytes;
    }
  if (!result.ok ())
    return result;
  // The int list's count is the list's length, and the block's position is left where that count
  // read leaves it.
  return unpack_list_length<std::vector<int32_t>> (block, length);
}

}

// Specialises the three codec functions for one single-value enumeration, tagging it with the type
// name from its wire traits.
#define ORVN_DEFINE_SINGLE_VALUE_CODEC(type)                                \
  template <> const char *rmt_type_name<type> ()                            \
  {                                                                         \
    return wire_enum_traits<type>::type_name;                               \
  }                                                                         \
  template <> rmt_error_t pack_value<type> (packed_buffer &block, const type &value) \
  {                                                                         \
    return pack_enumeration (block, value);                                 \
  }                                                                         \
  template <> rmt_error_t unpack_value<type> (packed_buffer &block, type &value) \
  {                                                                         \
    return unpack_enumeration (block, value);                               \
  }
// Expands once for each type in the single-value list.
ORVN_SINGLE_VALUE_ENUMERATIONS (ORVN_DEFINE_SINGLE_VALUE_CODEC)
#undef ORVN_DEFINE_SINGLE_VALUE_CODEC

#define ORVN_DEFINE_LIST_CODEC(type)                                        \
  template <> const char *rmt_type_name<std::vector<type>> ()               \
  {                                                                         \
    return "std::vector<" #type ">";                                        \
  }                                                                         \
  template <> rmt_error_t pack_value<std::vector<type>> (packed_buffer &block, const std::vector<type> &values) \
  {                                                                         \
    return pack_enumeration_list (block, values);                           \
  }                                                                         \
  template <> rmt_error_t unpack_value<std::vector<type>> (packed_buffer &block, std::vector<type> &values) \
  {                                                                         \
    return unpack_enumeration_list (block, values);                         \
  }                                                                         \
  template <> rmt_error_t unpack_list_length<std::vector<type>> (packed_buffer &block, uint64_t &length) \
  {                                                                         \
    return enumeration_list_length (block, length);                         \
  }                                                                         \
  template <> const char *rmt_type_name<rmt_enumeration_list_reading_t<type>> () \
  {                                                                         \
    return rmt_type_name<std::vector<type>> ();                             \
  }                                                                         \
  template <> rmt_error_t unpack_value<rmt_enumeration_list_reading_t<type>> ( \
    packed_buffer &block, rmt_enumeration_list_reading_t<type> &reading)    \
  {                                                                         \
    return unpack_enumeration_list (block, reading.values, &reading.unknown); \
  }
ORVN_LIST_ENUMERATIONS (ORVN_DEFINE_LIST_CODEC)
#undef ORVN_DEFINE_LIST_CODEC
