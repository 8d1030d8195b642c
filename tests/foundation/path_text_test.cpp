/*
 * Exercises text-only path helpers: absolute-path detection, in-place normalization of "." and
 * "..", and a cap on separators. It also covers splitting into folder, name and extension,
 * trailing-slash handling, building absolute and relative paths, and flattening a relative path
 * into one name. Many helpers accept both slash kinds and a drive prefix such as "C:", but
 * with_trailing_slash only recognizes '/'.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/file_system.h"
#include "foundation/path_text.h"

namespace
{
struct text_case
{
  const char *input;
  const char *expected;
};

// Copies the path, terminator included, into a writable buffer because normalization rewrites it
// in place, and requires a 0 result.
std::string normalized (const char *path)
{
  std::vector<char> buffer (path, path + std::char_traits<char>::length (path) + 1);
  EXPECT_EQ (normalize_path_in_place (buffer.data ()), 0) << path;
  return buffer.data ();
}
}

TEST (path_text, is_absolute_path)
{
  EXPECT_FALSE (is_absolute_path (nullptr));
  EXPECT_TRUE (is_absolute_path ("/x"));
  EXPECT_TRUE (is_absolute_path ("\\x"));
  EXPECT_TRUE (is_absolute_path ("C:/x"));
  // A drive letter counts as absolute only when a separator follows it.
  EXPECT_FALSE (is_absolute_path ("C:"));
  EXPECT_FALSE (is_absolute_path ("x/y"));
  EXPECT_FALSE (is_absolute_path (""));
}

TEST (path_text, normalize_path_in_place)
{
  // A ".." that cannot be resolved is kept, even after a root ("/../a"). A doubled leading slash
  // survives ("//srv") while inner doubles collapse ("a//b"). Extra ".." climbs out ("a/../../b"
  // gives "../b").
  const text_case cases[] = {
    { "a/b/../c", "a/c" },      { "a/./b", "a/b" },       { "a//b/", "a/b/" },
    { "../a", "../a" },         { "./a", "./a" },         { "./../a", "../a" },
    { "/../a", "/../a" },       { "C:/x/../y", "C:/y" },  { "/./a", "/a" },
    { "//srv/./s", "//srv/s" }, { "a/../../b", "../b" },  { "../a/..", "../" },
    { "", "" },                 { "/", "/" },             { "a/b/c/../../d/", "a/d/" },
    // "." then ".." is "..", not the empty path.
    { "./x/../..", ".." },
  };
  for (const text_case &c : cases)
    EXPECT_EQ (normalized (c.input), c.expected) << c.input;
  // A null path is refused with -1.
  EXPECT_EQ (normalize_path_in_place (nullptr), -1);
}

TEST (path_text, normalize_refuses_more_than_255_separators)
{
  std::string at_limit;
  // 254 copies of "a/" plus "./b" make exactly 255 separators; normalizing drops the "./", so the
  // result is 2 characters shorter.
  for (int i = 0; i < 254; ++i)
    at_limit += "a/";
  at_limit += "./b";
  EXPECT_EQ (normalize_path (at_limit).size (), at_limit.size () - 2);

  // The root's own separator does not count; 256 after it do.
  EXPECT_EQ (normalize_path ("/" + at_limit), "/" + at_limit.substr (0, at_limit.size () - 3) + "b");
  // Root separator plus 255, plus one more before "c", is 256 counted separators. The path is
  // refused with -1, the buffer is left as it was, and normalize_path returns the input unchanged.
  const std::string too_long = "/" + at_limit + "/c";
  std::vector<char> buffer (too_long.c_str (), too_long.c_str () + too_long.size () + 1);
  EXPECT_EQ (normalize_path_in_place (buffer.data ()), -1);
  EXPECT_EQ (std::string (buffer.data ()), too_long);
  EXPECT_EQ (normalize_path (too_long), too_long);
}

TEST (path_text, split_path_and_folder_parts)
{
  std::string folder = "keep", name = "keep";
  // A null or empty path fails with -1 and leaves both outputs untouched.
  EXPECT_EQ (split_path (nullptr, folder, name), -1);
  EXPECT_EQ (split_path ("", folder, name), -1);
  EXPECT_EQ (folder, "keep");

  EXPECT_EQ (split_path ("dir/file.txt", folder, name), 0);
  EXPECT_EQ (folder, "dir/");
  EXPECT_EQ (name, "file.txt");
  EXPECT_EQ (split_path ("file.txt", folder, name), 0);
  // A bare name gets "./" as its folder.
  EXPECT_EQ (folder, "./");
  EXPECT_EQ (name, "file.txt");
  // The last separator of either kind decides the split, and the folder keeps that separator.
  EXPECT_EQ (split_path ("a\\b/c\\d", folder, name), 0);
  EXPECT_EQ (folder, "a\\b/c\\");
  EXPECT_EQ (name, "d");

  EXPECT_EQ (folder_of_path ("x/y/z"), "x/y/");
  EXPECT_EQ (folder_of_path (""), "");
  // A trailing separator is ignored when finding the parent, so "x/y/z/" yields "x/y/".
  EXPECT_EQ (parent_folder_of ("x/y/z/"), "x/y/");
  EXPECT_EQ (parent_folder_of ("x\\y\\"), "x\\");

  std::string out = "keep";
  EXPECT_EQ (folder_part ("", out), -1);
  EXPECT_EQ (out, "keep");
  // folder_part drops the last separator and what follows it; a text with no separator stays
  // whole, and an empty one fails with -1.
  EXPECT_EQ (folder_part ("a/b\\c", out), 0);
  EXPECT_EQ (out, "a/b");
  EXPECT_EQ (folder_part ("plain", out), 0);
  EXPECT_EQ (out, "plain");
}

TEST (path_text, trailing_slashes)
{
  EXPECT_EQ (with_trailing_slash (""), "");
  EXPECT_EQ (with_trailing_slash ("a"), "a/");
  EXPECT_EQ (with_trailing_slash ("a/"), "a/");
  // A backslash does not count as a trailing slash here, so one '/' is still appended; an empty
  // text gets nothing.
  EXPECT_EQ (with_trailing_slash ("a\\"), "a\\/");

  // Only one trailing separator of either kind is removed ("x//" gives "x/"), and a lone root or
  // drive root is kept.
  const text_case drops[] = {
    { "C:/", "C:/" }, { "/", "/" },       { "C:/x/", "C:/x" }, { "x\\", "x" },
    { "x//", "x/" },  { "abc", "abc" },   { "", "" },          { "\\", "\\" },
  };
  for (const text_case &c : drops)
    {
      std::string text = c.input;
      drop_trailing_slash (text);
      EXPECT_EQ (text, c.expected) << c.input;
    }
}

TEST (path_text, split_extension)
{
  struct extension_case
  {
    const char *path;
    bool first_dot;
    const char *stem;
    const char *extension;
  } cases[] = {
    { "a.b/c.d.e", false, "a.b/c.d", "e" },
    { "a.b/c.d.e", true, "a.b/c", "d.e" },
    { "a.b/c", false, "a.b/c", "" },
    { "a.b/c", true, "a.b/c", "" },
    { "name.", false, "name", "" },
  };
  for (const extension_case &c : cases)
    {
      // The stale value shows the extension output is overwritten even when the result is empty.
      std::string extension = "stale";
      EXPECT_EQ (split_extension (c.path, &extension, c.first_dot), c.stem) << c.path;
      EXPECT_EQ (extension, c.extension) << c.path;
    }
  // The extension output may be null when only the stem is wanted.
  EXPECT_EQ (split_extension ("x.y", nullptr, false), "x");
}

TEST (path_text, make_absolute_path)
{
  std::string out;
  EXPECT_EQ (make_absolute_path (nullptr, out), -1);
  // An absolute input is only normalized, whether rooted at "/" or at a drive.
  EXPECT_EQ (make_absolute_path ("/a/./b/../c", out), 0);
  EXPECT_EQ (out, "/a/c");
  EXPECT_EQ (make_absolute_path ("C:/x/../y", out), 0);
  EXPECT_EQ (out, "C:/y");

  const std::string here = current_folder ();
  ASSERT_FALSE (here.empty ());
  // A relative input is joined to the current folder and then normalized: "sub/../f.txt" becomes
  // the current folder plus "f.txt".
  EXPECT_EQ (make_absolute_path ("sub/../f.txt", out), 0);
  EXPECT_EQ (out, with_trailing_slash (here) + "f.txt");
}

TEST (path_text, relative_path)
{
  struct relative_case
  {
    const char *base;
    const char *target;
    const char *expected;
  } cases[] = {
    { "C:/a/b/f.txt", "C:/a/c/g.txt", "../c/g.txt" },
    { "C:/a/", "C:/a/x", "x" },
    { "C:/a/b", "C:/a/bc/x", "bc/x" },
    { "C:/a/bc/f", "C:/a/b", "../b" },
    { "/r/a/b/c/", "/r/x", "../../../x" },
    { "C:\\a\\b\\f", "C:\\a\\g", "../g" },
    // A relative base lies under the current folder, never on a drive.
    { "rel/f.txt", "D:/x/y", "D:/x/y" },
  };
  for (const relative_case &c : cases)
    {
      std::string out;
      EXPECT_EQ (relative_path_c (c.base, c.target, out), 0) << c.base;
      EXPECT_EQ (out, c.expected) << c.base << " -> " << c.target;
    }
}

TEST (path_text, relative_path_of_results_and_limits)
{
  char *out = new char[2] { 'x', '\0' };
  // Null inputs fail with -1 and leave the previous result in out untouched.
  EXPECT_EQ (relative_path_of (nullptr, "a", &out), -1);
  EXPECT_EQ (relative_path_of ("a", nullptr, &out), -1);
  EXPECT_STREQ (out, "x");

  // On success out points at a new result, which the caller later frees with delete[].
  EXPECT_EQ (relative_path_of ("/r/f", "/r/g", &out), 0);
  EXPECT_STREQ (out, "g");

  // 4095 characters is the longest relative result accepted; one more returns -3 and keeps the
  // previous result.
  const std::string longest = std::string (4095, 'n');
  EXPECT_EQ (relative_path_of ("/r/f", ("/r/" + longest).c_str (), &out), 0);
  EXPECT_EQ (std::string (out), longest);
  EXPECT_EQ (relative_path_of ("/r/f", ("/r/" + longest + "n").c_str (), &out), -3);
  EXPECT_EQ (std::string (out), longest);
  delete[] out;

  std::string relative, flat;
  // relative_path also returns the flat form, in which each "../" becomes "=-=" and each other
  // separator "===".
  EXPECT_EQ (relative_path ("/r/a/b/f", "/r/x/y", relative, flat), 0);
  EXPECT_EQ (relative, "../../x/y");
  EXPECT_EQ (flat, "=-==-=x===y");
}

TEST (path_text, flatten_path)
{
  // A leading "./" and any "." component vanish, a trailing separator is dropped, and backslashes
  // flatten like slashes.
  const text_case cases[] = {
    { "../x/y", "=-=x===y" }, { "./a/b", "a===b" }, { "a\\b\\", "a===b" },
    { "a/./b", "a===b" },     { "a", "a" },         { "../../a", "=-==-=a" },
  };
  for (const text_case &c : cases)
    EXPECT_EQ (flatten_path (c.input), c.expected) << c.input;
}
