/*
 * Tests for vx_file_storage, which reads a file when its second constructor argument is true and
 * writes one when it is false, going by how these tests open it. They check that a missing file
 * gives a storage on which every call returns zero, false or success without doing anything, that
 * writing creates missing parent folders and resolves a bare name against the working directory,
 * that marks are plain byte offsets that can point back or ahead, and that a write the disk
 * refuses shows up only when finish flushes.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "foundation/file_system.h"
#include "storage/vx_file_storage.h"
#include "support/temp_folder.h"
#include "tests/storage/test_bytes.h"

namespace
{
// Turns bytes into a std::string so they can be compared with what read_whole_file returns and
// passed to folder.write.
std::string text_of (const std::vector<unsigned char> &v)
{
  return std::string (v.begin (), v.end ());
}
}

TEST (vx_file_storage, missing_file_gives_a_closed_storage)
{
  temp_folder folder;
  vx_file_storage storage ((folder / "absent.bin").c_str (), true);
  EXPECT_FALSE (storage.is_open ());
  char buffer[4];
  EXPECT_EQ (storage.read (buffer, 4), 0u);
  EXPECT_EQ (storage.write (buffer, 4), 0u);
  EXPECT_EQ (storage.size (), 0u);
  EXPECT_FALSE (storage.skip (1));
  // A closed storage still hands out a mark, but restoring it fails; finish on a storage that
  // never opened reports success.
  const std::any mark = storage.save_position (0);
  EXPECT_FALSE (storage.restore_position (&mark));
  EXPECT_TRUE (storage.finish ().ok ());
}

TEST (vx_file_storage, writing_creates_missing_folders_and_counts_the_position)
{
  temp_folder folder;
  const std::string path = folder / "a/b/c/data.bin";
  const auto bytes = sample_bytes (5000);
  {
    vx_file_storage storage (path.c_str (), false);
    ASSERT_TRUE (storage.is_open ());
    EXPECT_EQ (storage.write (bytes.data (), 3000), 3000u);
    EXPECT_EQ (storage.write (bytes.data () + 3000, 2000), 2000u);
    EXPECT_EQ (storage.position (), 5000u);
    // For a storage opened for writing, size stays 0 even after 5000 bytes; only position counts
    // what has been written.
    EXPECT_EQ (storage.size (), 0u);
    EXPECT_TRUE (storage.finish ().ok ());
  }
  // This check runs after the inner scope has closed, so the storage is destroyed before the file
  // is read back.
  EXPECT_EQ (read_whole_file (path.c_str ()), text_of (bytes));
}

TEST (vx_file_storage, file_name_without_folder_is_written_in_the_current_folder)
{
  temp_folder folder;
  // The previous working directory is saved so it can be restored once the relative name has been
  // written.
  char previous[4096];
  ASSERT_NE (getcwd (previous, sizeof previous), nullptr);
  ASSERT_EQ (chdir (folder.root.c_str ()), 0);
  {
    vx_file_storage storage ("plain.bin", false);
    EXPECT_TRUE (storage.is_open ());
    EXPECT_EQ (storage.write ("xy", 2), 2u);
    EXPECT_TRUE (storage.finish ().ok ());
  }
  ASSERT_EQ (chdir (previous), 0);
  EXPECT_EQ (read_whole_file ((folder / "plain.bin").c_str ()), "xy");
}

TEST (vx_file_storage, marks_lead_back_and_ahead)
{
  temp_folder folder;
  const auto bytes = sample_bytes (100);
  const std::string path = folder.write ("data.bin", text_of (bytes));
  vx_file_storage storage (path.c_str (), true);
  ASSERT_TRUE (storage.is_open ());
  EXPECT_EQ (storage.size (), 100u);

  EXPECT_EQ (read_n (storage, 10), slice (bytes, 0, 10));
  const std::any here = storage.save_position (0);
  const std::any five_on = storage.save_position (5);
  // A mark is a std::uint64_t offset: position 10 plus an offset of 5 gives 15, which lies ahead
  // of anything read so far.
  EXPECT_EQ (std::any_cast<std::uint64_t> (five_on), 15u);
  EXPECT_EQ (read_n (storage, 20), slice (bytes, 10, 20));
  EXPECT_EQ (storage.remaining (), 70u);

  ASSERT_TRUE (storage.restore_position (&here));
  EXPECT_EQ (storage.position (), 10u);
  EXPECT_EQ (read_n (storage, 3), slice (bytes, 10, 3));
  ASSERT_TRUE (storage.restore_position (&five_on));
  EXPECT_EQ (read_n (storage, 3), slice (bytes, 15, 3));

  // Skipping 80 from position 18 lands on 98, so a 10-byte read then returns only the last 2 of
  // the 100 bytes.
  EXPECT_TRUE (storage.skip (80));
  EXPECT_EQ (storage.position (), 98u);
  EXPECT_EQ (read_n (storage, 10), slice (bytes, 98, 2));
  EXPECT_EQ (storage.remaining (), 0u);

  // A mark holding another type, or a null mark pointer, makes restore_position throw bad_any_cast
  // instead of returning false.
  const std::any foreign = std::make_shared<std::uint64_t> (3);
  EXPECT_THROW (storage.restore_position (&foreign), std::bad_any_cast);
  EXPECT_THROW (storage.restore_position (nullptr), std::bad_any_cast);
  EXPECT_TRUE (storage.finish ().ok ());
}

TEST (vx_file_storage, finish_reports_bytes_the_disk_did_not_take)
{
  // /dev/full opens for writing but refuses every write; the test is skipped where it is missing
  // or not writable.
  if (access ("/dev/full", W_OK) != 0)
    GTEST_SKIP () << "no /dev/full";
  vx_file_storage storage ("/dev/full", false);
  ASSERT_TRUE (storage.is_open ());
  // Small writes only fill the stream's buffer.
  EXPECT_EQ (storage.write ("abc", 3), 3u);
  // The 3 bytes only fail when finish flushes them; after that the storage is closed and a second
  // finish repeats the same message.
  const orvn_error_t status = storage.finish ();
  EXPECT_FALSE (status.ok ());
  EXPECT_EQ (status.message, "Cannot write to file /dev/full");
  EXPECT_FALSE (storage.is_open ());
  EXPECT_EQ (storage.finish ().message, status.message);
}
