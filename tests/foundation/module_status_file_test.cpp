/*
 * Tests the module status file. Its first line is a lowercase hex FNV-1a-256 digest, and the rest
 * is a JSON object with one member per module kind name, each mapping key names to text.
 * module_status_file_write serializes file.modules, merging records of the same kind and, when
 * asked, the object already on disk. It stores the digest and sets written.
 * module_status_file_read returns the JSON text and digest line, both empty when they do not
 * match. Finalize ends still-started modules, and register does this at process exit.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "foundation/build_info.h"
#include "foundation/fnv1a_256.h"
#include "foundation/module_status_file.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace
{

// This is the digest of the eight bytes "{\n  \"sim". Every written text that starts with the
// simulator member shares it, since the digest covers only the first eight bytes.
const char *const simulator_digest
    = "f6399a49878681798528ffb58e1280676847c11bde9a62c059143540d576656d";

class module_status_file_test : public ::testing::Test
{
protected:
  // Each test gets its own temp_folder, so run.status starts absent.
  void SetUp () override { file.path = folder / "run.status"; }

  // Records are heap-allocated through unique_ptr, so the returned reference stays valid as the
  // modules vector grows.
  module_status_record &
  add_module (int32_t kind, std::vector<module_status_pair> values,
              std::string status = "")
  {
    auto record = std::make_unique<module_status_record> ();
    record->kind = kind;
    record->values = std::move (values);
    record->status = std::move (status);
    file.modules.push_back (std::move (record));
    return *file.modules.back ();
  }

  std::string
  content ()
  {
    std::ifstream in (file.path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf ();
    return text.str ();
  }

  void
  put (const std::string &text)
  {
    folder.write ("run.status", text);
  }

  // A member of a kind in the file, "" when missing.
  std::string
  field (const char *kind, const char *key)
  {
    // Parsing without exceptions yields a discarded value on bad text, which is not an object, so
    // field gives "".
    auto document = nlohmann::json::parse (
        module_status_file_read (file.path, false, false).first, nullptr, false);
    if (!document.is_object () || !document.contains (kind)
        || !document[kind].contains (key))
      return "";
    return document[kind][key].get<std::string> ();
  }

  temp_folder folder;
  module_status_file file;
};

} // namespace

TEST (module_status_names, tables)
{
  // Kinds are named only for 0 and 1, statuses for 0 to 3, and keys for 0 to 6. Every other
  // number, including -1, gives "undefined".
  const std::tuple<int, const char *, const char *, const char *> rows[] = {
    { -1, "undefined", "undefined", "undefined" },
    { 0, "simulator", "started", "STATUS" },
    { 1, "workflow", "finished", "PID" },
    { 2, "undefined", "killed", "HOST" },
    { 3, "undefined", "interrupted", "MODIFICATION_TIME" },
    { 4, "undefined", "undefined", "EXE_PATH" },
    { 5, "undefined", "undefined", "USERNAME" },
    { 6, "undefined", "undefined", "VERSION" },
    { 7, "undefined", "undefined", "undefined" },
  };
  for (const auto &[number, kind, status, key] : rows)
    {
      EXPECT_EQ (module_kind_name (number), kind) << number;
      EXPECT_EQ (module_status_name (number), status) << number;
      EXPECT_EQ (module_status_key_name (number), key) << number;
    }
}

TEST (module_status_names, values)
{
  // Only PID, VERSION and MODIFICATION_TIME have a value taken from the running process. STATUS
  // and unknown keys give "undefined".
  EXPECT_EQ (module_status_value (MODULE_STATUS_KEY_STATUS), "undefined");
  EXPECT_EQ (module_status_value (99), "undefined");
  EXPECT_EQ (module_status_value (MODULE_STATUS_KEY_PID),
             std::to_string (getpid ()));
  EXPECT_EQ (module_status_value (MODULE_STATUS_KEY_VERSION),
             get_build_info ().short_version);
  std::string time = module_status_value (MODULE_STATUS_KEY_MODIFICATION_TIME);
  // The time is 24 characters with no trailing newline.
  ASSERT_EQ (time.size (), 24u) << time;
  EXPECT_NE (time.back (), '\n');
}

TEST (module_status_merge, existing_keys_change_new_keys_append)
{
  module_status_record with_status;
  with_status.values = { { "STATUS", "started" }, { "MODIFICATION_TIME", "t0" } };
  with_status.status = "started";
  // An existing key is changed in place, and status follows it because STATUS was already present.
  // The MODIFICATION_TIME of "t0" is not refreshed.
  module_status_merge (with_status, { { "STATUS", "killed" } });
  EXPECT_EQ (with_status.status, "killed");
  ASSERT_EQ (with_status.values.size (), 2u);
  EXPECT_EQ (with_status.values[0].second, "killed");
  EXPECT_EQ (with_status.values[1].second, "t0");

  module_status_record without;
  without.status = "started";
  // New keys are appended in order, and then a 24-character MODIFICATION_TIME is added because it
  // was absent. status is left alone, since the record had no STATUS pair.
  module_status_merge (without, { { "STATUS", "killed" }, { "PID", "7" } });
  EXPECT_EQ (without.status, "started");
  ASSERT_EQ (without.values.size (), 3u);
  EXPECT_EQ (without.values[0], module_status_pair ("STATUS", "killed"));
  EXPECT_EQ (without.values[1], module_status_pair ("PID", "7"));
  EXPECT_EQ (without.values[2].first, "MODIFICATION_TIME");
  EXPECT_EQ (without.values[2].second.size (), 24u);
}

TEST_F (module_status_file_test, writes_digest_line_and_sorted_json)
{
  add_module (1, { { "VERSION", "v1" } });
  add_module (0, { { "STATUS", "started" }, { "PID", "42" } });
  // Same kind: one member, the later module's values win key by key.
  add_module (0, { { "PID", "43" }, { "HOST", "h\xC3\xA9" } });
  // Members and keys come out sorted with two-space indents, and UTF-8 text is kept as is. For
  // kind 0, the later record's PID of 43 replaces 42 while STATUS stays.
  orvn_error_t status = module_status_file_write (file, false);
  ASSERT_TRUE (status.ok ()) << status.message;
  // On success, written is set to 1 and the digest line is stored in the file object.
  EXPECT_EQ (file.written, 1);
  EXPECT_EQ (file.digest, simulator_digest);
  EXPECT_EQ (content (), std::string (simulator_digest) + "\n"
                             "{\n"
                             "  \"simulator\": {\n"
                             "    \"HOST\": \"h\xC3\xA9\",\n"
                             "    \"PID\": \"43\",\n"
                             "    \"STATUS\": \"started\"\n"
                             "  },\n"
                             "  \"workflow\": {\n"
                             "    \"VERSION\": \"v1\"\n"
                             "  }\n"
                             "}\n");
  auto [json_text, digest] = module_status_file_read (file.path, false, false);
  EXPECT_EQ (digest, simulator_digest);
  // The JSON text comes back without the digest line.
  EXPECT_EQ (json_text.substr (0, 2), "{\n");
}

TEST_F (module_status_file_test, reader_checks_only_the_covered_bytes)
{
  const std::string digest = simulator_digest;
  struct row
  {
    std::string text;
    bool readable;
  };
  // The digest comparison is exact, so an uppercase copy of a correct digest is rejected.
  std::string upper = digest;
  for (char &c : upper)
    c = static_cast<char> (toupper (c));
  const row rows[] = {
    { digest + "\n{\n  \"simulator\": {}\n}\n", true },
    // Differs from the written text only after its eighth byte.
    { digest + "\n{\n  \"simXXX broken", true },
    { digest + "\r\n{\r\n  \"simulator\": {}\r\n}\r\n", true },
    { upper + "\n{\n  \"simulator\": {}\n}\n", false },
    { digest + "\n{\n  \"workflow\": {}\n}\n", false },
    { digest, false },
    { "", false },
  };
  for (const row &r : rows)
    {
      put (r.text);
      auto [json_text, digest_line] = module_status_file_read (file.path, false, false);
      EXPECT_EQ (!json_text.empty (), r.readable) << r.text;
      EXPECT_EQ (!digest_line.empty (), r.readable) << r.text;
    }
  put (upper + "\n{}\n");
  // With the second argument true, the digest line is returned even though it does not match.
  EXPECT_EQ (module_status_file_read (file.path, true, false).second, upper);
  // Two MiB of spaces, and then a missing file, both give empty JSON text.
  put (std::string (2 << 20, ' '));
  EXPECT_EQ (module_status_file_read (file.path, true, false).first, "");
  fs::remove (file.path);
  EXPECT_EQ (module_status_file_read (file.path, true, false).first, "");
}

TEST_F (module_status_file_test, merge_writes_on_top_or_fails_without_writing)
{
  add_module (0, { { "STATUS", "started" } });
  // A merge with no valid file on disk fails with "invalid file" and creates nothing.
  orvn_error_t status = module_status_file_write (file, true);
  EXPECT_EQ (status.message, "invalid file");
  EXPECT_FALSE (fs::exists (file.path));

  const std::string digest = simulator_digest;
  // The merge keeps values from disk that the modules do not set. Here the simulator keeps PID 5
  // and gains STATUS, and the workflow member survives though no module has that kind.
  put (digest + "\n{\n  \"simulator\": {\"PID\": \"5\"}, \"workflow\": {\"PID\": \"6\"}}\n");
  ASSERT_TRUE (module_status_file_write (file, true).ok ());
  EXPECT_EQ (field ("simulator", "PID"), "5");
  EXPECT_EQ (field ("simulator", "STATUS"), "started");
  EXPECT_EQ (field ("workflow", "PID"), "6");

  // Text that does not parse, or a member that is not an object, fails the merge and leaves the
  // file byte for byte as it was.
  for (const std::string &json_text :
       { std::string ("{\n  \"simulator\": {,}\n"),
         std::string ("{\n  \"simulator\": \"text\"}\n") })
    {
      put (digest + "\n" + json_text);
      status = module_status_file_write (file, true);
      EXPECT_EQ (status.message, "cannot parse file content") << json_text;
      EXPECT_EQ (content (), digest + "\n" + json_text);
    }
}

TEST_F (module_status_file_test, modules_without_values_give_a_short_text)
{
  add_module (0, {});
  ASSERT_TRUE (module_status_file_write (file, false).ok ());
  // The digest covers the five bytes there are.
  std::string digest = fnv1a_256_hex ("null\n", 5);
  EXPECT_EQ (content (), digest + "\nnull\n");
  // Merging on top of it works like starting empty.
  file.modules[0]->values = { { "PID", "1" } };
  // Merging over a null document behaves as if the disk held an empty object.
  ASSERT_TRUE (module_status_file_write (file, true).ok ());
  EXPECT_EQ (field ("simulator", "PID"), "1");
}

TEST_F (module_status_file_test, unwritable_path_clears_written)
{
  add_module (0, { { "STATUS", "started" } });
  ASSERT_TRUE (module_status_file_write (file, false).ok ());
  // A path inside a missing folder cannot be opened, and written drops back to 0.
  file.path = folder / "missing/run.status";
  orvn_error_t status = module_status_file_write (file, false);
  EXPECT_EQ (status.message, "cannot open file to write");
  EXPECT_EQ (file.written, 0);
}

TEST_F (module_status_file_test, finalize_ends_running_modules_only)
{
  add_module (0, { { "STATUS", "started" }, { "MODIFICATION_TIME", "t0" } }, "started");
  add_module (1, { { "STATUS", "killed" } }, "killed");
  add_module (99, { { "STATUS", "interrupted" } }, "interrupted");

  // Finalize only acts on a file that has been written, so nothing is created here.
  module_status_file_finalize (file, false);
  EXPECT_FALSE (fs::exists (file.path)) << "never written: nothing to do";

  ASSERT_TRUE (module_status_file_write (file, false).ok ());
  module_status_file_finalize (file, false);
  // Only the started module changes: it becomes finished and gets a new 24-character time. The
  // killed and interrupted records are written unchanged, and kind 99 appears under "undefined".
  EXPECT_EQ (file.modules[0]->status, "finished");
  EXPECT_EQ (field ("simulator", "STATUS"), "finished");
  EXPECT_EQ (field ("simulator", "MODIFICATION_TIME").size (), 24u);
  EXPECT_EQ (field ("workflow", "STATUS"), "killed");
  EXPECT_EQ (field ("undefined", "STATUS"), "interrupted");

  file.modules[0]->status = "started";
  ASSERT_TRUE (module_status_file_write (file, false).ok ());
  // With true, a started module is marked killed instead of finished.
  module_status_file_finalize (file, true);
  EXPECT_EQ (field ("simulator", "STATUS"), "killed");
}

namespace
{

// Registers a file with one running module, then ends the process.
[[noreturn]] void
register_and_exit (const std::string &path)
{
  // The file is written before it is registered, so its written flag is set. The exit-time finish
  // depends on that flag, as the finalize test shows. std::exit then runs the handlers that finish
  // it.
  auto registered = std::make_unique<module_status_file> ();
  registered->path = path;
  auto record = std::make_unique<module_status_record> ();
  record->values = { { "STATUS", "started" } };
  record->status = "started";
  registered->modules.push_back (std::move (record));
  module_status_file_write (*registered, false);
  module_status_register (std::move (registered));
  std::exit (0);
}

} // namespace

TEST_F (module_status_file_test, registered_files_finish_their_modules_at_exit)
{
  // A fresh process: a child forked while another thread of the test
  // program (the hang watchdog's, just starting) held the allocator's lock
  // would wait for it for good in the leak check at exit. The child runs
  // the test afresh, with a folder of its own: it is told the parent's file.
  GTEST_FLAG_SET (death_test_style, "threadsafe");
  // The "threadsafe" child reruns this test from the start with a fresh fixture folder. It
  // therefore reads the parent's path from the environment, so parent and child use one file.
  const char *parents = std::getenv ("MODULE_STATUS_TEST_FILE");
  const std::string path = parents ? parents : file.path;
  setenv ("MODULE_STATUS_TEST_FILE", path.c_str (), 1);
  // The child must exit with code 0, and any stderr text is accepted.
  EXPECT_EXIT (register_and_exit (path), ::testing::ExitedWithCode (0), "");
  unsetenv ("MODULE_STATUS_TEST_FILE");
  // The parent reads the file the child finished at exit and expects the simulator to be finished.
  EXPECT_EQ (field ("simulator", "STATUS"), "finished");
}
