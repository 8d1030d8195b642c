#pragma once

#include <string>

#include "foundation/error_record.h"

struct run_dir_mapping_t;

// Moving a path from a source folder to a destination folder: used for slave
// runs, whose results are placed relative to another folder tree. A value
// type; the functions keep no state and are safe from any thread.
struct folder_change
{
  // Both with "/" separators and a trailing "/", or empty.
  std::string source;
  std::string destination;
};

// The change from the mapping's source and destination folders: every "\"
// made "/", and "/" appended to a non-empty text that lacks one.
folder_change make_folder_change (const run_dir_mapping_t &mapping);

// With an empty source: success, the path unchanged. Otherwise every "\" of
// the path becomes "/"; when it begins with the source, that beginning is
// replaced by the destination. Else fails with "error in source-dest
// directory changing: '<source>' is not prefix for '<path>'" (through the
// message catalogue), the path left in its "/" form.
orvn_error_t apply_folder_change (const folder_change &change, std::string &path);
