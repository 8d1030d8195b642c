/*
 * Turns a model path into the run paths of a simulator run-options record. It normalises and
 * checks the model path, settles the master path and whether the run gets a per-run results
 * folder, and works out the model folder, slave results path, document kind, model name and
 * simulator type. It then hands over to setup_output_files for the results layout and, when asked,
 * proves on disk that the output folder can be written. The anonymous-namespace helpers keep the
 * slave path and the disk probe out of the main sequence. init_input_output_files and
 * job_base_of_model are thin entries that use an empty mapping and default options.
 */
#include "dispatcher/run_layout/input_output_setup.h"

#include <cstdio>

#include "dispatcher/run_layout/folder_change.h"
#include "dispatcher/run_layout/model_input_file.h"
#include "dispatcher/run_layout/run_report.h"
#include "foundation/file_name_constants.h"
#include "foundation/file_system.h"
#include "foundation/folder_creation.h"
#include "foundation/path_text.h"
#include "foundation/progress_reporter.h"

namespace
{
// The results location of a slave run: the mapping's, or the model folder
// moved from the source folder to the destination folder.
int set_slave_results_path (simulator_run_options &record, simple_reporter *reporter,
                            const run_dir_mapping_t &mapping)
{
  // Raw text comparison, made before any slash normalisation. A mapping that gives no path, or
  // that names the model folder itself, leaves the record's slave results path untouched.
  if (mapping.slave_results_path.empty () || mapping.slave_results_path == record.model_dir)
    return 0;
  record.slave_results_path
    = with_trailing_slash (to_forward_slashes (mapping.slave_results_path));
  // A run whose master is its own model is not a slave, so the mapping's path, normalised above,
  // is kept as it is.
  if (record.master_path == record.model_path)
    return 0;
  if (mapping.source_dir.empty () && mapping.dest_dir.empty ())
    {
      report_run_error (reporter, { 102, 127 },
                        "Error: cannot make results dir for slave model, source_dir or dest_dir not found!\n");
      return -220;
    }
  const folder_change change = make_folder_change (mapping);
  const std::string model_dir = absolute_normalized_path (record.model_dir);
  // This is set before the prefix test, so on -221 the record holds the absolute model folder
  // rather than the mapping's path.
  record.slave_results_path = model_dir;
  if (model_dir.compare (0, change.source.size (), change.source) != 0)
    {
      report_run_error (reporter, { 102, 127 },
                        "Error: cannot make results dir for slave model, '{}' is not prefix for '{}'.\n",
                        change.source, model_dir);
      return -221;
    }
  // Example: source "C:/src/", destination "D:/dst/" and absolute model folder "C:/src/a/b/" give
  // "D:/dst/a/b/".
  record.slave_results_path = change.destination + model_dir.substr (change.source.size ());
  return 0;
}

// Creates the output folder and proves that a file can be written in it.
int probe_output_folder (const std::string &folder, simple_reporter *reporter)
{
  if (create_folders (folder.c_str (), true) != 0)
    {
      report_run_error (reporter, { 104, 116 },
                        "Fatal error: cannot create output dir '{}'! Please check write permissions on this directory.\n",
                        folder);
      return -1;
    }
  // The probe sits inside the folder only when the folder ends with a separator; for example,
  // "C:/r/" gives "C:/r/.fscheck".
  const std::string probe = folder + ".fscheck";
  FILE *file = open_file_utf8 (probe.c_str (), "w");
  if (!file)
    {
      report_run_error (reporter, { 104, 116 },
                        "Fatal error: cannot create file '{}'! Please check write permissions on directory '{}'.\n",
                        probe, folder);
      return -2;
    }
  // fputs returns a non-negative value on success and EOF on failure.
  const bool written = std::fputs ("Orvane test write permissions\n", file) >= 0;
  const bool closed = close_file_checked (&file);
  // The probe is removed before the checks, so it does not stay behind when the write or the close
  // failed.
  remove_file (probe.c_str ());
  if (!written || !closed)
    {
      report_run_error (reporter, { 104, 116 },
                        "Fatal error: cannot write to file '{}'! Please check write permissions on directory '{}'.\n",
                        probe, folder);
      return -3;
    }
  return 0;
}

std::string without_trailing_slash (std::string path)
{
  drop_trailing_slash (path);
  return path;
}
}

int setup_input_output_files (simulator_run_options &record, simple_reporter *reporter,
                              const std::string &model_path, const run_dir_mapping_t &mapping,
                              const input_output_setup_options_t &options)
{
  // A summary path such as "case.SMSPEC" becomes "case.data" first, so every later step sees the
  // data file.
  record.model_path = rewrite_summary_suffix (model_path);
  if (record.model_path.empty ())
    {
      report_run_error (reporter, { 54, 127 },
                        "Error initializing input output files: input data file name empty!\n");
      return -1;
    }
  if (options.check_model_exists)
    {
      // Only the data suffix is tried. A missing "case.dat" may therefore be found as "case.data"
      // or "case.DATA", and record.model_path is replaced by the path that was found.
      const char *const suffixes[] = { suffix_data.c_str () };
      if (find_model_file (record.model_path, 1, suffixes) != 0)
        {
          report_run_error (reporter, { 127 }, "Error: input file does not exist '{}'!\n",
                            record.model_path);
          return -21;
        }
    }
  // Filling an empty master path with the model path makes every later slave test (master differs
  // from model) false.
  if (record.master_path.empty ())
    record.master_path = record.model_path;
  if (record.check_module_files)
    {
      const run_dir_mapping_t no_mapping;
      // The mapping is passed only when folder changes are asked for; otherwise the check looks at
      // the master path as given.
      const std::optional<int> decision = module_files_check (
        record.master_path, options.apply_folder_change ? mapping : no_mapping);
      // Only a definite 0 from the check turns the per-run folder off; a 2 or no value turns it
      // on.
      record.per_run_results_folder = !(decision && *decision == 0);
    }

  std::string file_name;
  if (split_path (record.model_path.c_str (), record.model_dir, file_name) != 0)
    {
      report_run_error (reporter, { 72 }, "Error: can not split model_path ('{}')\n",
                        record.model_path);
      return -2;
    }
  if (record.per_run_results_folder)
    record.model_folder_name = model_folder_name_of (record.model_dir);
  // Needs model_dir from the split above and the master path settled earlier.
  if (int result = set_slave_results_path (record, reporter, mapping); result != 0)
    return result;

  const int32_t kind = input_type_from_suffix (record.model_path);
  // The kind is stored even when negative, so after -100 the record still carries the failing
  // kind.
  record.set_input_kind (kind);
  if (kind < 0)
    {
      report_run_error (reporter, { 64 }, "Error: can not define input file type for '{}'.\n",
                        record.model_path);
      return -100;
    }
  record.model_name
    = model_name_of (file_name, record.model_dir, kind, record.per_run_results_folder);
  // Setup does not stop here: for patterns with an incompatible chosen type, -1 is stored and the
  // set-up goes on.
  record.simulator_type = check_simulator_type (reporter, kind, options.chosen_input_type);
  // Only a model-kind document with an explicitly chosen type is checked against its suffix.
  if (options.check_model_suffix && kind == document_kind_model && options.chosen_input_type != -1
      && check_model_suffix (reporter, record.model_path, options.chosen_input_type) != 0)
    return -200;

  if (setup_output_files (record, reporter, mapping, options) != 0)
    return -3;
  if (options.build_user_maps)
    record.user_maps.build_user_map_list (mapping.user_map_source);
  // For saved data the output folder is neither created nor probed.
  if (options.create_output_folder && kind != document_kind_saved_data)
    if (int result = probe_output_folder (record.files.output_folder, reporter); result != 0)
      return result;

  // These are derived after the layout, so they follow results_dir and model_data_file as
  // setup_output_files left them.
  record.files.results_dir_trimmed = without_trailing_slash (record.files.results_dir);
  record.files.model_data_folder
    = without_trailing_slash (folder_of_path (normalize_path (record.model_data_file)));
  return 0;
}

int init_input_output_files (simulator_run_options &record, const std::string &model_path,
                             simple_reporter *reporter)
{
  const run_dir_mapping_t no_mapping;
  // A null reporter is replaced by the global dummy reporter, so report_run_error always receives
  // a reporter.
  return setup_input_output_files (record, reporter ? reporter : &global_dummy_progress_reporter (),
                                   model_path, no_mapping, input_output_setup_options_t ());
}

std::optional<std::string> job_base_of_model (const std::string &model_path)
{
  constexpr int job_launch_mode = 2;
  simulator_run_options record (job_launch_mode);
  if (init_input_output_files (record, model_path) < 0)
    return std::nullopt;
  switch (record.input_kind ())
    {
    case document_kind_saved_data:
    case document_kind_model:
    case document_kind_patterns:
      // The job base comes from record.files.job_base as set by the layout; other kinds, such as
      // unset, undefined and the studio kinds, give no value.
      return record.job_base_path ();
    default:
      return std::nullopt;
    }
}
