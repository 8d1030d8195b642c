/*
 * Maps a key to its file in the store's folder, refusing names that leave the folder or pass
 * through a symbolic link.
 */
#include "storage/store_files.h"

#include "storage/storage_status.h"

orvn_error_t store_key_path (const std::string &store_folder, const data_store_key_t &key, std::string &path)
{
  if (!is_store_key_name (key.name) || passes_through_link (store_folder, key.name))
    return storage_failure ("Key {} does not name a file inside the store", key.name);
  path = store_folder + "/" + key.name;
  return orvn_error_t ();
}
