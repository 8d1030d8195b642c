/*
 * Tests folder listing on a small tree that the listing_tree fixture builds afresh for each test.
 * The tree holds mixed-case names, nested folders and a link to an outside folder. Within it the
 * tests cover folder_is_empty, list_folder_files, list_folder_files_by_masks, find_files and
 * filter_numbered_names, which keeps names that fit a pattern with one %d. The outside folder
 * shows that links are listed but never descended into.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/file_system.h"
#include "foundation/folder_listing.h"
#include "foundation/path_text.h"
#include "support/temp_folder.h"

namespace
{
using list = std::vector<std::string>;

// A small tree: f1.txt, F2.TXT, sub/g.dat, sub/deep/h.txt and a link to an
// outside folder that holds outside.txt.
class listing_tree : public ::testing::Test
{
protected:
  temp_folder tmp;
  temp_folder outside;

  void SetUp () override
  {
    tmp.write ("f1.txt", "1");
    tmp.write ("F2.TXT", "2");
    std::filesystem::create_directories (tmp / "sub/deep");
    tmp.write ("sub/g.dat", "g");
    tmp.write ("sub/deep/h.txt", "h");
    outside.write ("outside.txt", "o");
    // The link's target lies outside tmp, so any outside.txt in a result would mean the listing
    // followed the link.
    ASSERT_EQ (::symlink (outside.root.c_str (), (tmp / "link").c_str ()), 0);
  }
};
}

TEST_F (listing_tree, folder_is_empty)
{
  EXPECT_FALSE (folder_is_empty (tmp.root.c_str ()));
  std::filesystem::create_directory (tmp / "void");
  EXPECT_TRUE (folder_is_empty ((tmp / "void").c_str ()));
  EXPECT_FALSE (folder_is_empty ((tmp / "f1.txt").c_str ()));
  // A file, a missing path and a null path all count as not empty.
  EXPECT_FALSE (folder_is_empty ((tmp / "missing").c_str ()));
  EXPECT_FALSE (folder_is_empty (nullptr));
}

// A link to itself and a 300-character name both make the status unreadable, and then
// folder_is_empty throws instead of answering.
TEST_F (listing_tree, folder_is_empty_throws_when_the_status_cannot_be_read)
{
  ASSERT_EQ (::symlink ("loop", (tmp / "loop").c_str ()), 0);
  EXPECT_THROW (folder_is_empty ((tmp / "loop").c_str ()),
                std::filesystem::filesystem_error);
  EXPECT_THROW (folder_is_empty ((tmp / std::string (300, 'n')).c_str ()),
                std::filesystem::filesystem_error);
}

TEST_F (listing_tree, list_folder_files)
{
  // Names are sorted bytewise, so upper case comes first: F2.TXT before f1.txt. The listing covers
  // one level only.
  EXPECT_EQ (list_folder_files (tmp.root, false),
             (list { "F2.TXT", "f1.txt", "link", "sub" }));
  // With full paths the folder is normalized, so "sub/deep/../" yields entries under tmp/sub.
  EXPECT_EQ (list_folder_files (tmp.root + "/sub/deep/../", true),
             (list { tmp.root + "/sub/deep", tmp.root + "/sub/g.dat" }));
  // A missing folder or a file gives an empty list.
  EXPECT_EQ (list_folder_files (tmp / "missing", false), list {});
  EXPECT_EQ (list_folder_files (tmp / "f1.txt", false), list {});
}

// A relative folder gives relative results, with "./sub/" normalized to "sub". The current folder
// is restored before any expectation can stop the test.
TEST_F (listing_tree, relative_folders_list_relative_to_the_current_folder)
{
  const std::string here = current_folder ();
  ASSERT_EQ (::chdir (tmp.root.c_str ()), 0);
  const list full = list_folder_files ("sub", true);
  const list by_masks = list_folder_files_by_masks ("./sub/", true, { ".txt" });
  ASSERT_EQ (::chdir (here.c_str ()), 0);
  EXPECT_EQ (full, (list { "sub/deep", "sub/g.dat" }));
  EXPECT_EQ (by_masks, (list { "sub/deep/h.txt" }));
}

TEST_F (listing_tree, list_by_masks_descends_but_not_into_links)
{
  // Without full paths, names are relative to the root and include folders and the link, but
  // nothing under the link.
  EXPECT_EQ (list_folder_files_by_masks (tmp.root, false, {}),
             (list { "F2.TXT", "f1.txt", "link", "sub", "sub/deep",
                     "sub/deep/h.txt", "sub/g.dat" }));
  // Masks match regardless of case: ".Txt" picks F2.TXT, f1.txt and sub/deep/h.txt.
  EXPECT_EQ (list_folder_files_by_masks (tmp.root, false, { ".Txt" }),
             (list { "F2.TXT", "f1.txt", "sub/deep/h.txt" }));
  EXPECT_EQ (list_folder_files_by_masks (tmp.root, true, { "g.DAT", "nothing" }),
             (list { tmp.root + "/sub/g.dat" }));
  EXPECT_EQ (list_folder_files_by_masks (tmp / "missing", false, {}), list {});
}

TEST_F (listing_tree, find_files)
{
  EXPECT_EQ (find_files (tmp.root + "/f*"), (list { tmp.root + "/f1.txt" }));
  EXPECT_EQ (find_files (tmp.root + "/*.TXT"), (list { tmp.root + "/F2.TXT" }));
  EXPECT_EQ (find_files (tmp.root + "/sub/?.dat"), (list { tmp.root + "/sub/g.dat" }));
  // A bare * also matches the . and .. entries, and results are sorted.
  EXPECT_EQ (find_files (tmp.root + "/sub/*"),
             (list { tmp.root + "/sub/.", tmp.root + "/sub/..",
                     tmp.root + "/sub/deep", tmp.root + "/sub/g.dat" }));
  // The prefix ends at the last separator of either kind.
  EXPECT_EQ (find_files (tmp.root + "\\sub\\g.*"), list { tmp.root + "\\sub\\g.dat" });
  EXPECT_EQ (find_files (tmp.root + "/nothing*"), list {});
  EXPECT_EQ (find_files (tmp.root + "/missing/*"), list {});
  // A pattern whose name is 4095 characters long gives an empty list and no throw.
  EXPECT_EQ (find_files (tmp.root + "/" + std::string (4095, 'x')), list {});

  tmp.write ("[a].txt", "b");
  // Brackets match literally here, not as a character class.
  EXPECT_EQ (find_files (tmp.root + "/[a].*"), (list { tmp.root + "/[a].txt" }));
}

TEST (folder_listing, filter_numbered_names)
{
  // Covers a leading zero, an empty number, a non-digit, a foreign prefix, a negative number and a
  // value too big for int.
  const list names = { "step_7.txt", "step_07.txt", "step_12.txt", "step_.txt",
                       "step_x.txt", "other_3.txt", "step_-2.txt", "step_99999999999.txt" };
  list kept;
  std::vector<int> numbers;
  filter_numbered_names (names, "step_%d.txt", kept, &numbers);
  // Of these, only 7, 12 and -2 are kept. step_07 and the eleven-digit number are dropped.
  EXPECT_EQ (kept, (list { "step_7.txt", "step_12.txt", "step_-2.txt" }));
  EXPECT_EQ (numbers, (std::vector<int> { 7, 12, -2 }));

  list untouched;
  // A null pattern, a %s, two %d and no conversion at all keep nothing, so the output list stays
  // empty.
  filter_numbered_names (names, nullptr, untouched, nullptr);
  filter_numbered_names (names, "step_%s.txt", untouched, nullptr);
  filter_numbered_names (names, "step_%d_%d", untouched, nullptr);
  filter_numbered_names (names, "no number", untouched, nullptr);
  EXPECT_EQ (untouched, list {});

  list percent;
  // %% in the pattern stands for one literal %, so only "100%_5" fits.
  filter_numbered_names ({ "100%_5", "100%%_5" }, "100%%_%d", percent, nullptr);
  EXPECT_EQ (percent, list { "100%_5" });
}
