/*
 * Implements name_value_map_t over a robin-hood hash map held behind a pointer to storage_t. The
 * transparent hash together with std::equal_to<> lets find take a string_view without building a
 * std::string.
 */
#include "protocol/wire/name_value_map.h"

#include <functional>
#include <string>

#include <tsl/robin_map.h>

namespace
{

// Lets the map be searched with a string_view without building a string.
struct name_hash_t
{
  using is_transparent = void;
  size_t operator() (std::string_view name) const { return std::hash<std::string_view> () (name); }
};

// A low load factor trades memory for shorter probe sequences in maps that are read far more often
// than built.
constexpr float name_map_max_load_factor = 0.5f;

}

struct name_value_map_t::storage_t
{
  tsl::robin_map<std::string, int32_t, name_hash_t, std::equal_to<>> map;
};

name_value_map_t::name_value_map_t (size_t expected)
  : storage (std::make_unique<storage_t> ())
{
  storage->map.max_load_factor (name_map_max_load_factor);
  storage->map.reserve (expected);
}

name_value_map_t::name_value_map_t (name_value_map_t &&other) noexcept = default;
name_value_map_t &name_value_map_t::operator= (name_value_map_t &&other) noexcept = default;
name_value_map_t::~name_value_map_t () = default;

void name_value_map_t::insert (std::string_view name, int32_t value)
{
  if (!name.empty ())
    storage->map.emplace (std::string (name), value);
}

int32_t name_value_map_t::find (std::string_view name, int32_t fallback) const
{
  auto found = storage->map.find (name);
  return found == storage->map.end () ? fallback : found->second;
}

size_t name_value_map_t::size () const
{
  return storage->map.size ();
}

name_value_map_t build_name_value_map (value_name_function_t name_of, int32_t first, int32_t end,
                                       const char *unnamed)
{
  name_value_map_t map (end > first ? static_cast<size_t> (end - first) : 0);
  std::string_view gap = unnamed ? unnamed : "";
  for (int32_t value = first; value < end; value++)
    if (const char *name = name_of (value); name && name != gap)
      map.insert (name, value);
  return map;
}
