/*
 * Maps version indices to names and back through one three-entry table, and builds the version
 * file's key.
 */
#include "storage/data_store_version.h"

#include <array>

namespace
{
constexpr std::array<const char *, 3> version_names
  = { "21.2.0", "21.3.0", "from_future" };
}

const char *data_store_version_name (int index)
{
  if (index < 0 || index >= static_cast<int> (version_names.size ()))
    return "";
  return version_names[static_cast<std::size_t> (index)];
}

int data_store_version_index (std::string_view text)
{
  for (std::size_t i = 0; i < version_names.size (); ++i)
    if (text == version_names[i])
      return static_cast<int> (i);
  // Matching is exact, so text with a line end or extra spaces also counts as from the future.
  return data_store_version_from_future;
}

data_store_key_t data_store_version_key ()
{
  return { data_store_version_file_name, data_store_key_version_file };
}
