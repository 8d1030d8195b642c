/*
 * Tests remove_folder_tree and remove_empty_folder on a tree built by removal_tree. The tree sits
 * under a name with braces and holds nested folders, a read-only file, links to an outside folder
 * and file, and a dangling link. expect_outside_untouched checks after each removal that links
 * were removed, not followed. When the tests run as root, removal_message_as_user has a probe
 * process remove the tree as an unprivileged user, so permission failures still occur.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/file_system.h"
#include "foundation/folder_removal.h"
#include "foundation/process_launcher.h"
#include "support/temp_folder.h"

namespace
{
// A tree with nested folders, a read-only file, and links to a folder and to
// a file outside the tree, whose contents must survive any removal.
class removal_tree : public ::testing::Test
{
protected:
  temp_folder tmp;
  temp_folder outside;
  // The path of the tree under test, set in SetUp.
  std::string tree;

  void SetUp () override
  {
    // Braces in the path must not be read as formatting.
    tree = tmp / "tree {0}";
    std::filesystem::create_directories (tree + "/a/b/c");
    tmp.write ("tree {0}/top.txt", "t");
    tmp.write ("tree {0}/a/b/c/deep.txt", "d");
    // The read-only file must still go: the first test expects full success.
    const std::string read_only = tmp.write ("tree {0}/a/ro.txt", "r");
    ::chmod (read_only.c_str (), 0444);
    std::filesystem::create_directory (outside / "keep");
    outside.write ("keep/precious.txt", "p");
    outside.write ("single.txt", "s");
    ASSERT_EQ (::symlink ((outside / "keep").c_str (), (tree + "/a/to_folder").c_str ()), 0);
    ASSERT_EQ (::symlink ((outside / "single.txt").c_str (), (tree + "/to_file").c_str ()), 0);
    // A link whose target does not exist must be removable too.
    ASSERT_EQ (::symlink ("nowhere", (tree + "/dangling").c_str ()), 0);
  }

  void expect_outside_untouched ()
  {
    EXPECT_EQ (read_whole_file ((outside / "keep/precious.txt").c_str ()), "p");
    EXPECT_EQ (read_whole_file ((outside / "single.txt").c_str ()), "s");
  }
};
}

TEST_F (removal_tree, removes_the_tree_and_only_the_links_within)
{
  const orvn_error_t status = remove_folder_tree (tree, false);
  EXPECT_TRUE (status.ok ()) << status.message;
  // symlink_status is used so that a leftover link at the tree path would also count as existing.
  EXPECT_FALSE (std::filesystem::exists (std::filesystem::symlink_status (tree)));
  expect_outside_untouched ();
}

TEST_F (removal_tree, keep_folder_empties_it)
{
  // A trailing slash is accepted, and keeping the folder leaves it present and empty.
  const orvn_error_t status = remove_folder_tree (tree + "/", true);
  EXPECT_TRUE (status.ok ()) << status.message;
  EXPECT_TRUE (path_is_directory (tree.c_str ()));
  EXPECT_TRUE (std::filesystem::is_empty (tree));
  expect_outside_untouched ();
}

TEST_F (removal_tree, a_link_given_as_the_folder_is_not_followed)
{
  const std::string link = tmp / "link_to_outside";
  ASSERT_EQ (::symlink ((outside / "keep").c_str (), link.c_str ()), 0);

  // A link named without a trailing slash is refused, and the folder it reaches is left intact.
  const orvn_error_t kept = remove_folder_tree (link, true);
  EXPECT_EQ (kept.message,
             "Cannot remove directory \"" + link + "\": it is a symbolic link");
  EXPECT_TRUE (path_is_directory (link.c_str ()));

  // With a trailing slash and keep false, only the link itself is removed, and the outside files
  // remain.
  EXPECT_TRUE (remove_folder_tree (link + "/", false).ok ());
  EXPECT_FALSE (std::filesystem::exists (std::filesystem::symlink_status (link)));
  expect_outside_untouched ();
}

TEST_F (removal_tree, missing_folder_and_file_are_refused)
{
  const std::string missing = tmp / "missing";
  const orvn_error_t status = remove_folder_tree (missing, false);
  EXPECT_FALSE (status.ok ());
  EXPECT_EQ (status.message,
             "Cannot remove directory \"" + missing + "\": it does not exist");
  // A plain file is reported as not existing, and it is left in place.
  const orvn_error_t file = remove_folder_tree (tree + "/top.txt", false);
  EXPECT_EQ (file.message, "Cannot remove directory \"" + tree
                             + "/top.txt\": it does not exist");
  EXPECT_TRUE (path_is_file ((tree + "/top.txt").c_str ()));
}

// Removes the tree as an ordinary user: root ignores the permissions that
// make the removal fail, so under root a probe process does it as "nobody".
std::string removal_message_as_user (temp_folder &tmp, const std::string &tree)
{
  // A non-root user is denied by the permission bits directly.
  if (::geteuid () != 0)
    return remove_folder_tree (tree, false).message;
#ifdef LAUNCH_PROBE_PATH
  const uid_t nobody = 65534;
  // lchown changes the owner of each link itself, not its target, so the outside tree keeps its
  // owner.
  for (const auto &entry : std::filesystem::recursive_directory_iterator (tmp.root))
    ::lchown (entry.path ().c_str (), nobody, nobody);
  ::lchown (tmp.root.c_str (), nobody, nobody);
  // The probe runs "remove-as" with the user number and the tree, and prints the removal message.
  // The trailing newline is dropped before comparing.
  process_launch_options options (true);
  options.collect_output = 1;
  started_process_info probe;
  const orvn_error_t status = options.launch (
    LAUNCH_PROBE_PATH, { "remove-as", std::to_string (nobody), tree }, nullptr,
    &probe, nullptr, nullptr);
  EXPECT_TRUE (status.ok ()) << status.message;
  std::string text = get_process_stdout (&probe);
  if (!text.empty ())
    text.pop_back ();
  return text;
#else
  // Without a probe path the message is "no probe", so the expectation fails under root.
  return "no probe";
#endif
}

TEST_F (removal_tree, a_failure_is_reported_and_the_rest_still_goes)
{
  // With b at 0500 its entries cannot be deleted, so c can be emptied but not unlinked from b.
  const std::string locked = tree + "/a/b";
  ::chmod (locked.c_str (), 0500);
  const std::string message = removal_message_as_user (tmp, tree);
  ::chmod (locked.c_str (), 0700);
  // c itself is emptied, but the locked folder keeps its entry.
  EXPECT_EQ (message, "Cannot remove directory \"" + tree + "\": failed to remove folder '"
                        + locked + "/c': Permission denied");
  // Entries outside the locked folder are removed anyway, while the tree root and b remain.
  EXPECT_FALSE (path_is_file ((tree + "/top.txt").c_str ()));
  EXPECT_FALSE (path_is_file ((locked + "/c/deep.txt").c_str ()));
  EXPECT_TRUE (path_is_directory ((locked + "/c").c_str ()));
  EXPECT_TRUE (path_is_directory (tree.c_str ()));
  expect_outside_untouched ();
}

TEST (folder_removal, remove_empty_folder)
{
  temp_folder tmp;
  std::filesystem::create_directories (tmp / "full/x");
  EXPECT_TRUE (remove_empty_folder (tmp / "full/x").ok ());
  EXPECT_FALSE (path_is_directory ((tmp / "full/x").c_str ()));
  tmp.write ("full/f", "f");
  // Failures return the system error text as the message.
  EXPECT_EQ (remove_empty_folder (tmp / "full").message, "Directory not empty");
  EXPECT_EQ (remove_empty_folder (tmp / "none").message, "No such file or directory");
}
