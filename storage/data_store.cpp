/*
 * Base forms of copy_from and write_version_file, built only from read_all and write, which
 * implementations may keep or override.
 */
#include "storage/data_store.h"

#include <cstring>

#include "storage/data_store_version.h"

orvn_error_t data_store::copy_from (const data_store_key_t &source_key,
                                    const data_store_key_t &target_key,
                                    data_store &source)
{
  std::unique_ptr<std::uint8_t[]> blob;
  std::uint64_t size = 0;
  // The whole blob is held in memory, and a failed read returns before anything is written to the
  // target.
  orvn_error_t status = source.read_all (source_key, blob, size);
  if (!status.ok ())
    return status;
  return write (target_key, blob.get (), size);
}

orvn_error_t data_store::write_version_file ()
{
  const char *name = data_store_version_name (version_index ());
  return write (data_store_version_key (), name, std::strlen (name));
}
