/*
 * Tests the atomic file writing helpers inside a fresh temporary folder. write_file_atomically
 * replaces a file's whole content, and create_temporary_beside followed by replace_with_file does
 * the same in two steps. The fixture reads files back as raw bytes and counts the folder's
 * entries, so a temporary file left behind after a write, or after a failure, would be counted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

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
    // This counts only the entries directly in the root folder; a stray temporary file beside the
    // target would raise the count.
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
  // The explicit length 3 keeps the embedded NUL, which shows that the content is written by
  // length and not cut at the NUL.
  ASSERT_EQ (write_file_atomically (path, std::string ("a\0b", 3)), 0);
  EXPECT_EQ (read (path), std::string ("a\0b", 3));
  ASSERT_EQ (write_file_atomically (path, ""), 0);
  EXPECT_EQ (read (path), "");
  EXPECT_EQ (entries (), 1u);

  struct stat info;
  ASSERT_EQ (stat (path.c_str (), &info), 0);
  // umask can only be read by setting it, so it is set to 0 and then put back; with umask 022 the
  // file is expected to be 0644.
  mode_t mask = umask (0);
  umask (mask);
  EXPECT_EQ (info.st_mode & 0777, 0666 & ~mask);
}

TEST_F (atomic_file_write, failures_leave_the_target_unchanged)
{
  // -1 is returned when the target's folder does not exist.
  EXPECT_EQ (write_file_atomically (folder / "missing/f", "x"),
             -1);
  // A folder in the target's place cannot be replaced by a file.
  fs::create_directory (folder / "taken");
  // -3 is returned when the target is a folder.
  EXPECT_EQ (write_file_atomically (folder / "taken", "x"), -3);
  EXPECT_TRUE (fs::is_directory (folder / "taken"));
  // Only "taken" remains; neither failed write left a temporary file.
  EXPECT_EQ (entries (), 1u);
}

TEST_F (atomic_file_write, temporary_file_filled_elsewhere_replaces_the_target)
{
  std::string path = folder / "blob";
  std::ofstream (path) << "old";
  std::string first, second;
  // Each call returns an open descriptor and a new name in the target's folder, and the target
  // keeps its content until it is replaced.
  const int fd = create_temporary_beside (path, first);
  ASSERT_GE (fd, 0);
  close (fd);
  const int other = create_temporary_beside (path, second);
  ASSERT_GE (other, 0);
  close (other);
  EXPECT_NE (first, second);
  EXPECT_EQ (fs::path (first).parent_path (), fs::path (path).parent_path ());
  EXPECT_EQ (read (path), "old");

  std::ofstream (first) << "new";
  ASSERT_EQ (replace_with_file (first, path), 0);
  EXPECT_EQ (read (path), "new");
  // The temporary file is moved onto the target, not copied.
  EXPECT_FALSE (fs::exists (first));

  // A rename onto a folder fails and leaves both where they were.
  fs::create_directories (folder / "folder/inside");
  EXPECT_EQ (replace_with_file (second, folder / "folder"), -3);
  EXPECT_TRUE (fs::exists (second));
  // -2 is returned when the source file is missing.
  EXPECT_EQ (replace_with_file (folder / "missing", path), -2);
  EXPECT_EQ (read (path), "new");
  // -1 is returned when the temporary file cannot be created because its folder is missing.
  EXPECT_EQ (create_temporary_beside (folder / "no/such/folder/x", first), -1);
}
