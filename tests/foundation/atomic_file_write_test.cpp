#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "foundation/platform/atomic_file_write.h"

namespace fs = std::filesystem;

namespace
{

class atomic_file_write : public ::testing::Test
{
protected:
  void
  SetUp () override
  {
    char pattern[] = "/tmp/atomic_write_XXXXXX";
    ASSERT_NE (mkdtemp (pattern), nullptr);
    folder = pattern;
  }
  void TearDown () override { fs::remove_all (folder); }

  std::string
  read (const fs::path &path)
  {
    std::ifstream in (path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf ();
    return text.str ();
  }

  size_t
  entries ()
  {
    return static_cast<size_t> (std::distance (fs::directory_iterator (folder),
                                               fs::directory_iterator ()));
  }

  fs::path folder;
};

} // namespace

TEST_F (atomic_file_write, creates_and_replaces_leaving_no_temporary)
{
  std::string path = (folder / "status").string ();
  ASSERT_EQ (write_file_atomically (path, "first\n"), 0);
  EXPECT_EQ (read (path), "first\n");
  ASSERT_EQ (write_file_atomically (path, std::string ("a\0b", 3)), 0);
  EXPECT_EQ (read (path), std::string ("a\0b", 3));
  ASSERT_EQ (write_file_atomically (path, ""), 0);
  EXPECT_EQ (read (path), "");
  EXPECT_EQ (entries (), 1u);

  struct stat info;
  ASSERT_EQ (stat (path.c_str (), &info), 0);
  mode_t mask = umask (0);
  umask (mask);
  EXPECT_EQ (info.st_mode & 0777, 0666 & ~mask);
}

TEST_F (atomic_file_write, failures_leave_the_target_unchanged)
{
  EXPECT_EQ (write_file_atomically ((folder / "missing" / "f").string (), "x"),
             -1);
  // A folder in the target's place cannot be replaced by a file.
  fs::create_directory (folder / "taken");
  EXPECT_EQ (write_file_atomically ((folder / "taken").string (), "x"), -3);
  EXPECT_TRUE (fs::is_directory (folder / "taken"));
  EXPECT_EQ (entries (), 1u);
}
