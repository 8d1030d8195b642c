/*
 * Exercises separate_files_data_store, which keeps each key as a file under its folder, for plain
 * stores of kind 0 and packed stores of kind 2. Most tests use data_store_fixture's store at
 * <temp>/store and check results both through the store and on disk with disk_picture. Outside a
 * transaction a write reaches the key's file at once. begin_transaction makes a private folder
 * beside the store; writes, removals and reference changes gather there until commit moves them
 * into place or end_transaction drops them, and other threads are held off until one of the two
 * succeeds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

#include "storage/compressed_chunk_reader_file.h"
#include "storage/data_store_test_support.h"

namespace fs = std::filesystem;

using separate_files_data_store_test = data_store_fixture;
INSTANTIATE_TEST_SUITE_P (kinds, separate_files_data_store_test,
                          ::testing::Values (0, 2), kind_name);

TEST_P (separate_files_data_store_test, blobs_round_trip_through_every_reader)
{
  const std::string text = "grid values 0123456789";
  ASSERT_TRUE (put (*store, "grid/values", text).ok ());
  ASSERT_TRUE (put (*store, "empty", "").ok ());

  bool found = false;
  ASSERT_TRUE (store->exists (data_key ("grid/values"), found).ok ());
  EXPECT_TRUE (found);
  ASSERT_TRUE (store->exists (data_key ("grid/missing"), found).ok ());
  EXPECT_FALSE (found);

  std::uint64_t size = 99;
  ASSERT_TRUE (store->key_size (data_key ("grid/values"), size).ok ());
  EXPECT_EQ (size, text.size ());
  // size still holds 22 from the first call, so reading 0 shows key_size set it for the empty
  // blob.
  ASSERT_TRUE (store->key_size (data_key ("empty"), size).ok ());
  EXPECT_EQ (size, 0u);
  EXPECT_EQ (get (*store, "grid/values"), text);
  EXPECT_EQ (get (*store, "empty"), "");

  // A buffer shorter than the blob gets its leading bytes; one longer than the blob (64 against 22
  // bytes) makes read_into fail instead of reading short.
  char prefix[4] = {};
  ASSERT_TRUE (store->read_into (data_key ("grid/values"), prefix, 4).ok ());
  EXPECT_EQ (std::string (prefix, 4), "grid");
  char too_many[64];
  EXPECT_FALSE (
    store->read_into (data_key ("grid/values"), too_many, sizeof too_many)
      .ok ());

  std::unique_ptr<vx_abstract_storage> reader;
  ASSERT_TRUE (
    store->open_storage_for_reading (data_key ("grid/values"), reader).ok ());
  // read returns the bytes it got, 22 of the 64 asked; the zeroed buffer ends the string after
  // them.
  char all[64] = {};
  EXPECT_EQ (reader->read (all, sizeof all), text.size ());
  EXPECT_EQ (std::string (all), text);
  EXPECT_TRUE (reader->finish ().ok ());
  reader.reset ();

  // The message carries the key's full path on disk.
  EXPECT_EQ (get (*store, "nothing"),
             "failure: File " + in_store ("nothing") + " doesn't exist");
  ASSERT_TRUE (store->remove (data_key ("grid/values")).ok ());
  EXPECT_FALSE (fs::exists (in_store ("grid/values")));
  // Removing a key that is already gone still succeeds.
  EXPECT_TRUE (store->remove (data_key ("grid/values")).ok ());
}

TEST_P (separate_files_data_store_test, plain_stores_keep_the_bytes_as_they_are)
{
  ASSERT_TRUE (put (*store, "a/b", "bytes").ok ());
  ASSERT_TRUE (put (*store, "empty", "").ok ());
  // Kind 0 keeps the bytes unchanged and still leaves a zero-length file for the empty blob; kind
  // 2 writes a chunk file whose header holds the original size 5 and zstd as archiver.
  if (GetParam () == 0)
    {
      EXPECT_EQ (file_text (in_store ("a/b")), "bytes");
      EXPECT_TRUE (fs::is_regular_file (in_store ("empty")));
      EXPECT_EQ (fs::file_size (in_store ("empty")), 0u);
      return;
    }
  compressed_chunk_reader_file reader;
  compressed_file_info header;
  ASSERT_TRUE (reader.open (in_store ("a/b")).ok ());
  ASSERT_TRUE (reader.read_header (header).ok ());
  EXPECT_EQ (header.original_size, 5u);
  EXPECT_EQ (header.archiver_type, archiver_type_zstd);
}

TEST_P (separate_files_data_store_test, version_file)
{
  // A new store reports index 1 until read_version_file runs; in a folder without the file,
  // reading succeeds and sets index 0.
  EXPECT_EQ (store->version_index (), 1);
  ASSERT_TRUE (store->read_version_file ().ok ());
  EXPECT_EQ (store->version_index (), 0);

  // mark_current_version writes the file and sets index 1; the plain file holds just the version
  // name, while the packed file's bytes contain the text zstd.
  ASSERT_TRUE (store->mark_current_version ().ok ());
  EXPECT_EQ (store->version_index (), 1);
  const std::string path = in_store ("data_store_version.xml");
  if (GetParam () == 0)
    EXPECT_EQ (file_text (path), "21.3.0");
  else
    EXPECT_NE (file_text (path).find ("zstd"), std::string::npos);

  const struct
  {
    const char *text;
    int index;
  } cases[] = { { "21.3.0", 1 }, { "21.2.0", 0 }, { "22.0", 2 },
                { "21.3.0\n", 2 } };
  // Each case writes the version file as an ordinary key and opens a second store on the folder:
  // it reports 1 until it reads the file, and needs_upgrade stays false for every index read, 0
  // and 2 included.
  for (const auto &c : cases)
    {
      ASSERT_TRUE (put (*store, "data_store_version.xml", c.text).ok ());
      auto reopened = open_store (GetParam ());
      EXPECT_EQ (reopened->version_index (), 1);
      ASSERT_TRUE (reopened->read_version_file ().ok ());
      EXPECT_EQ (reopened->version_index (), c.index) << c.text;
      EXPECT_FALSE (reopened->needs_upgrade ());
    }
}

// A packed store with an empty path works directly in the folder; a version file written as plain
// text fails to read there and the starting index 1 is kept.
TEST (separate_files_data_store_version, unreadable_version_file_keeps_the_index)
{
  temp_folder folder;
  std::ofstream (folder / "data_store_version.xml") << "21.3.0";
  separate_files_data_store packed (project_data_store_info (2), folder.root);
  EXPECT_FALSE (packed.read_version_file ().ok ());
  EXPECT_EQ (packed.version_index (), 1);
}

// A writing storage puts nothing in place before finish: dropping it unfinished leaves old, and
// only after finish does the key hold the 14 new bytes.
TEST_P (separate_files_data_store_test, storages_for_writing_put_the_blob_in_place_when_finished)
{
  ASSERT_TRUE (put (*store, "k", "old").ok ());
  {
    std::unique_ptr<vx_abstract_storage> writer;
    ASSERT_TRUE (store->open_storage_for_writing (data_key ("k"), writer).ok ());
    EXPECT_EQ (writer->write ("new and longer", 14), 14u);
    EXPECT_EQ (get (*store, "k"), "old");
  }
  EXPECT_EQ (get (*store, "k"), "old");

  std::unique_ptr<vx_abstract_storage> writer;
  ASSERT_TRUE (store->open_storage_for_writing (data_key ("k"), writer).ok ());
  EXPECT_EQ (writer->write ("new and longer", 14), 14u);
  ASSERT_TRUE (writer->finish ().ok ());
  writer.reset ();
  EXPECT_EQ (get (*store, "k"), "new and longer");
  // No temporary file is left beside the key.
  EXPECT_EQ (disk_picture (in_store ("")).size (), 1u);
}

// list_keys empties the set first, so stale is gone; it skips folders and the symbolic link and
// reports each file with the kind its name gives, 0 data, 1 resource, 2 version file.
TEST_P (separate_files_data_store_test, list_keys_names_every_plain_file_with_its_kind)
{
  for (const char *name : { "data", "Resources/grid/values.res",
                            "Resources/grid/structure.res",
                            "data_store_version.xml" })
    ASSERT_TRUE (put (*store, name, "x").ok ());
  fs::create_directories (in_store ("empty_folder"));
  fs::create_symlink (in_store ("data"), in_store ("link"));
  std::set<data_store_key_t> keys = { data_key ("stale") };
  ASSERT_TRUE (store->list_keys (keys).ok ());
  const std::set<data_store_key_t> expected = {
    { "data", 0 },
    { "Resources/grid/values.res", 1 },
    { "Resources/grid/structure.res", 0 },
    { "data_store_version.xml", 2 },
  };
  EXPECT_EQ (keys, expected);
}

// Each of these names is refused by every operation: empty, absolute, climbing with .., a doubled,
// leading or trailing slash or dot, a backslash, an embedded NUL, or passing through a symbolic
// link inside the store to a folder or file outside it.
TEST_P (separate_files_data_store_test, keys_that_would_leave_the_folder_are_refused)
{
  fs::create_directories (folder / "outside");
  std::ofstream (folder / "outside/secret") << "secret";
  fs::create_directories (in_store ("inner"));
  fs::create_symlink (folder / "outside", in_store ("inner/away"));
  fs::create_symlink (folder / "outside/secret", in_store ("secret"));
  // The picture takes the whole temp folder, outside included, so any write that slipped out would
  // show at the end.
  const auto before = disk_picture (folder.root);

  const std::string names[] = {
    "",          "/abs",          "../outside/x", "a/../../outside/x",
    "a//b",      "./a",           "a/.",          "a/",
    "a\\b",      std::string ("a\0b", 3),         "inner/away/x",
    "inner/away/secret",          "secret",
  };
  for (const std::string &name : names)
    {
      SCOPED_TRACE (name);
      EXPECT_FALSE (put (*store, name, "intruder").ok ());
      // A refused read reports a message that starts with Key, not the missing-file message.
      EXPECT_EQ (get (*store, name).rfind ("failure: Key ", 0), 0u);
      // found starts true, so its being false afterwards shows that exists cleared it even when it
      // failed.
      bool found = true;
      EXPECT_FALSE (store->exists (data_key (name), found).ok ());
      EXPECT_FALSE (found);
      EXPECT_FALSE (store->remove (data_key (name)).ok ());
      EXPECT_FALSE (store->add_reference (resource_key (name), 1).ok ());
      std::unique_ptr<vx_abstract_storage> storage;
      EXPECT_FALSE (store->open_storage_for_writing (data_key (name), storage)
                      .ok ());
      EXPECT_FALSE (store->open_storage_for_reading (data_key (name), storage)
                      .ok ());
    }
  // Inside a transaction the same writes are refused, and committing the then empty transaction
  // leaves the disk as it was.
  ASSERT_TRUE (store->begin_transaction ().ok ());
  for (const std::string &name : names)
    EXPECT_FALSE (put (*store, name, "intruder").ok ()) << name;
  ASSERT_TRUE (store->commit ().ok ());
  EXPECT_EQ (disk_picture (folder.root), before);
}

// One status and one storage per key, in the order asked, failures included.
TEST_P (separate_files_data_store_test, open_storages_for_reading_reports_each_key)
{
  ASSERT_TRUE (put (*store, "one", "1").ok ());
  ASSERT_TRUE (put (*store, "three", "333").ok ());
  std::vector<std::unique_ptr<vx_abstract_storage>> storages;
  const std::vector<orvn_error_t> statuses = store->open_storages_for_reading (
    { data_key ("one"), data_key ("two"), data_key ("three"),
      data_key ("../x") },
    storages);
  ASSERT_EQ (statuses.size (), 4u);
  ASSERT_EQ (storages.size (), 4u);
  EXPECT_TRUE (statuses[0].ok ());
  EXPECT_TRUE (statuses[2].ok ());
  EXPECT_FALSE (statuses[3].ok ());
  // A plain file storage that did not open is handed out as it is.
  EXPECT_EQ (statuses[1].ok (), GetParam () == 0);
  // Either way slot 1 holds a storage object, not null, that is not open.
  EXPECT_FALSE (storages[1]->is_open ());
  char buffer[8] = {};
  EXPECT_EQ (storages[2]->read (buffer, sizeof buffer), 3u);
  EXPECT_STREQ (buffer, "333");
}

TEST_P (separate_files_data_store_test, failure_messages)
{
  EXPECT_EQ (store->commit ().message, "Transaction has not been started");
  EXPECT_EQ (store->end_transaction ().message,
             "Transaction has not been started");
  // Outside a transaction a reference on a data key is refused with a message naming the key.
  EXPECT_EQ (store->add_reference (data_key ("d"), 1).message,
             "Can not increase reference counter for d.");
  ASSERT_TRUE (store->begin_transaction ().ok ());
  EXPECT_EQ (store->begin_transaction ().message,
             "Transaction already started");
  orvn_error_t elsewhere;
  // A commit from another thread is refused and leaves this thread's transaction open.
  std::thread ([&] { elsewhere = store->commit (); }).join ();
  EXPECT_EQ (elsewhere.message, "Transaction was started by another thread");
  EXPECT_TRUE (store->in_transaction ());
  EXPECT_TRUE (store->end_transaction ().ok ());
  EXPECT_FALSE (store->in_transaction ());
}

// After each step of a table the disk must show these files.
struct transaction_step
{
  const char *what;
  std::function<void (data_store &)> change;
  // Paths relative to the temp root with their content; folders have "/".
  std::map<std::string, std::string> files;
};

// Each step runs in its own transaction, which must commit before the disk under root is compared
// with the step's files.
void run_steps (data_store &store, const std::string &root,
                const std::vector<transaction_step> &steps, bool plain)
{
  for (const transaction_step &step : steps)
    {
      SCOPED_TRACE (step.what);
      ASSERT_TRUE (store.begin_transaction ().ok ());
      step.change (store);
      const orvn_error_t status = store.commit ();
      ASSERT_TRUE (status.ok ()) << status.message;
      auto picture = disk_picture (root);
      // Compressed bytes are not spelled out: any non-empty file of a packed store counts as
      // packed, while folders and empty counter files keep their content.
      if (!plain)
        for (auto &[name, content] : picture)
          if (content != "/" && !content.empty ())
            content = "packed";
      EXPECT_EQ (picture, step.files);
    }
}

TEST_P (separate_files_data_store_test, references_count_up_and_down_in_counter_files)
{
  const bool plain = GetParam () == 0;
  const std::string blob = plain ? "v1" : "packed";
  const std::string rewritten = plain ? "v2" : "packed";
  // The % signs must pass unchanged into the key's file name and its counter file's name.
  const std::string key = "Resources/grid/%s%n.res";
  const std::string counter = "Resources/grid/%s%n.res.counter.";
  auto link = [key] (data_store &s) {
    ASSERT_TRUE (s.add_reference (resource_key (key), 1).ok ());
  };
  auto unlink = [key] (data_store &s) {
    ASSERT_TRUE (s.remove (resource_key (key)).ok ());
  };
  const std::map<std::string, std::string> folders
    = { { "store", "/" }, { "store/Resources", "/" },
        { "store/Resources/grid", "/" } };
  auto with = [&] (std::map<std::string, std::string> files) {
    for (auto &[name, content] : folders)
      files.emplace (name, content);
    return files;
  };
  // Traced: the written blob counts 1 with no counter file; two references raise the count to 3,
  // an empty counter.3; each removal lowers it, and at 1 the counter file goes; a rewrite drops
  // the counter; a removal at 1 deletes the blob and the emptied Resources/grid folders, leaving
  // only store.
  const std::vector<transaction_step> steps = {
    { "write", [&] (data_store &s) { ASSERT_TRUE (put (s, key, "v1").ok ()); },
      with ({ { "store/" + key, blob } }) },
    { "two more references",
      [&] (data_store &s) {
        link (s);
        link (s);
      },
      with ({ { "store/" + key, blob }, { "store/" + counter + "3", "" } }) },
    { "first removal", unlink,
      with ({ { "store/" + key, blob }, { "store/" + counter + "2", "" } }) },
    { "second removal", unlink, with ({ { "store/" + key, blob } }) },
    { "reference again", link,
      with ({ { "store/" + key, blob }, { "store/" + counter + "2", "" } }) },
    { "rewrite drops the counter",
      [&] (data_store &s) { ASSERT_TRUE (put (s, key, "v2").ok ()); },
      with ({ { "store/" + key, rewritten } }) },
    { "last removal prunes the emptied folders", unlink,
      { { "store", "/" } } },
  };
  run_steps (*store, folder.root, steps, plain);
}

TEST_P (separate_files_data_store_test, writes_and_removals_of_one_transaction)
{
  ASSERT_TRUE (put (*store, "existing", "old").ok ());
  ASSERT_TRUE (store->begin_transaction ().ok ());
  ASSERT_TRUE (put (*store, "existing", "new").ok ());
  ASSERT_TRUE (put (*store, "fresh", "new").ok ());
  bool found = true;
  ASSERT_TRUE (store->exists (data_key ("fresh"), found).ok ());
  EXPECT_FALSE (found);
  // Removing existing at commit wins over its pending write; removing fresh, which is only
  // pending, changes nothing, and it is still written.
  ASSERT_TRUE (store->remove (data_key ("existing")).ok ());
  // Not there yet, so not marked.
  ASSERT_TRUE (store->remove (data_key ("fresh")).ok ());
  // Nothing reaches the store's folder before the commit.
  EXPECT_EQ (disk_picture (in_store ("")).size (), 1u);
  ASSERT_TRUE (store->commit ().ok ());
  EXPECT_EQ (get (*store, "existing"),
             "failure: File " + in_store ("existing") + " doesn't exist");
  EXPECT_EQ (get (*store, "fresh"), "new");

  // Outside a transaction a reference changes nothing.
  ASSERT_TRUE (store->add_reference (resource_key ("Resources/r"), 1).ok ());
  EXPECT_FALSE (fs::exists (in_store ("Resources")));
}

TEST_P (separate_files_data_store_test, end_transaction_leaves_the_disk_unchanged)
{
  ASSERT_TRUE (put (*store, "kept", "old").ok ());
  ASSERT_TRUE (put (*store, "Resources/r.res", "r").ok ());
  const auto before = disk_picture (folder.root);
  ASSERT_TRUE (store->begin_transaction ().ok ());
  // Beginning a transaction already changes the temp root, where the transaction's folder appears,
  // so only the state after the end is compared with before.
  EXPECT_NE (disk_picture (folder.root), before);
  ASSERT_TRUE (put (*store, "kept", "new").ok ());
  ASSERT_TRUE (put (*store, "added/deep/key", "new").ok ());
  ASSERT_TRUE (store->remove (data_key ("kept")).ok ());
  ASSERT_TRUE (store->add_reference (resource_key ("Resources/r.res"), 4).ok ());
  std::unique_ptr<vx_abstract_storage> writer;
  ASSERT_TRUE (store->open_storage_for_writing (data_key ("w"), writer).ok ());
  writer->write ("w", 1);
  writer->finish ();
  writer.reset ();
  ASSERT_TRUE (store->end_transaction ().ok ());
  EXPECT_FALSE (store->in_transaction ());
  EXPECT_EQ (disk_picture (folder.root), before);
}

TEST_P (separate_files_data_store_test, temporary_folders_are_fresh_and_private)
{
  // true gives a name beside the store ending in .tmp, false one inside it starting with folder.;
  // each call gives a new name.
  const std::string beside = store->temporary_folder_name (true);
  const std::string inside = store->temporary_folder_name (false);
  EXPECT_EQ (beside.rfind (store->folder () + ".", 0), 0u) << beside;
  EXPECT_EQ (inside.rfind (store->folder () + "/folder.", 0), 0u) << inside;
  EXPECT_TRUE (beside.ends_with (".tmp"));
  EXPECT_NE (beside, store->temporary_folder_name (true));

  ASSERT_TRUE (store->begin_transaction ().ok ());
  // During a transaction key_path with true points into the transaction's folder, a sibling of the
  // store with mode 0700; with false it is the store's own file.
  const std::string temporary = fs::path (store->key_path (data_key ("k"), true))
                                  .parent_path ()
                                  .string ();
  EXPECT_EQ (fs::path (temporary).parent_path (), fs::path (folder.root));
  struct stat status;
  ASSERT_EQ (::stat (temporary.c_str (), &status), 0);
  EXPECT_EQ (status.st_mode & 0777, 0700u);
  EXPECT_EQ (store->key_path (data_key ("k"), false), in_store ("k"));
  ASSERT_TRUE (store->end_transaction ().ok ());
  // end_transaction deletes that folder, and key_path with true falls back to the store's file.
  EXPECT_FALSE (fs::exists (temporary));
  EXPECT_EQ (store->key_path (data_key ("k"), true), in_store ("k"));
}

TEST_P (separate_files_data_store_test, two_counter_files_make_commit_fail)
{
  ASSERT_TRUE (put (*store, "Resources/r.res", "r").ok ());
  std::ofstream (in_store ("Resources/r.res.counter.2"));
  std::ofstream (in_store ("Resources/r.res.counter.5"));
  // Names that only look like counters do not count.
  for (const char *decoy : { "r.res.counter.07", "r.res.counter.-1",
                             "r.res.counter.+3", "r.res.counter.3x",
                             "r.res.counter.", "r.res.counter.99999999999" })
    std::ofstream (in_store (std::string ("Resources/") + decoy));
  ASSERT_TRUE (store->begin_transaction ().ok ());
  ASSERT_TRUE (store->add_reference (resource_key ("Resources/r.res"), 1).ok ());
  // Only counter.2 and counter.5 count, not the decoys with a leading zero, a sign, trailing
  // letters, no digits or an overlong number, so commit fails and the transaction stays open; once
  // counter.5 is gone, count 2 plus one reference gives counter.3.
  EXPECT_EQ (store->commit ().message,
             "There are 2 counter files but there should be 1.");
  EXPECT_TRUE (store->in_transaction ());
  ASSERT_TRUE (fs::remove (in_store ("Resources/r.res.counter.5")));
  ASSERT_TRUE (store->commit ().ok ());
  EXPECT_TRUE (fs::exists (in_store ("Resources/r.res.counter.3")));
}

// The commit fails at a key whose folder cannot be made (a file stands in
// its way), after it has put an earlier key in place.
class failing_commit_test : public ::testing::TestWithParam<bool>
{
protected:
  // Name order puts a before blocked/c and z/b after it; the test expects a in place and z/b
  // untouched when blocked/c fails.
  void SetUp () override
  {
    ASSERT_TRUE (put (*store, "a", "old a").ok ());
    ASSERT_TRUE (put (*store, "z/b", "old b").ok ());
    ASSERT_TRUE (store->begin_transaction ().ok ());
    ASSERT_TRUE (put (*store, "a", "new a").ok ());
    ASSERT_TRUE (put (*store, "blocked/c", "new c").ok ());
    ASSERT_TRUE (put (*store, "z/b", "new b").ok ());
    // The file is made after the writes, so it blocks only the commit of blocked/c.
    std::ofstream (folder / "store/blocked") << "in the way";
  }

  temp_folder folder;
  // Kind 0, so the committed files can be read as plain text.
  std::unique_ptr<separate_files_data_store> store
    = std::make_unique<separate_files_data_store> (
      project_data_store_info (0, "store"), folder.root);
};

// true retries the commit after the blocking file is removed; false ends the transaction instead.
INSTANTIATE_TEST_SUITE_P (retried_or_ended, failing_commit_test,
                          ::testing::Values (true, false),
                          [] (const auto &info) {
                            return info.param ? "retried" : "ended";
                          });

TEST_P (failing_commit_test, keeps_the_store_locked_and_loses_nothing_committed)
{
  // The failure message names the key's path that could not be made.
  const orvn_error_t failed = store->commit ();
  ASSERT_FALSE (failed.ok ());
  EXPECT_NE (failed.message.find ("store/blocked/c"), std::string::npos)
    << failed.message;
  EXPECT_TRUE (store->in_transaction ());
  EXPECT_EQ (file_text (folder / "store/a"), "new a");
  EXPECT_EQ (file_text (folder / "store/z/b"), "old b");

  // A reader waits until the transaction is over.
  std::atomic<bool> read_done = false;
  std::string seen;
  // The read has to wait while the failed transaction holds the store; still running after 50 ms
  // is taken as waiting.
  std::thread reader ([&] {
    seen = get (*store, "a");
    read_done = true;
  });
  std::this_thread::sleep_for (std::chrono::milliseconds (50));
  EXPECT_FALSE (read_done);

  if (GetParam ())
    {
      fs::remove (folder / "store/blocked");
      const orvn_error_t retried = store->commit ();
      EXPECT_TRUE (retried.ok ()) << retried.message;
      EXPECT_EQ (file_text (folder / "store/blocked/c"), "new c");
      EXPECT_EQ (file_text (folder / "store/z/b"), "new b");
    }
  else
    {
      EXPECT_TRUE (store->end_transaction ().ok ());
      EXPECT_EQ (file_text (folder / "store/z/b"), "old b");
    }
  reader.join ();
  // The reader gets new a, put in place before the failure and kept whether the commit was retried
  // or the transaction ended.
  EXPECT_EQ (seen, "new a");
  EXPECT_FALSE (store->in_transaction ());
  EXPECT_EQ (file_text (folder / "store/a"), "new a");
  // The transaction's folder is gone either way.
  EXPECT_EQ (std::distance (fs::directory_iterator (folder.root),
                            fs::directory_iterator ()),
             1);
}

// An open reading storage holds off begin_transaction on another thread until it is dropped, while
// it can still read meanwhile.
TEST (separate_files_data_store_locking, a_reader_holding_a_storage_delays_a_transaction)
{
  temp_folder folder;
  separate_files_data_store store (project_data_store_info (0), folder.root);
  ASSERT_TRUE (put (store, "k", "v").ok ());
  std::unique_ptr<vx_abstract_storage> reader;
  ASSERT_TRUE (store.open_storage_for_reading (data_key ("k"), reader).ok ());

  std::atomic<bool> begun = false;
  orvn_error_t began, ended;
  std::thread writer ([&] {
    began = store.begin_transaction ();
    begun = true;
    ended = store.end_transaction ();
  });
  std::this_thread::sleep_for (std::chrono::milliseconds (50));
  EXPECT_FALSE (begun);
  // Meanwhile the reader reads on.
  char byte = 0;
  EXPECT_EQ (reader->read (&byte, 1), 1u);
  EXPECT_EQ (byte, 'v');
  reader.reset ();
  writer.join ();
  EXPECT_TRUE (began.ok ());
  EXPECT_TRUE (ended.ok ());
}

class copy_between_kinds_test
  : public ::testing::TestWithParam<std::tuple<int, int, bool>>
{
};

INSTANTIATE_TEST_SUITE_P (
  pairs, copy_between_kinds_test,
  ::testing::Combine (::testing::Values (0, 2), ::testing::Values (0, 2),
                      ::testing::Bool ()),
  [] (const auto &info) {
    return "from_" + std::to_string (std::get<0> (info.param)) + "_to_"
           + std::to_string (std::get<1> (info.param))
           + (std::get<2> (info.param) ? "_in_transaction" : "");
  });

TEST_P (copy_between_kinds_test, target_holds_the_source_blob)
{
  const auto [from, to, in_transaction] = GetParam ();
  temp_folder folder;
  separate_files_data_store source (project_data_store_info (from, "source"),
                                    folder.root);
  separate_files_data_store target (project_data_store_info (to, "target"),
                                    folder.root);
  // 300000 bytes of the pattern i * 7 mod 251; byte 40, for example, is 280 mod 251 = 29.
  std::string blob (300000, '\0');
  for (std::size_t i = 0; i < blob.size (); ++i)
    blob[i] = static_cast<char> (i * 7 % 251);
  ASSERT_TRUE (put (source, "src/blob", blob).ok ());
  ASSERT_TRUE (put (target, "dst/blob", "old").ok ());
  if (in_transaction)
    {
      ASSERT_TRUE (target.begin_transaction ().ok ());
    }
  ASSERT_TRUE (
    target.copy_from (data_key ("src/blob"), data_key ("dst/blob"), source)
      .ok ());
  if (in_transaction)
    {
      // In a transaction a plain target's file keeps old until commit; for a packed target only
      // the result after commit is checked.
      if (to == 0)
        {
          EXPECT_EQ (file_text (folder / "target/dst/blob"), "old");
        }
      ASSERT_TRUE (target.commit ().ok ());
    }
  EXPECT_EQ (get (target, "dst/blob"), blob);
  EXPECT_EQ (get (source, "src/blob"), blob);
  // Copying a missing key fails and leaves the target's blob as it was.
  EXPECT_FALSE (
    target.copy_from (data_key ("missing"), data_key ("dst/blob"), source)
      .ok ());
  EXPECT_EQ (get (target, "dst/blob"), blob);
}

TEST_P (separate_files_data_store_test, copy_onto_itself_keeps_the_blob)
{
  // Copying a key onto itself keeps its content, whether from the same store object, from another
  // object on the same folder, or inside a transaction.
  ASSERT_TRUE (put (*store, "k", "content").ok ());
  ASSERT_TRUE (store->copy_from (data_key ("k"), data_key ("k"), *store).ok ());
  EXPECT_EQ (get (*store, "k"), "content");
  auto same_folder = open_store (GetParam ());
  EXPECT_TRUE (store->is_same_store (*same_folder));
  ASSERT_TRUE (
    same_folder->copy_from (data_key ("k"), data_key ("k"), *store).ok ());
  EXPECT_EQ (get (*store, "k"), "content");

  ASSERT_TRUE (store->begin_transaction ().ok ());
  ASSERT_TRUE (store->copy_from (data_key ("k"), data_key ("k"), *store).ok ());
  ASSERT_TRUE (store->commit ().ok ());
  EXPECT_EQ (get (*store, "k"), "content");
}

TEST (separate_files_data_store_identity, folder_and_sameness)
{
  const struct
  {
    int kind;
    const char *path;
    const char *folder;
  } cases[] = {
    { 0, "", "/base" },      { 0, "sub", "/base/sub" },
    { 3, "a/../b", "/base/b" }, { 4, "/elsewhere", "/elsewhere" },
    { 2, "", "/base" },
  };
  // Kinds 0 to 3 join the path to the base, reducing a/../b to b; kind 4 takes its path as it is;
  // an empty path means the base itself.
  for (const auto &c : cases)
    EXPECT_EQ (separate_files_data_store (project_data_store_info (c.kind, c.path),
                                          "/base")
                 .folder (),
               c.folder)
      << c.kind << " " << c.path;

  separate_files_data_store plain (project_data_store_info (0, "s"), "/base");
  separate_files_data_store plain_again (project_data_store_info (0, "s"),
                                         "/base");
  separate_files_data_store other_folder (project_data_store_info (0, "t"),
                                          "/base");
  separate_files_data_store packed (project_data_store_info (2, "s"), "/base");
  // Stores are the same only with equal folder and kind: a different folder or the packed kind on
  // the same folder makes them differ.
  EXPECT_TRUE (plain.is_same_store (plain_again));
  EXPECT_FALSE (plain.is_same_store (other_folder));
  EXPECT_FALSE (plain.is_same_store (packed));
}
