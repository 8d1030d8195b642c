/*
 * Defines the value codecs for scalars, strings, vectors and a few composite types. Each wire
 * encoding is a small struct with a type, a minimum size, and a pack and an unpack. The templates
 * pack_single, unpack_single, pack_list, unpack_list and list_length work over these structs, and
 * the macros further down specialise rmt_type_name, pack_value, unpack_value and
 * unpack_list_length per type. A list is a count followed by its elements. Numeric lists marked
 * bulk move as one block through bulk_numbers; other lists go element by element. Every list read
 * first passes its count through read_element_count, which refuses counts that cannot fit in the
 * bytes left.
 */
#include "protocol/wire/typed_values.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "protocol/wire/bulk_numbers.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

rmt_error_t success ()
{
  return rmt_error_t ();
}

rmt_error_t too_small ()
{
  return rmt_error_t (RMT_ERROR_BUFFER_TOO_SMALL);
}

// Element encodings. Each has the element type, the fewest bytes its
// encoding takes, an append and a read that reports whether it fitted.

// Encodings of numbers whose lists move in one piece (bulk_numbers.h) say
// so with `bulk`.

struct int32_encoding
{
  using type = int32_t;
  // min_size lets read_element_count refuse counts that cannot fit, and lets pack_list size the
  // room it reserves.
  static constexpr uint64_t min_size = 4;
  static constexpr bool bulk = true;
  static void pack (packed_buffer &block, int32_t value) { block.append_int32 (value); }
  static bool unpack (packed_buffer &block, int32_t &value) { return block.read_int32 (value); }
};

struct actor_id_encoding
{
  using type = rmt_actor_id_value_t;
  [[maybe_unused]] static constexpr uint64_t min_size = 4;
  static void pack (packed_buffer &block, rmt_actor_id_value_t value) { block.append_int32 (value.id); }
  static bool unpack (packed_buffer &block, rmt_actor_id_value_t &value) { return block.read_int32 (value.id); }
};

struct bool_encoding
{
  using type = bool;
  [[maybe_unused]] static constexpr uint64_t min_size = 4;
  // Written as a four-byte int, 1 or 0; any non-zero number reads back as true.
  static void pack (packed_buffer &block, bool value) { block.append_int32 (value ? 1 : 0); }
  static bool unpack (packed_buffer &block, bool &value)
  {
    int32_t number;
    if (!block.read_int32 (number))
      return false;
    value = number != 0;
    return true;
  }
};

struct char_encoding
{
  using type = char;
  [[maybe_unused]] static constexpr uint64_t min_size = 1;
  static void pack (packed_buffer &block, char value) { block.append_byte (static_cast<uint8_t> (value)); }
  static bool unpack (packed_buffer &block, char &value)
  {
    uint8_t byte;
    if (!block.read_byte (byte))
      return false;
    value = static_cast<char> (byte);
    return true;
  }
};

struct double_encoding
{
  using type = double;
  static constexpr uint64_t min_size = 8;
  static constexpr bool bulk = true;
  static void pack (packed_buffer &block, double value)
  {
    int64_t raw;
    // The double's bit pattern is copied into an int64, so it travels as the same eight bytes an
    // int64 would.
    std::memcpy (&raw, &value, sizeof raw);
    block.append_int64 (raw);
  }
  static bool unpack (packed_buffer &block, double &value)
  {
    int64_t raw;
    if (!block.read_int64 (raw))
      return false;
    std::memcpy (&value, &raw, sizeof value);
    return true;
  }
};

struct lenient_string_encoding
{
  using type = std::string;
  static constexpr uint64_t min_size = 4;
  // Every byte, NULs inside included: a text read with a NUL in it is
  // written back as it came.
  static void pack (packed_buffer &block, const std::string &value) { block.append_counted_text (value); }
  // Any result from read_string other than 0 is treated as a failed read.
  static bool unpack (packed_buffer &block, std::string &value) { return block.read_string (value) == 0; }
};

struct strict_string_encoding
{
  using type = orvn_string;
  // The length field and at least the NUL.
  static constexpr uint64_t min_size = 5;
  // The text is taken through c_str, so only the bytes before its first NUL are written, unlike
  // the lenient encoding.
  static void pack (packed_buffer &block, const orvn_string &value) { block.append_string (value.c_str ()); }
  static bool unpack (packed_buffer &block, orvn_string &value)
  {
    std::string text;
    if (!unpack_strict_string (block, text).ok ())
      return false;
    // The orvn_string is built from the C string, so it too ends at the first NUL, matching the
    // strnlen in unpack_strict_string.
    value = orvn_string (text.c_str ());
    return true;
  }
};

template <typename E>
rmt_error_t pack_single (packed_buffer &block, const typename E::type &value)
{
  E::pack (block, value);
  return success ();
}

template <typename E>
rmt_error_t unpack_single (packed_buffer &block, typename E::type &value)
{
  return E::unpack (block, value) ? success () : too_small ();
}

void append_count (packed_buffer &block, size_t count)
{
  block.append_int32 (static_cast<int32_t> (static_cast<uint32_t> (count)));
}

// Makes room for a list of at least `bytes` bytes and its count: the block
// grows by half, or exactly to hold the list when that is more. Doubled from
// what it holds (as appends grow it), the block of an answer with a large
// list came to about twice the answer, which the C library maps on its own
// (32 MiB and more) and pages in afresh for every answer.
void make_room_for_list (packed_buffer &block, uint64_t bytes)
{
  // The 4 is the count field. For example, position 100, capacity 1000 and a 2000-byte list need
  // 2104, which is more than 1500, so the block reserves 2104; a 100-byte list would fit and
  // reserve nothing.
  const uint64_t need = block.position + 4 + bytes;
  if (!block.counts_only && need > block.capacity)
    block.reserve (std::max (need, block.capacity + block.capacity / 2));
}

template <typename E>
constexpr bool moves_in_bulk ()
{
  // An encoding without a bulk member, such as the string encodings, always goes element by
  // element.
  if constexpr (requires { E::bulk; })
    {
      // Bulk copying needs each element's wire size to equal its size in memory, so that the array
      // maps one to one onto the wire bytes.
      static_assert (E::min_size == sizeof (typename E::type));
      return E::bulk;
    }
  return false;
}

template <typename E>
rmt_error_t pack_list (packed_buffer &block, const std::vector<typename E::type> &values)
{
  make_room_for_list (block, values.size () * E::min_size);
  // The count goes in before the elements on both paths, so a reader can check it against the
  // bytes left before touching any element.
  append_count (block, values.size ());
  if constexpr (moves_in_bulk<E> ())
    {
      if (unsigned char *out = block.append_room (values.size () * E::min_size))
        bulk_numbers::to_wire (values.data (), values.size (), out);
    }
  else
    for (const typename E::type &value : values)
      E::pack (block, value);
  return success ();
}

template <typename E>
rmt_error_t unpack_list (packed_buffer &block, std::vector<typename E::type> &values,
                         const typename E::type &fill)
{
  int32_t count = 0;
  rmt_error_t result = read_element_count (block, E::min_size, count);
  if (!result.ok ())
    return result;
  // The target takes the new length, keeping its existing elements in front and filling the rest
  // with `fill`. Each element is then overwritten, so the fill remains only in elements that a
  // failed element read did not reach.
  values.resize (static_cast<size_t> (count), fill);
  if constexpr (moves_in_bulk<E> ())
    {
      // The count was checked against the bytes left: every element fits.
      bulk_numbers::from_wire (block.storage + block.position, values.size (), values.data ());
      // The cursor advances by exactly the bytes from_wire consumed.
      block.position += values.size () * E::min_size;
      return success ();
    }
  for (typename E::type &value : values)
    if (!E::unpack (block, value))
      return too_small ();
  return success ();
}

template <typename E>
rmt_error_t list_length (packed_buffer &block, uint64_t &length)
{
  int32_t count = 0;
  rmt_error_t result = read_element_count (block, E::min_size, count);
  if (result.ok ())
    length = static_cast<uint64_t> (count);
  return result;
}

}

rmt_error_t read_element_count (packed_buffer &block, uint64_t min_element_size, int32_t &count)
{
  // `start` lets a refused count be undone, leaving the position at the count field.
  uint64_t start = block.position;
  int32_t number;
  if (!block.read_int32 (number))
    return too_small ();
  // For example, with 12 bytes left after the count, 3 int32 elements pass and 4 are refused. For
  // strings, min_size bounds the count by their length fields alone.
  if (number < 0 || static_cast<uint64_t> (number) * min_element_size > block.remaining ())
    {
      block.position = start;
      return too_small ();
    }
  count = number;
  return success ();
}

rmt_error_t unpack_strict_string (packed_buffer &block, std::string &text)
{
  int32_t length_field;
  if (!block.read_int32 (length_field))
    return too_small ();
  // Going through uint32_t turns a negative field into a huge length, which then fails the
  // remaining check.
  uint64_t length = static_cast<uint32_t> (length_field);
  // A zero length is refused because the field counts at least the terminating NUL.
  if (length == 0 || length > block.remaining ())
    return too_small ();
  const char *bytes = reinterpret_cast<const char *> (block.storage + block.position);
  // strnlen stops at the first NUL within `length`, so bytes after an embedded NUL are dropped
  // from the text, though the cursor still steps past all of them.
  text.assign (bytes, strnlen (bytes, length));
  block.position += length;
  return success ();
}

// Scalars and strings.
#define RMT_DEFINE_SINGLE_CODEC(T, type_name, encoding)                          \
  template <> const char *rmt_type_name<T> () { return type_name; }              \
  template <> rmt_error_t pack_value<T> (packed_buffer &block, const T &value)   \
  {                                                                              \
    return pack_single<encoding> (block, value);                                 \
  }                                                                              \
  template <> rmt_error_t unpack_value<T> (packed_buffer &block, T &value)       \
  {                                                                              \
    return unpack_single<encoding> (block, value);                               \
  }

// Each line fixes the tag a value is written under and the encoding it uses.
RMT_DEFINE_SINGLE_CODEC (int32_t, "int", int32_encoding)
RMT_DEFINE_SINGLE_CODEC (rmt_actor_id_value_t, "rmt_actor_id_t", actor_id_encoding)
RMT_DEFINE_SINGLE_CODEC (bool, "bool", bool_encoding)
RMT_DEFINE_SINGLE_CODEC (char, "char", char_encoding)
RMT_DEFINE_SINGLE_CODEC (double, "double", double_encoding)
RMT_DEFINE_SINGLE_CODEC (std::string, "string", lenient_string_encoding)
RMT_DEFINE_SINGLE_CODEC (orvn_string, "orvn_string", strict_string_encoding)

#undef RMT_DEFINE_SINGLE_CODEC

// Vectors; the fill value is what a read puts into elements it adds.
#define RMT_DEFINE_VECTOR_CODEC(type_name, encoding, fill)                                       \
  template <> const char *rmt_type_name<std::vector<encoding::type>> () { return type_name; }    \
  template <>                                                                                    \
  rmt_error_t pack_value<std::vector<encoding::type>> (packed_buffer &block,                     \
                                                      const std::vector<encoding::type> &values) \
  {                                                                                              \
    return pack_list<encoding> (block, values);                                                  \
  }                                                                                              \
  template <>                                                                                    \
  rmt_error_t unpack_value<std::vector<encoding::type>> (packed_buffer &block,                   \
                                                        std::vector<encoding::type> &values)     \
  {                                                                                              \
    return unpack_list<encoding> (block, values, fill);                                          \
  }                                                                                              \
  template <>                                                                                    \
  rmt_error_t unpack_list_length<std::vector<encoding::type>> (packed_buffer &block, uint64_t &length) \
  {                                                                                              \
    return list_length<encoding> (block, length);                                                \
  }

RMT_DEFINE_VECTOR_CODEC ("std::vector<int>", int32_encoding, 0)
RMT_DEFINE_VECTOR_CODEC ("std::vector<double>", double_encoding, 0.0)
RMT_DEFINE_VECTOR_CODEC ("std::vector<std::string>", lenient_string_encoding, std::string ())
RMT_DEFINE_VECTOR_CODEC ("std::vector<orvn_string>", strict_string_encoding, orvn_string ())

#undef RMT_DEFINE_VECTOR_CODEC

template <> const char *rmt_type_name<Orvapi_version_t> ()
{
  return "orvn_api_version_t";
}

template <> rmt_error_t pack_value<Orvapi_version_t> (packed_buffer &block, const Orvapi_version_t &value)
{
  // Two int32 fields, major then minor, with no count or tag inside the value.
  block.append_int32 (value.major_version ());
  block.append_int32 (value.minor_version ());
  return success ();
}

template <> rmt_error_t unpack_value<Orvapi_version_t> (packed_buffer &block, Orvapi_version_t &value)
{
  // Because 8 bytes are checked up front, both reads below succeed, and the target changes only
  // when both numbers are there.
  if (block.remaining () < 8)
    return too_small ();
  int32_t major, minor;
  block.read_int32 (major);
  block.read_int32 (minor);
  value = Orvapi_version_t (major, minor);
  return success ();
}

template <> const char *rmt_type_name<rmt_job_id_list_t> ()
{
  // A job-id list shares the int-vector tag, so on the wire it cannot be told apart from a
  // std::vector<int>.
  return rmt_type_name<std::vector<int32_t>> ();
}

template <> rmt_error_t pack_value<rmt_job_id_list_t> (packed_buffer &block, const rmt_job_id_list_t &value)
{
  return pack_list<int32_encoding> (block, value.ids);
}

template <> rmt_error_t unpack_value<rmt_job_id_list_t> (packed_buffer &block, rmt_job_id_list_t &value)
{
  // Added elements are filled with -1 before the element reads overwrite them.
  return unpack_list<int32_encoding> (block, value.ids, -1);
}

template <> const char *rmt_type_name<rmt_string_int_map_t> ()
{
  return "std::map<std::string,int>";
}

template <> rmt_error_t pack_value<rmt_string_int_map_t> (packed_buffer &block, const rmt_string_int_map_t &value)
{
  // The count comes first, then each key as counted text followed by its int32, in the map's
  // iteration order.
  append_count (block, value.size ());
  for (const auto &[key, number] : value)
    {
      block.append_counted_text (key);
      block.append_int32 (number);
    }
  return success ();
}

template <> rmt_error_t unpack_value<rmt_string_int_map_t> (packed_buffer &block, rmt_string_int_map_t &value)
{
  int32_t count;
  // A negative count is refused; a count too large for the bytes left fails at the first entry
  // that does not fit.
  if (!block.read_int32 (count) || count < 0)
    return too_small ();
  // The map is cleared before any entry is read, so a failed read leaves it holding only the
  // entries read so far.
  value.clear ();
  for (int32_t i = 0; i < count; i++)
    {
      std::string key;
      int32_t number;
      if (block.read_string (key) != 0 || !block.read_int32 (number))
        return too_small ();
      // insert_or_assign makes a key that appears twice keep its last value.
      value.insert_or_assign (std::move (key), number);
    }
  return success ();
}
