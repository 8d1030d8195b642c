/*
 * Normalises the source and destination folders of a run-folder mapping and moves a path from one
 * to the other by swapping a text prefix, so results that are laid out for one folder tree land in
 * the other.
 */
#include "dispatcher/run_layout/folder_change.h"

#include <fmt/format.h>

#include "dispatcher/run_layout/simulator_run_options.h"
#include "foundation/message_catalogue.h"
#include "foundation/path_text.h"

folder_change make_folder_change (const run_dir_mapping_t &mapping)
{
  return { with_trailing_slash (to_forward_slashes (mapping.source_dir)),
           with_trailing_slash (to_forward_slashes (mapping.dest_dir)) };
}

orvn_error_t apply_folder_change (const folder_change &change, std::string &path)
{
  if (change.source.empty ())
    return {};
  path = to_forward_slashes (path);
  // The comparison is byte-wise and case-sensitive. With a source from make_folder_change, its
  // trailing "/" stops "C:/ab/x" from matching the source "C:/a/".
  if (path.compare (0, change.source.size (), change.source) != 0)
    return orvn_error_t (fmt::format (
      fmt::runtime (translate_message ("error in source-dest directory changing: '{}' is not prefix for '{}'")),
      change.source, path));
  path.replace (0, change.source.size (), change.destination);
  return {};
}
