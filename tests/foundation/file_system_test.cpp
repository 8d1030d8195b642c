/*
 * Exercises the file_system helpers on real files in a temp_folder. The tests cover type tests and
 * sizes through symbolic links, descriptors and streams opened with close-on-exec, chunked copying
 * with a per-chunk callback, whole-file reads, and rename and remove. chunk_log and log_chunk act
 * as the copy callback: they record each chunk's size and can return a nonzero code that stops the
 * copy, which copy_file_chunked then passes back.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/file_system.h"
#include "support/temp_folder.h"

namespace
{
// sizes holds chunk sizes in call order. stop_at is the 1-based call on which the callback asks to
// stop, and -1 never matches because the size is at least 1 after the push.
struct chunk_log
{
  std::vector<size_t> sizes;
  int stop_at = -1;
};

int log_chunk (const char *, size_t count, void *user_value)
{
  chunk_log &log = *static_cast<chunk_log *> (user_value);
  log.sizes.push_back (count);
  // After the push, the size is this call's 1-based number. With stop_at 2, the second call
  // returns 77, and the test expects copy_file_chunked to return that same 77.
  return static_cast<int> (log.sizes.size ()) == log.stop_at ? 77 : 0;
}
}

TEST (file_system, tests_and_sizes_follow_links)
{
  temp_folder tmp;
  const std::string file = tmp.write ("f.bin", "12345");
  // One link points to a file and one to the folder, so the type tests and sizes below are checked
  // through links.
  ASSERT_EQ (::symlink (file.c_str (), (tmp / "link").c_str ()), 0);
  ASSERT_EQ (::symlink (tmp.root.c_str (), (tmp / "dirlink").c_str ()), 0);

  EXPECT_TRUE (path_is_file (file.c_str ()));
  EXPECT_TRUE (path_is_file ((tmp / "link").c_str ()));
  EXPECT_FALSE (path_is_file (tmp.root.c_str ()));
  EXPECT_FALSE (path_is_file (nullptr));
  EXPECT_TRUE (path_is_directory (tmp.root.c_str ()));
  EXPECT_TRUE (path_is_directory ((tmp / "dirlink").c_str ()));
  EXPECT_FALSE (path_is_directory (file.c_str ()));
  EXPECT_FALSE (path_is_directory ((tmp / "missing").c_str ()));

  EXPECT_EQ (path_file_size ((tmp / "link").c_str ()), 5);
  // A missing file reports size 0 rather than a negative code.
  EXPECT_EQ (path_file_size ((tmp / "missing").c_str ()), 0);
  // Backslashes separate as slashes do.
  std::string backslashed = tmp.root + "\\f.bin";
  EXPECT_EQ (path_file_size (backslashed.c_str ()), 5);
}

TEST (file_system, open_file_size_needs_a_readable_regular_file)
{
  temp_folder tmp;
  const std::string file = tmp.write ("f", "abc");
  const int reader = open_file_share (file.c_str (), O_RDONLY);
  const int writer = open_file_share (file.c_str (), O_WRONLY);
  const int folder = ::open (tmp.root.c_str (), O_RDONLY | O_DIRECTORY);
  EXPECT_EQ (open_file_size (reader), 3);
  // Only a readable regular file gets a size: a write-only descriptor, a directory and an invalid
  // descriptor all give -1.
  EXPECT_EQ (open_file_size (writer), -1);
  EXPECT_EQ (open_file_size (folder), -1);
  EXPECT_EQ (open_file_size (-1), -1);
  // The descriptor must carry FD_CLOEXEC, so it is not inherited by launched programs.
  EXPECT_NE (::fcntl (reader, F_GETFD) & FD_CLOEXEC, 0);
  ::close (reader);
  ::close (writer);
  ::close (folder);
  EXPECT_EQ (open_file_share (nullptr, O_RDONLY), -1);
}

TEST (file_system, streams_open_close_and_reopen)
{
  temp_folder tmp;
  EXPECT_EQ (open_file_utf8 (nullptr, "rb"), nullptr);
  // An empty mode string is refused, as are a null path and a missing file opened for reading.
  EXPECT_EQ (open_file_utf8 ((tmp / "x").c_str (), ""), nullptr);
  EXPECT_EQ (open_file_utf8 ((tmp / "missing").c_str (), "rb"), nullptr);

  FILE *slot = open_file_utf8 ((tmp / "x").c_str (), "wb");
  ASSERT_NE (slot, nullptr);
  EXPECT_NE (::fcntl (fileno (slot), F_GETFD) & FD_CLOEXEC, 0);
  std::fputs ("hello", slot);
  // reopen_file replaces the stream through its address. The five bytes written before must read
  // back, so the reopen must leave them in the file.
  ASSERT_NE (reopen_file (&slot, tmp / "x", "rb"), nullptr);
  char text[8] = {};
  EXPECT_EQ (std::fread (text, 1, sizeof text, slot), 5u);
  EXPECT_STREQ (text, "hello");
  // close_file_checked sets the pointer to null. A second call on the null pointer still returns
  // true, and close_file accepts it too.
  EXPECT_TRUE (close_file_checked (&slot));
  EXPECT_EQ (slot, nullptr);
  EXPECT_TRUE (close_file_checked (&slot));
  close_file (&slot);
}

TEST (file_system, copy_file_chunked_calls_back_per_chunk)
{
  temp_folder tmp;
  // Two full chunks plus one byte make three callbacks of sizes chunk, chunk, 1. The last byte is
  // changed to 'y' so a lost or misplaced tail shows in the comparison.
  std::string big (2 * copy_chunk_bytes + 1, 'x');
  big.back () = 'y';
  const std::string source = tmp.write ("big", big);
  chunk_log log;
  EXPECT_EQ (copy_file_chunked (source.c_str (), (tmp / "copy").c_str (), false,
                                log_chunk, &log),
             0);
  EXPECT_EQ (log.sizes, (std::vector<size_t> { copy_chunk_bytes, copy_chunk_bytes, 1 }));
  EXPECT_EQ (read_whole_file ((tmp / "copy").c_str ()), big);

  chunk_log stopping;
  stopping.stop_at = 2;
  EXPECT_EQ (copy_file_chunked (source.c_str (), (tmp / "part").c_str (), false,
                                log_chunk, &stopping),
             77);
  // Stopping on the second callback leaves exactly one chunk in the target, so the chunk whose
  // callback stops the copy is not in the file.
  EXPECT_EQ (path_file_size ((tmp / "part").c_str ()), int64_t (copy_chunk_bytes));
}

TEST (file_system, copy_file_chunked_appends_truncates_and_fails)
{
  temp_folder tmp;
  const std::string source = tmp.write ("s", "new");
  const std::string target = tmp.write ("t", "old-and-long");
  // Appending adds "new" after the old text, and the next call without append truncates the target
  // first.
  EXPECT_EQ (copy_file_chunked (source.c_str (), target.c_str (), true, nullptr, nullptr), 0);
  EXPECT_EQ (read_whole_file (target.c_str ()), "old-and-longnew");
  EXPECT_EQ (copy_file_chunked (source.c_str (), target.c_str (), false, nullptr, nullptr), 0);
  EXPECT_EQ (read_whole_file (target.c_str ()), "new");

  // A source that cannot be read as a file, whether missing or a directory, gives -2. A target
  // that cannot be opened, here with missing parent folders, gives -1.
  EXPECT_EQ (copy_file_chunked ((tmp / "missing").c_str (), target.c_str (), false, nullptr, nullptr), -2);
  EXPECT_EQ (copy_file_chunked (source.c_str (), (tmp / "no/such/dir").c_str (), false, nullptr, nullptr), -1);
  EXPECT_EQ (copy_file_chunked (tmp.root.c_str (), target.c_str (), false, nullptr, nullptr), -2);

  // A copy onto the source itself, directly or through a link, leaves it whole.
  ASSERT_EQ (::symlink (source.c_str (), (tmp / "alias").c_str ()), 0);
  // In both modes, a copy onto the source, whether named directly or reached through a link, gives
  // -1 before anything is written. The check at the end shows the source keeps its bytes.
  for (const bool append : { false, true })
    {
      EXPECT_EQ (copy_file_chunked (source.c_str (), source.c_str (), append, nullptr, nullptr), -1);
      EXPECT_EQ (copy_file_chunked (source.c_str (), (tmp / "alias").c_str (), append, nullptr, nullptr), -1);
    }
  EXPECT_EQ (read_whole_file (source.c_str ()), "new");
}

TEST (file_system, read_whole_file)
{
  temp_folder tmp;
  // Six bytes with an embedded NUL and a CR LF pair, so the read must be binary and must not stop
  // at the NUL.
  const std::string bytes ("a\0b\r\nc", 6);
  EXPECT_EQ (read_whole_file (tmp.write ("f", bytes).c_str ()), bytes);
  EXPECT_EQ (read_whole_file (tmp.write ("empty", "").c_str ()), "");
  // A directory, a missing path and a null path all give the empty string, the same result as an
  // empty file.
  EXPECT_EQ (read_whole_file (tmp.root.c_str ()), "");
  EXPECT_EQ (read_whole_file ((tmp / "missing").c_str ()), "");
  EXPECT_EQ (read_whole_file (nullptr), "");
}

TEST (file_system, rename_replaces_and_remove_takes_links_not_targets)
{
  temp_folder tmp;
  const std::string a = tmp.write ("a", "A");
  const std::string b = tmp.write ("b", "B");
  // rename_file replaces an existing target, here b, whose text becomes "A".
  EXPECT_EQ (rename_file (a.c_str (), b.c_str ()), 0);
  EXPECT_EQ (read_whole_file (b.c_str ()), "A");
  EXPECT_FALSE (path_is_file (a.c_str ()));
  // Once a is gone, renaming it again fails with -1.
  EXPECT_EQ (rename_file (a.c_str (), b.c_str ()), -1);
  EXPECT_EQ (rename_file (nullptr, b.c_str ()), -1);

  ASSERT_EQ (::symlink (b.c_str (), (tmp / "link").c_str ()), 0);
  // Removing the link deletes only the link, and the file it points to survives.
  EXPECT_EQ (remove_file ((tmp / "link").c_str ()), 0);
  EXPECT_TRUE (path_is_file (b.c_str ()));
  EXPECT_EQ (remove_file (b.c_str ()), 0);
  EXPECT_FALSE (path_is_file (b.c_str ()));
  EXPECT_EQ (remove_file (b.c_str ()), -1);
  // remove_file does not remove folders: it gives -1 and the folder stays.
  EXPECT_EQ (remove_file (tmp.root.c_str ()), -1);
  EXPECT_TRUE (path_is_directory (tmp.root.c_str ()));
}
