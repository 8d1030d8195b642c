/*
 * Tests setup_input_output_files and init_input_output_files. Both fill a simulator_run_options
 * record with the model, results and per-run file names derived from a model path, a launch mode,
 * options and a folder mapping. set_up creates a record for a launch mode, sets its master path,
 * runs the setup against a capturing_reporter and returns everything together. Failures can then
 * be checked by code and by the last reported message. Case tables cover the launch mode 2 names,
 * error codes and messages, slave and multi-process layouts. Tests that build folders and files on
 * disk use temp_folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "dispatcher/run_layout/input_output_setup.h"

#include "dispatcher/capturing_reporter.h"
#include "support/temp_folder.h"

namespace
{
// The struct is held through unique_ptr, so the reporter's address, which setup receives as a
// pointer, does not move when the struct is returned.
struct set_up_run
{
  std::unique_ptr<simulator_run_options> record;
  int result;
  capturing_reporter reporter;
};

// master_path is set before the setup runs, because a non-empty master makes the model a slave run
// and changes where its results go.
std::unique_ptr<set_up_run> set_up (const std::string &model_path, int launch_mode,
                                    const input_output_setup_options_t &options = {},
                                    const run_dir_mapping_t &mapping = {},
                                    const std::string &master_path = {})
{
  auto run = std::make_unique<set_up_run> ();
  run->record = std::make_unique<simulator_run_options> (launch_mode);
  run->record->master_path = master_path;
  run->result = setup_input_output_files (*run->record, &run->reporter, model_path, mapping,
                                          options);
  return run;
}

// One row per model path for launch mode 2. kind is the expected input_kind: 1 for .data and
// .FSMSPEC, 0 for .sdata, 2 for .patterns. rewritten is model_path after init, so
// "C:/m/case.FSMSPEC" becomes "C:/m/case.data". For "C:/m/RESULTS/case/result.sdata" the model
// name comes from the folder "case". A backslash path gives a forward-slash results_dir, while the
// job base keeps model_dir's backslashes: "C:\\m\\RESULTS/case.job".
struct job_road_case
{
  const char *model_path;
  int kind;
  const char *model_dir;
  const char *model_name;
  const char *results_dir;
  const char *job_base;
  const char *rewritten;
};

// The job launch's road, launch mode 2.
const job_road_case job_road_cases[] = {
  { "C:/m/case.data", 1, "C:/m/", "case", "C:/m/RESULTS/case/", "C:/m/RESULTS/case.job",
    "C:/m/case.data" },
  { "C:/m/case.FSMSPEC", 1, "C:/m/", "case", "C:/m/RESULTS/case/", "C:/m/RESULTS/case.job",
    "C:/m/case.data" },
  { "C:/m/RESULTS/case/result.sdata", 0, "C:/m/RESULTS/case/", "case",
    "C:/m/RESULTS/case/case/", "C:/m/RESULTS/case.job", "C:/m/RESULTS/case/result.sdata" },
  { "case.patterns", 2, "./", "case", "./RESULTS/case/", "./RESULTS/case.job", "case.patterns" },
  { "C:\\m\\case.data", 1, "C:\\m\\", "case", "C:/m/RESULTS/case/", "C:\\m\\RESULTS/case.job",
    "C:\\m\\case.data" },
};

// A null message means only the presence of some message is checked, as for the missing-file case.
struct failure_case
{
  const char *what;
  std::string model_path;
  int launch_mode;
  input_output_setup_options_t options;
  run_dir_mapping_t mapping;
  std::string master_path;
  int result;
  const char *message;
};

// The third argument fills slave_results_path, which only the slave cases use.
run_dir_mapping_t mapping_with (std::string source, std::string destination, std::string slave)
{
  run_dir_mapping_t mapping;
  mapping.source_dir = std::move (source);
  mapping.dest_dir = std::move (destination);
  mapping.slave_results_path = std::move (slave);
  return mapping;
}

// Combining check_model_suffix with a chosen input type makes a suffix that does not fit that type
// an error: a .data model with type 7 gives -200.
input_output_setup_options_t checking_model (int chosen)
{
  input_output_setup_options_t options;
  options.chosen_input_type = chosen;
  options.check_model_suffix = true;
  return options;
}

// With apply_folder_change set, the results folder must lie under the mapping's source, or the
// setup returns -3.
input_output_setup_options_t moving_results ()
{
  input_output_setup_options_t options;
  options.apply_folder_change = true;
  return options;
}

// check_model_exists makes a missing model fail with -21. It also lets a path without an extension
// resolve to the file actually found.
input_output_setup_options_t finding_model ()
{
  input_output_setup_options_t options;
  options.check_model_exists = true;
  return options;
}
}

// Only init_input_output_files runs here. job_base_of_model, given just the path, must give the
// same job base as the filled record.
TEST (input_output_setup, job_road_names_for_worked_model_paths)
{
  for (const job_road_case &c : job_road_cases)
    {
      SCOPED_TRACE (c.model_path);
      simulator_run_options record (2);
      ASSERT_EQ (init_input_output_files (record, c.model_path), 0);
      EXPECT_EQ (record.input_kind (), c.kind);
      EXPECT_EQ (record.model_path, c.rewritten);
      EXPECT_EQ (record.model_dir, c.model_dir);
      EXPECT_EQ (record.model_name, c.model_name);
      EXPECT_EQ (record.files.results_dir, c.results_dir);
      EXPECT_EQ (record.job_base_path (), c.job_base);
      EXPECT_EQ (job_base_of_model (c.model_path), c.job_base);
    }
}

// No job base exists for an empty path, a path without an extension, or any extension other than a
// model, saved data or patterns file.
TEST (input_output_setup, job_base_only_for_models_saved_data_and_patterns)
{
  for (const char *path : { "", "C:/m/case", "C:/m/case.txt", "C:/m/p.orvnproject", "C:/m/k.py" })
    EXPECT_EQ (job_base_of_model (path), std::nullopt) << path;
}

TEST (input_output_setup, failures_give_their_codes_and_messages)
{
  temp_folder folder;
  // A model name of 4200 characters, run as a slave of a master, is expected to fail with -3.
  const std::string long_model = "C:/m/" + std::string (4200, 'a') + ".data";
  const failure_case cases[] = {
    { "empty model path", "", 2, {}, {}, "", -1,
      "Error initializing input output files: input data file name empty!\n" },
    { "missing model file", folder / "missing.data", 2, finding_model (), {}, "", -21,
      nullptr },
    { "no extension", "C:/m/case", 2, {}, {}, "", -100,
      "Error: can not define input file type for 'C:/m/case'.\n" },
    { "unknown extension", "C:/m/case.txt", 0, {}, {}, "", -100,
      "Error: can not define input file type for 'C:/m/case.txt'.\n" },
    { "suffix unfit for type", "C:/m/case.data", 2, checking_model (7), {}, "", -200,
      "Cannot define input file type for 'C:/m/case.data'.\n" },
    { "slave run without folders", "C:/m/s/case.data", 0, {}, mapping_with ("", "", "E:/out"),
      "C:/m/master.data", -220,
      "Error: cannot make results dir for slave model, source_dir or dest_dir not found!\n" },
    { "slave run outside the source folder", "C:/m/s/case.data", 0, {},
      mapping_with ("C:/x", "E:/y", "E:/out"), "C:/m/master.data", -221,
      "Error: cannot make results dir for slave model, 'C:/x/' is not prefix for 'C:/m/s/'.\n" },
    { "slave results unrelated to master", long_model, 0, {}, {}, "C:/m/master.data", -3,
      "Error: can not make path to slave results\n" },
    { "results folder outside the source folder", "C:/m/case.data", 0, moving_results (),
      mapping_with ("C:/x", "E:/y", ""), "", -3,
      "error in source-dest directory changing: 'C:/x/' is not prefix for 'C:/m/RESULTS/'\n" },
  };
  for (const failure_case &c : cases)
    {
      SCOPED_TRACE (c.what);
      // Each case gets a fresh record and reporter. Every failure must report at least one
      // message, and only the last one is compared.
      auto run = set_up (c.model_path, c.launch_mode, c.options, c.mapping, c.master_path);
      EXPECT_EQ (run->result, c.result);
      ASSERT_FALSE (run->reporter.messages.empty ());
      if (c.message)
        {
          EXPECT_EQ (run->reporter.messages.back ().text, c.message);
        }
    }
}

// The folder names are set before the extension check fails with -100. The input kind stays -1 and
// the job base stays empty.
TEST (input_output_setup, failure_keeps_names_computed_before_it)
{
  auto run = set_up ("C:/m/case.txt", 2);
  EXPECT_EQ (run->result, -100);
  EXPECT_EQ (run->record->model_dir, "C:/m/");
  EXPECT_EQ (run->record->model_folder_name, "m");
  EXPECT_EQ (run->record->input_kind (), -1);
  EXPECT_EQ (run->record->job_base_path (), "");
}

// "case" without an extension resolves to "case.DATA" with the file's own case, and the job base
// follows the found name.
TEST (input_output_setup, existence_check_takes_the_file_found)
{
  temp_folder folder;
  folder.write ("case.DATA", "");
  auto run = set_up (folder / "case", 2, finding_model ());
  ASSERT_EQ (run->result, 0);
  EXPECT_EQ (run->record->model_path, folder / "case.DATA");
  EXPECT_EQ (run->record->job_base_path (), folder / "RESULTS/case.job");
}

// In launch mode 2, outputs go into RESULTS/<model>/ and use the fixed stem "result", so the job
// log is "result.job.log". submit_status_file stays beside the model under the model's name.
// Tables are indexed by object kind with the same names as object_kind_name, for example 0 "well",
// 16 "well_list" and 30 "block".
TEST (input_output_setup, per_run_folder_names_outputs_result)
{
  auto run = set_up ("C:/m/case.data", 2);
  ASSERT_EQ (run->result, 0);
  const simulator_run_options &r = *run->record;
  const run_file_names_t &f = r.files;
  EXPECT_EQ (f.relative_results_dir, "RESULTS/case/");
  EXPECT_EQ (f.job_log_file, "C:/m/RESULTS/case/result.job.log");
  EXPECT_EQ (f.event_log, "C:/m/RESULTS/case/event.log");
  EXPECT_EQ (f.status_file, "C:/m/RESULTS/case/result.status");
  EXPECT_EQ (f.submit_status_file, "C:/m/case.submit_status");
  EXPECT_EQ (f.bind_file, "C:/m/result.bind");
  EXPECT_EQ (f.numbered_pattern, "C:/m/RESULTS/case/U%d");
  EXPECT_EQ (f.numbered_name_pattern, "U%d");
  EXPECT_EQ (f.save_folder, "C:/m/RESULTS/case/_.save");
  EXPECT_EQ (f.process_logs[0], "C:/m/RESULTS/case/result.log");
  EXPECT_EQ (f.results_sum, "RESULTS/case/result.sum");
  EXPECT_EQ (f.saved_data_base, "C:/m/RESULTS/case/");
  EXPECT_EQ (f.saved_data_file, "C:/m/RESULTS/case/result.sdata");
  EXPECT_EQ (f.projects_folder, "C:/m/RESULTS/case/result.projects/");
  EXPECT_EQ (f.model_dir_from_results, "C:/m/");
  EXPECT_EQ (f.dump_data, "C:/m/dump_case/case.dump.data");
  EXPECT_EQ (f.nested_results, "C:/m/RESULTS/case/RESULTS/");
  EXPECT_EQ (f.object_name_container, "C:/m/RESULTS/case/case_obj_name_id_container.xml");
  EXPECT_EQ (f.user_folder, "C:/m/USER/");
  EXPECT_EQ (f.well_logs[0], "C:/m/USER/GEODATA/case_well_logs_index.res");
  EXPECT_EQ (f.results_dir_trimmed, "C:/m/RESULTS/case");
  EXPECT_EQ (f.model_data_folder, "C:/m");
  EXPECT_EQ (r.tables.object_res[0], "C:/m/RESULTS/case/well.res");
  EXPECT_EQ (r.tables.save_object_meta[16], "C:/m/RESULTS/case/_.save/well_list.meta");
  EXPECT_EQ (r.tables.rox_object_res[30], "C:/m/RESULTS/case/_roxblock.res");
  EXPECT_EQ (r.tables.result_res[1], "C:/m/RESULTS/case/outsol_ts_maps_limits.res");
  EXPECT_EQ (r.tables.save_result_meta[9], "C:/m/RESULTS/case/_.save/mesh_maps.meta");
  EXPECT_EQ (r.tables.result_res[12], "C:/m/RESULTS/case/tracer_%s.res");
  EXPECT_EQ (r.tables.tracer_map_meta, "C:/m/RESULTS/case/tracer_%s_map.meta");
  EXPECT_EQ (r.include_names[0], "C:/m/USER/case_.inc");
  EXPECT_EQ (r.include_names[2], "C:/m/USER/case_.inc");
  EXPECT_EQ (r.include_names[3], "C:/m/USER/case_MULTXGRID.inc");
  EXPECT_EQ (r.include_names[8], "C:/m/USER/case_MULTZMGRID.inc");
  EXPECT_EQ (r.model_files.includes[0], "case.data");
  EXPECT_EQ (r.model_files.includes[9], "case");
  EXPECT_EQ (r.model_files.include_paths[9], "C:/m/case.flux");
  EXPECT_EQ (r.model_files.include_paths[11], "C:/m/case_sch.inc");
  // The export lists have fixed sizes: 29 deck, 18 results, 26 bare-name and 8 grid entries.
  ASSERT_EQ (r.model_files.deck_exports.size (), 29u);
  EXPECT_EQ (r.model_files.deck_exports[0], "C:/m/case.EGRID");
  EXPECT_EQ (r.model_files.deck_exports[28], "C:/m/case.init");
  ASSERT_EQ (r.model_files.results_exports.size (), 18u);
  EXPECT_EQ (r.model_files.results_exports[17], "C:/m/RESULTS/case/case.SLN");
  ASSERT_EQ (r.model_files.bare_export_names.size (), 26u);
  EXPECT_EQ (r.model_files.bare_export_names[25], "case.msf");
  ASSERT_EQ (r.model_files.grid_exports.size (), 8u);
  EXPECT_EQ (r.model_files.grid_exports[0], "C:/m/case.rat");
  EXPECT_EQ (r.model_data_file, "C:/m/case.data");
  EXPECT_EQ (r.simulator_type, -1);
}

// In launch mode 0, outputs sit directly in RESULTS/ and are prefixed with the model name, as in
// "case_event.log". A "%" in the folder is doubled in the initial-grid, tracer and save-tracer
// patterns. It stays single in numbered_pattern, even though that pattern also holds "%d".
TEST (input_output_setup, plain_run_names_outputs_after_the_model)
{
  auto run = set_up ("C:/m/100%/case.data", 0);
  ASSERT_EQ (run->result, 0);
  const simulator_run_options &r = *run->record;
  const run_file_names_t &f = r.files;
  EXPECT_EQ (f.results_dir, "C:/m/100%/RESULTS/");
  EXPECT_EQ (f.job_base, "C:/m/100%/RESULTS/case.job");
  EXPECT_EQ (f.job_log_file, "C:/m/100%/RESULTS/case.job.log");
  EXPECT_EQ (f.event_log, "C:/m/100%/RESULTS/case_event.log");
  EXPECT_EQ (f.bind_file, "C:/m/100%/case.bind");
  EXPECT_EQ (f.numbered_pattern, "C:/m/100%/RESULTS/case_U%d");
  EXPECT_EQ (f.numbered_name_pattern, "case_U%d");
  EXPECT_EQ (f.save_folder, "C:/m/100%/RESULTS/case.save");
  EXPECT_EQ (f.process_logs[1], "C:/m/100%/RESULTS/case.rlog");
  EXPECT_EQ (f.initial_grid_res_pattern, "C:/m/100%%/RESULTS/case_initial_grid_%d.res");
  EXPECT_EQ (f.time_step_operations_all_relative, "RESULTS/case_time_step_operations_all.txt");
  EXPECT_EQ (r.tables.object_res[0], "C:/m/100%/RESULTS/case_well.res");
  EXPECT_EQ (r.tables.save_object_res[0], "C:/m/100%/RESULTS/case.save/_well.res");
  EXPECT_EQ (r.tables.result_res[12], "C:/m/100%%/RESULTS/case_tracer_%s.res");
  EXPECT_EQ (r.tables.save_tracer_map_res, "C:/m/100%%/RESULTS/case.save_tracer_%s_map.res");
}

TEST (input_output_setup, saved_data_names_point_back_at_the_deck)
{
  struct case_t
  {
    const char *model_path;
    int launch_mode;
    const char *deck_base_export;
    const char *job_base;
  };
  const case_t cases[] = {
    { "C:/m/RESULTS/case.sdata", 0, "C:/m/RESULTS/../case.EGRID", "C:/m/RESULTS/case.job" },
    { "C:/m/RESULTS/case/result.sdata", 2, "C:/m/RESULTS/case/../../case.EGRID",
      "C:/m/RESULTS/case.job" },
    // Saved by a run of another name beside the model.
    { "C:/m/RESULTS/case_run1/run1.sdata", 0, "C:/m/RESULTS/case_run1/../../run1.EGRID",
      "C:/m/RESULTS/RESULTS/run1.job" },
    { "C:/m/RESULTS/x/y/z.sdata", 0, "C:/m/RESULTS/x/y/../../z.EGRID",
      "C:/m/RESULTS/x/RESULTS/z.job" },
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.model_path);
      auto run = set_up (c.model_path, c.launch_mode);
      ASSERT_EQ (run->result, 0);
      EXPECT_EQ (run->record->input_kind (), 0);
      EXPECT_EQ (run->record->model_files.deck_exports[0], c.deck_base_export);
      EXPECT_EQ (run->record->job_base_path (), c.job_base);
    }
}

// model_file_list.txt is looked up in the saved data's own folder. Its quoted relative path
// decides where the deck file lies, here m/case.data.
TEST (input_output_setup, saved_data_deck_comes_from_the_model_file_list)
{
  temp_folder folder;
  std::filesystem::create_directories (folder / "m/RESULTS/case/case");
  folder.write ("m/RESULTS/case/case/model_file_list.txt", "\"../../\" other\n");
  auto run = set_up (folder / "m/RESULTS/case/result.sdata", 2);
  ASSERT_EQ (run->result, 0);
  const simulator_run_options &r = *run->record;
  EXPECT_EQ (r.files.model_file_list_file, folder / "m/RESULTS/case/case/model_file_list.txt");
  EXPECT_EQ (r.model_data_file, folder / "m/case.data");
  EXPECT_EQ (r.files.model_data_folder, folder / "m");
  EXPECT_EQ (r.files.saved_data_base, folder / "m/RESULTS/case/case");
  EXPECT_EQ (r.files.user_folder, folder / "m/RESULTS/case/../../USER/");
  EXPECT_EQ (r.model_files.grid_exports[0], folder / "m/case/result.rat");

  // Without a list the relative part is empty.
  auto bare = set_up (folder / "m/RESULTS/other/result.sdata", 2);
  ASSERT_EQ (bare->result, 0);
  EXPECT_EQ (bare->record->model_data_file, folder / "m/RESULTS/other/other.data");
}

// A nonzero process index always adds a process_<index>/ output folder, even when the count is 1.
// The log only moves into that folder when the count is above 1: 3 of 4 does, 3 of 1 does not.
// Index 0 keeps the base folder.
TEST (input_output_setup, each_process_of_a_run_gets_its_output_folder)
{
  struct case_t
  {
    uint32_t index;
    uint32_t count;
    int launch_mode;
    const char *output_folder;
    const char *log;
  };
  const case_t cases[] = {
    { 0, 1, 0, "C:/m/RESULTS/", "C:/m/RESULTS/case.log" },
    { 3, 1, 0, "C:/m/RESULTS/process_3/", "C:/m/RESULTS/case.log" },
    { 3, 4, 0, "C:/m/RESULTS/process_3/", "C:/m/RESULTS/process_3/case.log" },
    { 0, 4, 0, "C:/m/RESULTS/", "C:/m/RESULTS/case.log" },
    { 2, 4, 2, "C:/m/RESULTS/case/process_2/", "C:/m/RESULTS/case/process_2/result.log" },
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (testing::Message () << c.index << " of " << c.count);
      input_output_setup_options_t options;
      options.process_index = c.index;
      options.process_count = c.count;
      auto run = set_up ("C:/m/case.data", c.launch_mode, options);
      ASSERT_EQ (run->result, 0);
      EXPECT_EQ (run->record->files.output_folder, c.output_folder);
      EXPECT_EQ (run->record->files.process_logs[0], c.log);
    }
}

// A slave's results go under the master's RESULTS. In mode 0 the relative folder is
// "master_slaves===s1/", and in mode 2 it is "master/s1/".
TEST (input_output_setup, slave_runs_place_results_under_the_master)
{
  auto plain = set_up ("C:/m/slaves/s1.data", 0, {}, {}, "C:/m/master.data");
  ASSERT_EQ (plain->result, 0);
  EXPECT_EQ (plain->record->files.relative_results_dir, "master_slaves===s1/");
  EXPECT_EQ (plain->record->files.results_dir, "C:/m/RESULTS/master_slaves===s1/");

  const run_dir_mapping_t mapping = mapping_with ("C:\\m", "E:/run", "E:\\out");
  auto per_run = set_up ("C:/m/slaves/s1.data", 2, {}, mapping, "C:/m/master.data");
  ASSERT_EQ (per_run->result, 0);
  const run_file_names_t &f = per_run->record->files;
  EXPECT_EQ (f.relative_results_dir, "master/s1/");
  EXPECT_EQ (f.results_dir, "C:/m/RESULTS/master/s1/");
  EXPECT_EQ (f.model_dir_from_results, "C:/m/");
  EXPECT_EQ (f.layout_root, "");
  EXPECT_EQ (f.object_name_container, "s1_obj_name_id_container.xml");
  // slave_results_path is the slave's model folder "C:/m/slaves/" moved from source "C:\\m" to
  // "E:/run". The mapping's own "E:\\out" is not what is kept.
  EXPECT_EQ (per_run->record->slave_results_path, "E:/run/slaves/");
}

TEST (input_output_setup, folder_change_moves_the_results_folder)
{
  // The backslash source "C:\\m" still matches the model folder, so "C:/m/RESULTS/" moves to
  // "E:/y/RESULTS/" and so do the names derived from it.
  auto run = set_up ("C:/m/case.data", 0, moving_results (), mapping_with ("C:\\m", "E:/y", ""));
  ASSERT_EQ (run->result, 0);
  EXPECT_EQ (run->record->files.results_dir, "E:/y/RESULTS/");
  EXPECT_EQ (run->record->files.job_log_file, "E:/y/RESULTS/case.job.log");
}

// The folder must still hold only the model file after init, so naming alone creates nothing on
// disk.
TEST (input_output_setup, job_road_writes_nothing)
{
  temp_folder folder;
  folder.write ("case.data", "");
  simulator_run_options record (2);
  ASSERT_EQ (init_input_output_files (record, folder / "case.data"), 0);
  size_t entries = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator (folder.root))
    entries++;
  EXPECT_EQ (entries, 1u);
}

// create_output_folder makes RESULTS/case, and the probe file .fscheck does not remain afterwards.
TEST (input_output_setup, output_folder_is_created_and_probed)
{
  temp_folder folder;
  input_output_setup_options_t options;
  options.create_output_folder = true;
  auto run = set_up (folder / "case.data", 2, options);
  ASSERT_EQ (run->result, 0);
  EXPECT_TRUE (std::filesystem::is_directory (folder / "RESULTS/case"));
  EXPECT_FALSE (std::filesystem::exists (folder / "RESULTS/case/.fscheck"));

  // Saved data creates nothing.
  auto saved = set_up (folder / "s/RESULTS/case/result.sdata", 2, options);
  ASSERT_EQ (saved->result, 0);
  EXPECT_FALSE (std::filesystem::exists (folder / "s"));
}

// The three failure cases are set up on disk. A regular file "blocked" stands where the model
// folder should be, giving -1. A directory sits at the probe path, giving -2. The probe path is a
// symlink to /dev/full, so creating it succeeds but writing fails, giving -3.
TEST (input_output_setup, output_folder_failures)
{
  temp_folder folder;
  input_output_setup_options_t options;
  options.create_output_folder = true;
  folder.write ("blocked", "");
  std::filesystem::create_directories (folder / "dir/RESULTS/case/.fscheck");
  std::filesystem::create_directories (folder / "full/RESULTS/case");
  std::filesystem::create_symlink ("/dev/full", folder / "full/RESULTS/case/.fscheck");

  const std::tuple<std::string, int, std::string> cases[] = {
    { "blocked", -1, "Fatal error: cannot create output dir '" + folder / "blocked/RESULTS/case/"
                       + "'! Please check write permissions on this directory.\n" },
    { "dir", -2, "Fatal error: cannot create file '" + folder / "dir/RESULTS/case/.fscheck"
                   + "'! Please check write permissions on directory '"
                   + folder / "dir/RESULTS/case/" + "'.\n" },
    { "full", -3, "Fatal error: cannot write to file '" + folder / "full/RESULTS/case/.fscheck"
                    + "'! Please check write permissions on directory '"
                    + folder / "full/RESULTS/case/" + "'.\n" },
  };
  for (const auto &[model_folder, result, message] : cases)
    {
      SCOPED_TRACE (model_folder);
      auto run = set_up (folder / (model_folder + "/case.data"), 2, options);
      EXPECT_EQ (run->result, result);
      // Each failure reports exactly one message, with tag bits 104 and 116 set.
      ASSERT_EQ (run->reporter.messages.size (), 1u);
      EXPECT_EQ (run->reporter.messages[0].text, message);
      EXPECT_TRUE (run->reporter.messages[0].tags.test (104));
      EXPECT_TRUE (run->reporter.messages[0].tags.test (116));
    }
}

// In launch mode 1, an existing RESULTS/<name>.log keeps the run in the plain RESULTS/ folder.
// Without one, per_run_results_folder is set and results go to RESULTS/<name>/.
TEST (input_output_setup, module_files_decide_the_per_run_folder_in_launch_mode_1)
{
  temp_folder folder;
  std::filesystem::create_directories (folder / "RESULTS");
  folder.write ("RESULTS/plain.log", "");
  const std::pair<std::string, std::string> cases[] = {
    { "plain", folder / "RESULTS/" },
    { "fresh", folder / "RESULTS/fresh/" },
  };
  for (const auto &[name, results_dir] : cases)
    {
      SCOPED_TRACE (name);
      auto run = set_up (folder / (name + ".data"), 1);
      ASSERT_EQ (run->result, 0);
      EXPECT_EQ (run->record->per_run_results_folder, name == "fresh");
      EXPECT_EQ (run->record->files.results_dir, results_dir);
    }
}

// saved_data_base defaults to RESULTS/<model>. Either the option or the mapping flag moves it
// beside the model as "C:/m/case". A .sdata model gives "C:/m/RESULTS/case" with no flag set.
TEST (input_output_setup, saved_data_base_lies_beside_the_model_when_asked)
{
  input_output_setup_options_t asked;
  asked.saved_data_base = true;
  run_dir_mapping_t flagged;
  flagged.saved_data_base = 1;
  const std::tuple<const char *, input_output_setup_options_t, run_dir_mapping_t, const char *>
    cases[] = {
      { "C:/m/case.data", {}, {}, "C:/m/RESULTS/case" },
      { "C:/m/case.data", asked, {}, "C:/m/case" },
      { "C:/m/case.data", {}, flagged, "C:/m/case" },
      { "C:/m/RESULTS/case.sdata", {}, {}, "C:/m/RESULTS/case" },
    };
  for (const auto &[model, options, mapping, base] : cases)
    {
      auto run = set_up (model, 0, options, mapping);
      ASSERT_EQ (run->result, 0);
      EXPECT_EQ (run->record->files.saved_data_base, base) << model;
    }
}
