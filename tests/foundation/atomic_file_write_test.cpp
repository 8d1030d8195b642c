#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "foundation/platform/atomic_file_write.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace
{

class atomic_file_write : public ::testing::Test
{
protected:
  std::string
  read (const std::string &path)
  {
    std::ifstream in (path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf ();
    return text.str ();
  }

  size_t
  entries ()
  {
    return static_cast<size_t> (std::distance (
        fs::directory_iterator (folder.root), fs::directory_iterator ()));
  }

  temp_folder folder;
};

} // namespace

TEST_F (atomic_file_write, creates_and_replaces_leaving_no_temporary)
{
  std::string path = folder / "status";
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
  EXPECT_EQ (write_file_atomically (folder / "missing/f", "x"),
             -1);
  // A folder in the target's place cannot be replaced by a file.
  fs::create_directory (folder / "taken");
  EXPECT_EQ (write_file_atomically (folder / "taken", "x"), -3);
  EXPECT_TRUE (fs::is_directory (folder / "taken"));
  EXPECT_EQ (entries (), 1u);
}
