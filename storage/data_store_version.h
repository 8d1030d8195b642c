#pragma once

// Format versions of a project data store and its version file. The version
// file is the key "data_store_version.xml" (kind 2) at the top of the
// store's folder; its content is the version name alone, without terminator,
// line end or markup. Constant tables; safe from any thread.

#include <string_view>

#include "storage/data_store_key.h"

inline constexpr const char *data_store_version_file_name
  = "data_store_version.xml";

// Version indices.
enum data_store_version_t : int
{
  // A store without a version file.
  data_store_version_21_2 = 0,
  // New stores and mark_current_version.
  data_store_version_current = 1,
  // A version file whose text names no known version.
  data_store_version_from_future = 2
};

// "21.2.0", "21.3.0", "from_future"; "" for any other index.
const char *data_store_version_name (int index);

// The index whose name is exactly `text`; data_store_version_from_future
// when none is.
int data_store_version_index (std::string_view text);

// The key of the version file.
data_store_key_t data_store_version_key ();
