#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dispatcher/run_layout/model_input_file.h"
#include "dispatcher/run_layout/object_kinds.h"
#include "dispatcher/run_layout/user_maps.h"

// The record of one simulator run's input and output file layout: the model
// file it reads, the folders it writes to and the name of every output, log,
// include and result file of the run. The set-up (input_output_setup.h)
// fills it from one model path; one record is built per question and thrown
// away afterwards. It owns all its texts; it is not copied (its user-map list
// refers back to it) and is used by one thread at a time.
//
// Texts are UTF-8 paths with "/" or "\" separators as the caller gave them;
// the results folder and the names built on it use "/".

// The slave-run mapping handed to the set-up. The local job launch passes
// one with every text empty and the flag clear.
struct run_dir_mapping_t
{
  // Source and destination folders of the folder change (folder_change.h).
  std::string source_dir;
  std::string dest_dir;
  // The results location of a slave run.
  std::string slave_results_path;
  // Root of the user files, instead of the model's USER folder.
  std::string user_files_root;
  // The text that names the summary-list include of the user-map list.
  std::string user_map_source;
  // Selects the model-side saved-data base.
  uint8_t saved_data_base = 0;
};

// Kinds of result tables, whose names come from result_table_kind_name
// (results_layout.h); the last one names the tracer patterns.
inline constexpr int result_table_kind_count = 13;

using result_table_names_t = std::array<std::string, result_table_kind_count>;
using object_output_names_t = std::array<std::string, object_kind_count>;

// The single names of a run; the letters are those of results_layout.h.
struct run_file_names_t
{
  std::string results_dir;             // R
  std::string relative_results_dir;    // W
  std::string layout_root;             // R, or empty for a slave run
  std::string run_prefix;              // P
  std::string model_dir_from_results;  // H
  // The job base: the local queue manager's ".log"/".err" files of a job
  // started with a model path are this + ".log" and + ".err".
  std::string job_base;
  std::string run_status_file;
  std::string status_file;
  std::string submit_status_file;
  std::string lsf_file;
  std::string job_log_file;
  std::string job_err_file;
  std::string slog_file;
  std::string serr_file;
  std::string end_file;
  std::string event_log;
  std::string include_list_file;
  std::string model_file_list_file;
  std::string upscaling_report;
  std::string numbered_pattern;
  std::string numbered_name_pattern;
  std::string for_include;
  std::string bind_file;
  std::string scripts_folder;
  std::string script_file;
  std::string dump_prefix;
  std::string objf_file;
  std::string ss_res;
  std::string ss_meta;
  std::string object_name_container;
  std::string mesh_res;
  std::string mesh_meta;
  std::string mesh_maps_res;
  std::string mesh_maps_meta;
  std::string save_folder;             // S
  std::string temp_folder;             // T
  std::string initial_grid_res_pattern;
  std::string initial_grid_meta_pattern;
  std::string time_step_operations;
  std::string time_step_operations_all;
  std::string time_step_operations_all_relative;
  std::string objects_file;
  std::string trajectory_file;
  std::string user_schedules_file;
  std::string saved_data_file;
  std::string lock_file;
  std::string project_file;
  std::array<std::string, 4> restart_files;
  std::array<std::string, 4> dbg_dumps;
  std::array<std::string, 3> well_logs;
  std::array<std::string, 3> perforations;
  std::string intersections_include;
  std::string residual_prefix;
  std::string saved_data_base;
  std::string error_pattern;
  std::string output_pattern;
  std::array<std::string, 4> process_streams;
  std::string dump_data;
  std::string projects_folder;
  std::string nested_results;

  // Per process.
  std::string output_folder;           // O
  std::string log_base;                // L
  // ".log", ".rlog", ".err", ".sum", ".profiler", ".mprofiler", ".gpu_profiler".
  std::array<std::string, 7> process_logs;
  std::string results_sum;
  // Operation maps index and data, convergence index and data.
  std::array<std::string, 4> operation_files;

  // User files.
  std::string user_folder;             // Y, with a trailing "/"
  std::string geodata_folder;
  std::string user_base;
  std::string geodata_base;
  std::array<std::string, 16> user_includes;
  std::string graph_calculator_folder;
  std::string graph_calculator_settings;
  std::string script_actions;
  std::string script_log;
  std::string log_filter_settings;

  // R and the folder of the model data file, one trailing separator removed.
  std::string results_dir_trimmed;
  std::string model_data_folder;
};

// The names tables of the result tables and per-object outputs.
struct run_output_tables_t
{
  result_table_names_t result_res;
  result_table_names_t result_meta;
  object_output_names_t object_res;
  object_output_names_t object_meta;
  result_table_names_t save_result_res;
  result_table_names_t save_result_meta;
  object_output_names_t save_object_res;
  object_output_names_t save_object_meta;
  object_output_names_t rox_object_res;
  object_output_names_t rox_object_meta;
  // The "_map" tracer patterns, in the results and in the save folder.
  std::string tracer_map_res;
  std::string tracer_map_meta;
  std::string save_tracer_map_res;
  std::string save_tracer_map_meta;
};

// The names of the model's include files and of the exported results.
struct run_model_files_t
{
  // Relative to the model folder, and the same with it in front.
  std::array<std::string, 12> includes;
  std::array<std::string, 12> include_paths;
  std::vector<std::string> deck_exports;
  std::vector<std::string> results_exports;
  std::vector<std::string> bare_export_names;
  std::vector<std::string> grid_exports;
};

class simulator_run_options
{
public:
  // launch_mode 0: plain run, outputs named after the model directly in the
  // results folder; 1: as 0 unless the module-files check decides for a
  // per-run folder; 2: a job of the local dispatcher, each run in a results
  // sub-folder named after the model with outputs named "result"; any other
  // value: as 0.
  explicit simulator_run_options (int launch_mode);
  simulator_run_options (const simulator_run_options &) = delete;
  simulator_run_options &operator= (const simulator_run_options &) = delete;

  int32_t input_kind () const { return kind; }
  void set_input_kind (int32_t value) { kind = value; }
  // Empty until the layout has been computed.
  const std::string &job_base_path () const { return files.job_base; }

  run_file_names_t files;
  // Multiplier include names, 9 entries.
  std::vector<std::string> include_names;
  run_model_files_t model_files;
  run_output_tables_t tables;

  // The model file, after the summary-suffix rewrite.
  std::string model_path;
  // The model path of the master run; equal to model_path unless this run
  // is a slave of another run (the caller sets it before the set-up).
  std::string master_path;
  // The folder part of model_path with its trailing separator.
  std::string model_dir;
  // The results location of a slave run, "/" separated, trailing "/".
  std::string slave_results_path;
  // The model file name without extension; for saved data of a per-run
  // layout, the name of the folder holding the model.
  std::string model_name;
  // Per-run layout: the name of the folder holding the model.
  std::string model_folder_name;
  // The model's data deck.
  std::string model_data_file;

  // Set by the simulator-type check of the set-up.
  std::optional<int32_t> simulator_type;
  user_map_list_t user_maps;

  bool per_run_results_folder;
  bool check_module_files;
  int32_t launch_mode;

private:
  int32_t kind = document_kind_unset;
};
