/*
 * Tests how run folders are remapped and how object kinds are named. make_folder_change normalizes
 * a mapping's two folders, and apply_folder_change rewrites a path that starts with the source
 * folder. Each change_cases row gives a mapping, an input path, the expected success and the path
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "dispatcher/run_layout/folder_change.h"
#include "dispatcher/run_layout/object_kinds.h"
#include "dispatcher/run_layout/simulator_run_options.h"

namespace
{
struct change_case
{
  const char *source;
  const char *destination;
  const char *path;
  bool ok;
  const char *changed;
};

// The rows cover four cases. An empty source leaves the path as is, backslashes included. An empty
// destination strips the source, so "C:/a/m.data" becomes "m.data". "C:/ab/m.data" fails under
// "C:/a/" because the match includes the trailing slash. A failed path still has its backslashes
// turned into forward slashes.
const change_case change_cases[] = {
  { "C:/a/", "D:/b/", "C:\\a\\x\\m.data", true, "D:/b/x/m.data" },
  { "C:\\a", "D:\\b", "C:/a/x/m.data", true, "D:/b/x/m.data" },
  { "C:/a", "", "C:/a/m.data", true, "m.data" },
  { "", "D:/b/", "C:\\c\\m.data", true, "C:\\c\\m.data" },
  { "C:/a/", "D:/b/", "C:/ab/m.data", false, "C:/ab/m.data" },
  { "C:/a/", "D:/b/", "C:\\c\\m.data", false, "C:/c/m.data" },
};
}

TEST (folder_change, mapping_folders_get_forward_slashes_and_a_trailing_slash)
{
  run_dir_mapping_t mapping;
  mapping.source_dir = "C:\\a\\b";
  mapping.dest_dir = "D:/x/";
  const folder_change change = make_folder_change (mapping);
  EXPECT_EQ (change.source, "C:/a/b/");
  EXPECT_EQ (change.destination, "D:/x/");
  EXPECT_EQ (make_folder_change (run_dir_mapping_t ()).source, "");
}

TEST (folder_change, moves_paths_that_begin_with_the_source)
{
  for (const change_case &c : change_cases)
    {
      SCOPED_TRACE (c.path);
      run_dir_mapping_t mapping;
      mapping.source_dir = c.source;
      mapping.dest_dir = c.destination;
      const folder_change change = make_folder_change (mapping);
      std::string path = c.path;
      const orvn_error_t status = apply_folder_change (change, path);
      EXPECT_EQ (status.ok (), c.ok);
      EXPECT_EQ (path, c.changed);
      if (!c.ok)
        {
          // The message quotes the normalized source and the path after slash rewriting, not the
          // path as given.
          EXPECT_EQ (status.message, "error in source-dest directory changing: '"
                                       + change.source + "' is not prefix for '" + c.changed
                                       + "'");
        }
    }
}

TEST (object_kinds, names_by_kind)
{
  // Kinds outside 0 to 30 give an empty name, and kinds 26 to 28 share one name.
  const std::pair<int, const char *> cases[] = {
    { -1, "" },        { 0, "well" },     { 7, "frac_geom" },  { 15, "numerical_aquifer" },
    { 16, "well_list" }, { 26, "qn_studio" }, { 27, "qn_studio" }, { 28, "qn_studio" },
    { 29, "frac_xyz" }, { 30, "block" },   { 31, "" },
  };
  for (const auto &[kind, name] : cases)
    EXPECT_STREQ (object_kind_name (kind), name) << kind;
}
