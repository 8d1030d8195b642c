#pragma once

// Keys of a project data store: a path relative to the store's folder ("/"
// between components) and the kind of blob it holds. Value types; free
// functions without state, safe from any thread.

#include <compare>
#include <string>
#include <string_view>

// Kinds of a key.
enum data_store_key_kind_t : int
{
  data_store_key_data = 0,
  data_store_key_resource = 1,
  data_store_key_version_file = 2
};

struct data_store_key_t
{
  std::string name;
  int kind = data_store_key_data;

  // By name (bytewise, a name before every longer name it begins), then by
  // kind. Key sets and maps use this order.
  friend auto operator<=> (const data_store_key_t &,
                           const data_store_key_t &) = default;
  friend bool operator== (const data_store_key_t &,
                          const data_store_key_t &) = default;
};

// The kind of a key listed from disk, judged by the text of its name: the
// version file anywhere in it; else data outside "Resources/"; else a
// resource unless it is a structure file or belongs to the project manager.
int data_store_key_kind (std::string_view name);
