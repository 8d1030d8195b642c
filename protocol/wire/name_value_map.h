#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// A map from names to int32 values, as the protocol's name lookups use it
// (event names, enumeration names, error-code names, month names). Names are
// compared whole, byte for byte; case matters.
//
// Built once, then only read: a const map may be read from any number of
// threads at once. Building (insert) is not thread-safe; the maps of the
// protocol are built inside function-local statics, whose initialisation the
// run-time guards.
class name_value_map_t
{
public:
  // Reserves room for `expected` names.
  explicit name_value_map_t (size_t expected);
  name_value_map_t (name_value_map_t &&other) noexcept;
  name_value_map_t &operator= (name_value_map_t &&other) noexcept;
  ~name_value_map_t ();

  // Adds the pair; an empty name is skipped and a name already present keeps
  // its first value.
  void insert (std::string_view name, int32_t value);
  // The value of the name, or `fallback` when the name is absent.
  int32_t find (std::string_view name, int32_t fallback) const;
  size_t size () const;

private:
  struct storage_t;
  std::unique_ptr<storage_t> storage;
};

// A name function: value to constant text, never null for a listed value
// (a null result is skipped like an empty name).
using value_name_function_t = const char *(*) (int32_t value);

// The map of the names of the values first .. end-1, inserted in increasing
// order, with room reserved for end - first names. A value whose name equals
// `unnamed` (when given) is a gap of the table and is left out.
name_value_map_t build_name_value_map (value_name_function_t name_of, int32_t first, int32_t end,
                                       const char *unnamed = nullptr);
