/*
 * Checks the run-layout helpers that classify a model input file, match it against the simulator
 * type the user chose, name the model and locate its files. Most checks run as loops over tables
 * of cases. Pure helpers are given paths and kind numbers. The checks that report take a fresh
 * capturing_reporter, whose recorded messages must be empty or match the expected text. Filesystem
 * helpers run against files written into a temp_folder, so each such test first builds the layout
 * it needs. Streamed context or SCOPED_TRACE names the failing row, because one test covers many
 * inputs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dispatcher/run_layout/model_input_file.h"
#include "dispatcher/run_layout/simulator_run_options.h"

#include "dispatcher/capturing_reporter.h"
#include "support/temp_folder.h"

namespace
{
// One path and the document kind that input_type_from_suffix must give for it.
struct suffix_case
{
  const char *path;
  int kind;
};

// Suffixes match regardless of case (.Data, .FCS, .PY), and only the last suffix counts, so
// case.data.bak gives -1 and a dot in a folder name is not a suffix. The empty path gives -2,
// while other unknown paths give -1. The suffixes .data, .dat, .fcs and .afi all map to kind 1.
const suffix_case suffix_cases[] = {
  { "", -2 },
  { "case", -1 },
  { "C:/m.old/case", -1 },
  { "C:/m/case.txt", -1 },
  { "C:/m/case.data.bak", -1 },
  { "C:/m/case.sdata", 0 },
  { "C:/m/case.data", 1 },
  { "C:\\m\\case.Data", 1 },
  { "case.dat", 1 },
  { "case.FCS", 1 },
  { "case.afi", 1 },
  { "case.patterns", 2 },
  { "case.orvnproject", 3 },
  { "case.PY", 4 },
  { "case.Snp", 4 },
};

struct kind_name_case
{
  int kind;
  const char *name;
};

// Kinds -2 through 4 have names, while -3 and 5, just outside that range, give the empty string.
const kind_name_case kind_name_cases[] = {
  { -3, "" },         { -2, "unset" },    { -1, "undefined" }, { 0, "saved data" },
  { 1, "model" },     { 2, "patterns" },  { 3, "qn_studio" },  { 4, "kq_studio" },
  { 5, "" },
};

// The text the reporter must get for kinds -2, -1 and 5 in the table below.
const char *const internal_error = "Internal error while defining simulator type!\n";

// Input kind, chosen simulator type, expected result, and the one error message expected, or null
// when the reporter must stay empty.
struct simulator_type_case
{
  int kind;
  int chosen;
  int result;
  const char *message;
};

// Saved data (kind 0) keeps any chosen type but turns -1 into 0, and a model (kind 1) passes every
// choice through, -1 included. Patterns (kind 2) accept -1, 0 and 1, turning -1 into 0, and reject
// 3 and 8 with -1 and a message naming the type. Kinds 3 and 4 give -2 and -3. Kinds -2, -1 and 5
// report an internal error, while -3 and 6 also give -1 but report nothing.
const simulator_type_case simulator_type_cases[] = {
  { 0, -1, 0, nullptr },
  { 0, 0, 0, nullptr },
  { 0, 1, 1, nullptr },
  { 0, 7, 7, nullptr },
  { 1, -1, -1, nullptr },
  { 1, 3, 3, nullptr },
  { 2, -1, 0, nullptr },
  { 2, 0, 0, nullptr },
  { 2, 1, 1, nullptr },
  { 2, 3, -1,
    "Error: user entered simulator type (GE) that is not compatible with input file type "
    "(patterns)\n" },
  { 2, 8, -1,
    "Error: user entered simulator type (Auto) that is not compatible with input file type "
    "(patterns)\n" },
  { 3, 5, -2, nullptr },
  { 4, -1, -3, nullptr },
  { -2, -1, -1, internal_error },
  { -1, 0, -1, internal_error },
  { 5, 0, -1, internal_error },
  { -3, -1, -1, nullptr },
  { 6, 0, -1, nullptr },
};

// A model path, a chosen simulator type, and the code check_model_suffix must return; any nonzero
// code comes with one message.
struct model_suffix_case
{
  const char *path;
  int chosen;
  int code;
};

// Codes -1 to -5 tell which rule failed. For example, m.dat with chosen 0 gives -1, yet passes
// with 2 or 5. Chosen -3, -1 and 8 reject even .data with -5, while 9 and -4 accept .txt, and
// upper-case suffixes such as .SDATA and .DAT pass where lower case would.
const model_suffix_case model_suffix_cases[] = {
  { "m.data", 0, 0 },  { "m.SDATA", 1, 0 }, { "m.dat", 0, -1 },  { "m.sdat", 1, -1 },
  { "m.dat", 2, 0 },   { "m.DAT", 5, 0 },   { "m.data", 4, -2 }, { "m.fcs", 6, 0 },
  { "m.afi", 6, -3 },  { "m.afi", 7, 0 },   { "m.data", 7, -4 }, { "m.data", -3, -5 },
  { "m.data", -1, -5 }, { "m.data", 8, -5 }, { "m.txt", 9, 0 },  { "m.txt", -4, 0 },
};
}

TEST (model_input_file, document_kind_by_suffix)
{
  for (const suffix_case &c : suffix_cases)
    EXPECT_EQ (input_type_from_suffix (c.path), c.kind) << c.path;
  for (const kind_name_case &c : kind_name_cases)
    EXPECT_STREQ (document_kind_name (c.kind), c.name) << c.kind;
}

TEST (model_input_file, simulator_type_for_kind_and_chosen_type)
{
  for (const simulator_type_case &c : simulator_type_cases)
    {
      // Tags every failure in this pass with the row, since the loop alone gives no hint which row
      // failed.
      SCOPED_TRACE (testing::Message () << "kind " << c.kind << " chosen " << c.chosen);
      // A fresh reporter per row keeps one row's messages out of the next row's count.
      capturing_reporter reporter;
      EXPECT_EQ (check_simulator_type (&reporter, c.kind, c.chosen), c.result);
      if (!c.message)
        {
          EXPECT_TRUE (reporter.messages.empty ());
          continue;
        }
      // ASSERT ends the test here, so messages[0] is never read when nothing was reported.
      ASSERT_EQ (reporter.messages.size (), 1u);
      EXPECT_EQ (reporter.messages[0].text, c.message);
      EXPECT_EQ (reporter.messages[0].type, report_message_type_error);
    }
}

TEST (model_input_file, model_suffix_required_by_chosen_type)
{
  for (const model_suffix_case &c : model_suffix_cases)
    {
      SCOPED_TRACE (testing::Message () << c.path << " chosen " << c.chosen);
      capturing_reporter reporter;
      // Whichever code from -1 to -5 comes back, the message quotes the path exactly as given.
      EXPECT_EQ (check_model_suffix (&reporter, c.path, c.chosen), c.code);
      if (c.code == 0)
        EXPECT_TRUE (reporter.messages.empty ());
      else
        {
          ASSERT_EQ (reporter.messages.size (), 1u);
          EXPECT_EQ (reporter.messages[0].text,
                     std::string ("Cannot define input file type for '") + c.path + "'.\n");
        }
    }
}

TEST (model_input_file, a_declining_reporter_gets_nothing_and_the_result_stands)
{
  // With accept_nothing set, nothing is recorded, yet both checks still return their failure
  // codes, so the codes do not depend on delivery.
  capturing_reporter reporter;
  reporter.accept_nothing = true;
  EXPECT_EQ (check_simulator_type (&reporter, 2, 3), -1);
  EXPECT_EQ (check_model_suffix (&reporter, "m.data", 7), -4);
  EXPECT_TRUE (reporter.messages.empty ());
}

TEST (model_input_file, summary_suffix_becomes_data)
{
  // Only the summary spec suffixes (SMSPEC and FSMSPEC, in any case) become .data. Other suffixes
  // and the empty path come back unchanged, and the dot in the folder a.b is left alone.
  const std::pair<const char *, const char *> cases[] = {
    { "C:/m/case.FSMSPEC", "C:/m/case.data" },
    { "C:/m/case.smspec", "C:/m/case.data" },
    { "C:/m/case.SMSPEC", "C:/m/case.data" },
    { "a.b/case.Fsmspec", "a.b/case.data" },
    { "C:/m/case.data", "C:/m/case.data" },
    { "C:/m/case.UNSMRY", "C:/m/case.UNSMRY" },
    { "", "" },
  };
  for (const auto &[path, rewritten] : cases)
    EXPECT_EQ (rewrite_summary_suffix (path), rewritten) << path;
}

TEST (model_input_file, model_folder_and_model_names)
{
  // The last component of a folder path ending in either kind of separator; "./" gives "." and "/"
  // gives the empty name.
  const std::pair<const char *, const char *> folders[] = {
    { "C:/m/case1/", "case1" }, { "./", "." },     { "C:\\m\\case1\\", "case1" },
    { "case1/", "case1" },      { "/", "" },
  };
  for (const auto &[dir, name] : folders)
    EXPECT_EQ (model_folder_name_of (dir), name) << dir;

  // The arguments are file name, folder, input kind and a flag. Here the last suffix is dropped,
  // so a.b.data gives a.b, and a name with no suffix is kept whole.
  EXPECT_EQ (model_name_of ("case.data", "C:/m/", 1, false), "case");
  EXPECT_EQ (model_name_of ("a.b.data", "C:/m/", 1, true), "a.b");
  EXPECT_EQ (model_name_of ("noext", "./", -1, false), "noext");
  EXPECT_EQ (model_name_of ("result.sdata", "C:/m/RESULTS/case/", 0, false), "result");
  // With kind 0 and the flag set, the name comes from the last folder component (case) instead of
  // the file, even when the file is named differently.
  EXPECT_EQ (model_name_of ("result.sdata", "C:/m/RESULTS/case/", 0, true), "case");
  EXPECT_EQ (model_name_of ("case.sdata", "C:/m/RESULTS/case/", 0, true), "case");
  EXPECT_EQ (model_name_of ("r.sdata", "case/", 0, true), "case");
  // A folder written with backslashes is returned whole in that case, since only forward slashes
  // split it there.
  EXPECT_EQ (model_name_of ("r.sdata", "C:\\m\\RESULTS\\case\\", 0, true),
             "C:\\m\\RESULTS\\case\\");
}

TEST (model_input_file, find_model_file_tries_each_suffix_as_given_then_upper_case)
{
  // Builds upper.DATA, both.data beside both.DATA, plain.data, and v1.0/model.DATA, which sits
  // under a folder with a dot in its name.
  temp_folder folder;
  folder.write ("upper.DATA", "");
  folder.write ("both.data", "");
  folder.write ("both.DATA", "");
  folder.write ("plain.data", "");
  std::filesystem::create_directory (folder / "v1.0");
  folder.write ("v1.0/model.DATA", "");
  // with_null puts a null entry before .txt and .data, and the lookup still ends on plain.data,
  // because no plain.txt exists.
  const char *const data[] = { ".data" };
  const char *const with_null[] = { nullptr, ".txt", ".data" };

  struct case_t
  {
    std::string path;
    const char *const *suffixes;
    int count;
    int result;
    std::string found;
  };
  // The path is rewritten in place to the file found. An existing suffix (.xyz) is replaced, the
  // suffix as given is tried before its upper-case form (both finds both.data), and a backslash
  // path keeps its separator. On failure (-1), which includes a count of zero or an empty path,
  // the path stays as given.
  const case_t cases[] = {
    { folder / "upper", data, 1, 0, folder / "upper.DATA" },
    { folder / "upper.xyz", data, 1, 0, folder / "upper.DATA" },
    { folder / "both", data, 1, 0, folder / "both.data" },
    { folder / "plain.data", data, 1, 0, folder / "plain.data" },
    { folder / "plain", with_null, 3, 0, folder / "plain.data" },
    { folder / "v1.0/model", data, 1, 0, folder / "v1.0/model.DATA" },
    { folder.root + "\\upper", data, 1, 0, folder.root + "\\upper.DATA" },
    { folder / "missing.data", data, 1, -1, folder / "missing.data" },
    { folder / "upper", data, 0, -1, folder / "upper" },
    { "", data, 1, -1, "" },
  };
  for (const case_t &c : cases)
    {
      std::string path = c.path;
      // find_model_file rewrites its argument, so each row works on its own copy.
      EXPECT_EQ (find_model_file (path, c.count, c.suffixes), c.result) << c.path;
      EXPECT_EQ (path, c.found) << c.path;
    }
}

TEST (model_input_file, read_quoted_first_line_takes_the_quoted_text)
{
  temp_folder folder;
  // Only a first line that both opens and closes a quote yields text. A quote closed only on a
  // later line, an empty file, a file with no quote, a line of 4100 bytes ending in one quote, and
  // a missing file all give the empty string.
  const std::pair<std::string, const char *> cases[] = {
    { "\"../../\"\nsecond\n", "../../" },
    { "\"\"\n", "" },
    { "\"no closing quote\n\"second line\"\n", "" },
    { "", "" },
    { "x", "" },
    { std::string (4100, 'a') + "\"", "" },
  };
  int i = 0;
  for (const auto &[bytes, text] : cases)
    {
      // The counter gives each row its own file, so earlier rows are not overwritten.
      const std::string path = folder.write ("list" + std::to_string (i++), bytes);
      EXPECT_EQ (read_quoted_first_line (path), text) << bytes.substr (0, 40);
    }
  EXPECT_EQ (read_quoted_first_line (folder / "missing"), "");
}

TEST (model_input_file, module_files_check_by_name_rules)
{
  const run_dir_mapping_t none;
  // With no mapping and paths under /nowhere, which the test never creates, the decision rests on
  // names alone. Paths directly in RESULTS give 0, and case_run1/run1.sdata gives 0, while other
  // saved data under RESULTS and a model in a .QNfiles folder give 2. A plain model folder gives
  // no decision.
  const std::pair<const char *, std::optional<int>> cases[] = {
    // A model already inside a results folder.
    { "/nowhere/RESULTS/x.data", 0 },
    { "/nowhere/RESULTS/x.sdata", 0 },
    // Saved data in a folder named after a run of the model.
    { "/nowhere/RESULTS/case_run1/run1.sdata", 0 },
    { "/nowhere/RESULTS/case/case.sdata", 2 },
    { "/nowhere/RESULTS/case/result.sdata", 2 },
    { "/nowhere/RESULTS/other/run1.sdata", 2 },
    { "/nowhere/RESULTS/result_result/result.sdata", 2 },
    { "/nowhere/p.QNfiles/case.data", 2 },
    { "/nowhere/m/case.data", std::nullopt },
  };
  for (const auto &[path, decision] : cases)
    EXPECT_EQ (module_files_check (path, none), decision) << path;
}

TEST (model_input_file, module_files_check_looks_for_earlier_results)
{
  temp_folder folder;
  // A RESULTS folder holding a per_run subfolder, saved.sdata and logged.log makes per_run.data
  // give 2 and saved.data or logged.data give 0, while fresh.data matches nothing and gets
  // nullopt.
  std::filesystem::create_directories (folder / "m/RESULTS/per_run");
  folder.write ("m/RESULTS/saved.sdata", "");
  folder.write ("m/RESULTS/logged.log", "");
  EXPECT_EQ (module_files_check (folder / "m/per_run.data", {}), 2);
  EXPECT_EQ (module_files_check (folder / "m/saved.data", {}), 0);
  EXPECT_EQ (module_files_check (folder / "m/logged.data", {}), 0);
  EXPECT_EQ (module_files_check (folder / "m/fresh.data", {}), std::nullopt);

  // The master path is looked at after the folder change.
  run_dir_mapping_t moved;
  // Paths under /elsewhere/ are rewritten to the temp model folder before the lookup, so per_run
  // is found as if the path were local.
  moved.source_dir = "/elsewhere/";
  moved.dest_dir = folder / "m";
  EXPECT_EQ (module_files_check ("/elsewhere/per_run.data", moved), 2);
  // A change that does not apply ends the check, unless a slave results path
  // is given.
  EXPECT_EQ (module_files_check (folder / "m/per_run.data", moved), 0);
  // Once a slave results path is set, a path outside source_dir is checked after all and again
  // gives 2.
  moved.slave_results_path = "/results/";
  EXPECT_EQ (module_files_check (folder / "m/per_run.data", moved), 2);
}
