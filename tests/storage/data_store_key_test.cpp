/*
 * Fixes the rules that names and texts follow in the data store: which kind a key name gets, how
 * keys sort, how version texts map to indices and back, and how project_data_store_info settles
 * kind, location and path in its constructors and compares. Every expectation is a table of inputs
 * with their results, so a changed rule shows up as the failing row, printed with its input.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "storage/data_store_key.h"
#include "storage/data_store_version.h"
#include "storage/project_data_store_info.h"

TEST (data_store_key_kind, judged_by_the_text_of_the_name)
{
  // By these rows the version file name counts wherever it appears in the name, even with a suffix
  // after it; a Resources segment makes a resource, also below another folder and only with that
  // exact case, except for the listed structure.res and ProjectManager names, which stay data.
  const struct
  {
    const char *name;
    int kind;
  } cases[] = {
    { "data_store_version.xml", data_store_key_version_file },
    { "a/data_store_version.xml", data_store_key_version_file },
    { "data_store_version.xml.bak", data_store_key_version_file },
    { "Resources/data_store_version.xml", data_store_key_version_file },
    { "grid/values.res", data_store_key_data },
    { "Resources/grid/structure.res", data_store_key_data },
    { "Resources/grid/values.res", data_store_key_resource },
    { "Resources/ProjectManager/list.res", data_store_key_data },
    { "Other/Resources/x", data_store_key_resource },
    { "resources/x", data_store_key_data },
  };
  // The name is streamed with each failure so the failing row can be told apart.
  for (const auto &c : cases)
    EXPECT_EQ (data_store_key_kind (c.name), c.kind) << c.name;
}

TEST (data_store_key, ordered_by_bytes_of_the_name_then_by_kind)
{
  // Names compare byte by byte as unsigned: B (0x42) precedes a, a name precedes its own
  // extensions, and the name starting with byte 0xc3 sorts after every ASCII name; equal names
  // fall back to kind, so a with kind 1 precedes a with kind 2.
  const std::set<data_store_key_t> keys
    = { { "ab", 0 }, { "a", 2 }, { "\xc3\xa9", 0 }, { "a", 1 }, { "B", 0 } };
  const std::vector<data_store_key_t> expected
    = { { "B", 0 }, { "a", 1 }, { "a", 2 }, { "ab", 0 }, { "\xc3\xa9", 0 } };
  EXPECT_EQ (std::vector<data_store_key_t> (keys.begin (), keys.end ()),
             expected);
}

TEST (data_store_version, names_and_indices)
{
  // Indices 0 and 1 are the known versions, 2 is from_future; an index outside 0 to 2, negative or
  // past the end, yields an empty name rather than failing.
  EXPECT_STREQ (data_store_version_name (0), "21.2.0");
  EXPECT_STREQ (data_store_version_name (1), "21.3.0");
  EXPECT_STREQ (data_store_version_name (2), "from_future");
  EXPECT_STREQ (data_store_version_name (3), "");
  EXPECT_STREQ (data_store_version_name (-1), "");

  // Only an exact match gives 0 or 1; a trailing newline, a NUL kept inside the seven-character
  // string, an unknown version or empty text all give 2.
  const struct
  {
    std::string text;
    int index;
  } cases[] = {
    { "21.2.0", 0 },
    { "21.3.0", 1 },
    { "from_future", 2 },
    { "21.3.0\n", 2 },
    { std::string ("21.3.0\0", 7), 2 },
    { "22.0", 2 },
    { "", 2 },
  };
  for (const auto &c : cases)
    EXPECT_EQ (data_store_version_index (c.text), c.index) << c.text;

  // The version key carries kind 2, the kind that list_keys also reports for the version file.
  EXPECT_EQ (data_store_version_key (),
             (data_store_key_t{ "data_store_version.xml", 2 }));
}

TEST (project_data_store_info, constructors_by_kind)
{
  // A default info falls back to kind 2 with no location and an empty path.
  const project_data_store_info fallback;
  EXPECT_EQ (fallback.kind, 2);
  EXPECT_FALSE (fallback.location);
  EXPECT_EQ (fallback.path, "");

  // Kinds 0 to 3 keep the given path as it is and carry no location; without a path the path is
  // empty.
  for (const int kind : { 0, 1, 2, 3 })
    {
      const project_data_store_info with_path (kind, "sub/store");
      EXPECT_EQ (with_path.kind, kind);
      EXPECT_FALSE (with_path.location);
      EXPECT_EQ (with_path.path, "sub/store");
      EXPECT_EQ (project_data_store_info (kind).path, "");
    }

  // Kind 4 alone carries a location, equal to a default location, and keeps its path as given.
  const project_data_store_info located (4, "/data/store");
  EXPECT_EQ (located.kind, 4);
  ASSERT_TRUE (located.location);
  EXPECT_EQ (*located.location, project_data_store_location ());
  EXPECT_EQ (located.path, "/data/store");
  // Kind 4 without a path gets a new 36-character path on each construction, so two infos built
  // alike differ in path.
  const project_data_store_info fresh (4);
  EXPECT_EQ (fresh.path.size (), 36u);
  EXPECT_NE (fresh.path, project_data_store_info (4).path);

  // A kind outside 0 to 4, here -1 and 5, is replaced by the fallback: kind 2, no location, and
  // the given path dropped.
  for (const int kind : { -1, 5 })
    {
      const project_data_store_info other (kind, "x");
      EXPECT_EQ (other.kind, 2);
      EXPECT_FALSE (other.location);
      EXPECT_EQ (other.path, "");
    }
}

TEST (project_data_store_info, equal_by_kind_and_location_not_path)
{
  // Equality looks at kind and location only; the paths a and b never make two infos differ.
  EXPECT_EQ (project_data_store_info (0, "a"), project_data_store_info (0, "b"));
  EXPECT_NE (project_data_store_info (0), project_data_store_info (1));
  EXPECT_EQ (project_data_store_info (4, "a"), project_data_store_info (4, "b"));

  // Locations compare by content: setting project on one side makes the infos differ until the
  // other side matches, and a reset location differs from a present one.
  project_data_store_info located (4), other (4);
  other.location->project = "p";
  EXPECT_NE (located, other);
  located.location->project = "p";
  EXPECT_EQ (located, other);
  located.location.reset ();
  EXPECT_NE (located, other);
}
