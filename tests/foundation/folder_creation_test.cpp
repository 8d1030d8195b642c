/*
 * Tests folder creation. parent_folders_to_create lists the folders between a path's root and its
 * last part. make_folder makes one level. create_folders makes a whole path, with parents when
 * asked. create_folder_of_file makes the folder holding a file path and reports failure as an
 * orvn_error_t with a message.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "foundation/file_system.h"
#include "foundation/folder_creation.h"
#include "support/temp_folder.h"

TEST (folder_creation, parents_skip_the_root)
{
  using list = std::vector<std::string>;
  // The UNC root //srv/share is not listed, nor is the last part b. For "\\\\srv\\share\\a", a is
  // the last part, so nothing is listed.
  EXPECT_EQ (parent_folders_to_create ("//srv/share/a/b"), list { "//srv/share/a" });
  EXPECT_EQ (parent_folders_to_create ("\\\\srv\\share\\a"), list {});
  // A trailing separator is ignored, and the drive root C:/ and the root / are not listed.
  EXPECT_EQ (parent_folders_to_create ("C:/a/b/"), list { "C:/a" });
  EXPECT_EQ (parent_folders_to_create ("/a/b"), list { "/a" });
  EXPECT_EQ (parent_folders_to_create ("a/b/c"), (list { "a", "a/b" }));
  // . and .. are kept as written, not resolved.
  EXPECT_EQ (parent_folders_to_create ("../x/./y/z"), (list { "../x", "../x/./y" }));
  EXPECT_EQ (parent_folders_to_create (""), list {});
  EXPECT_EQ (parent_folders_to_create (nullptr), list {});
}

TEST (folder_creation, make_folder_and_create_folders)
{
  temp_folder tmp;
  EXPECT_EQ (make_folder (nullptr), -1);
  EXPECT_EQ (make_folder ((tmp / "one").c_str ()), 0);
  EXPECT_EQ (make_folder ((tmp / "one").c_str ()), 0);
  // An existing folder gives 0, and so does a path that is an existing file.
  EXPECT_EQ (make_folder (tmp.write ("file", "x").c_str ()), 0);
  EXPECT_EQ (make_folder ((tmp / "no/parent").c_str ()), -1);

  EXPECT_EQ (create_folders ("", true), 0);
  // Without the parents flag, missing parents give -1. With it, a backslash-separated path with a
  // trailing separator is made in full.
  EXPECT_EQ (create_folders ((tmp / "a/b/c").c_str (), false), -1);
  EXPECT_EQ (create_folders ((tmp / "a\\b\\c\\").c_str (), true), 0);
  EXPECT_TRUE (path_is_directory ((tmp / "a/b/c").c_str ()));
  EXPECT_EQ (create_folders ("/", true), 0);
  // A parent that cannot be made leaves the folder itself to fail.
  EXPECT_EQ (create_folders ((tmp / "file/sub/x").c_str (), true), -1);
}

TEST (folder_creation, create_folder_of_file)
{
  temp_folder tmp;
  EXPECT_TRUE (create_folder_of_file (tmp / "x/y/f.txt").ok ());
  EXPECT_TRUE (path_is_directory ((tmp / "x/y").c_str ()));
  EXPECT_TRUE (create_folder_of_file (tmp / "x/y/f.txt").ok ());
  EXPECT_TRUE (create_folder_of_file ("bare-name.txt").ok ());

  // An empty path gives an error whose message quotes the path.
  const orvn_error_t empty = create_folder_of_file ("");
  EXPECT_FALSE (empty.ok ());
  EXPECT_EQ (empty.message, "Failed to determine folder from path ''");

  tmp.write ("plain", "x");
  const orvn_error_t blocked = create_folder_of_file (tmp / "plain/sub/f");
  // The message names the folder with a trailing slash, and flag2 stays 0.
  EXPECT_EQ (blocked.message, "Failed to create folder '" + tmp.root + "/plain/sub/'");
  EXPECT_EQ (blocked.flag2, 0);
}
