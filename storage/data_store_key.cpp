/*
 * Classifies key names listed from disk by substring tests alone, with the version-file test
 * first.
 */
#include "storage/data_store_key.h"

#include "storage/data_store_version.h"

int data_store_key_kind (std::string_view name)
{
  if (name.find (data_store_version_file_name) != std::string_view::npos)
    return data_store_key_version_file;
  if (name.find ("Resources/") == std::string_view::npos)
    return data_store_key_data;
  // For example a/Resources/grid.res is a resource, while a/Resources/structure.res is data.
  if (!name.ends_with ("structure.res")
      && name.find ("ProjectManager/") == std::string_view::npos)
    return data_store_key_resource;
  return data_store_key_data;
}
