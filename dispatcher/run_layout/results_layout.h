#pragma once

#include <cstdint>

#include "dispatcher/run_layout/simulator_run_options.h"
#include "foundation/reporter.h"

// The names of every folder and file that a simulator run writes, derived
// from the run paths of a run-options record. Pure text work over the record
// that its caller owns, except that the model-file list of a saved-data
// model is read; no lock, any thread, one call per record at a time.
//
// Names of the layout ("+" joins texts; per run: the record has a per-run
// results folder; model_dir, model_name and model_folder_name are the
// record's):
//   relative_results: "RESULTS/" (not for saved data), then model_name +
//     "/" per run
//   results_folder: model_dir + relative_results with "/" separators
//   run_prefix: results_folder per run, else results_folder + model_name
//   run_base: run_prefix + "result" per run, else run_prefix
//   result_prefix: run_prefix; for saved data model_dir per run and
//     model_dir + model_name otherwise
//   deck_base: model_dir + model_name; for saved data the deck that the data
//     was saved from
//   job_folder: model_dir + "RESULTS/"; for saved data the parent of
//     model_dir (per run its parent)
//   save_folder: run_prefix + "_.save" per run, else run_prefix + ".save";
//     temp_folder likewise with ".temp"
//   model_dir_from_results: the model folder seen from the results: the
//     absolute form of results_folder + "../", one more "../" per run and
//     one more for a slave run
//   output_folder: results_folder, or results_folder + "process_<index>/"
//     for a process index other than 0
//   log_base: the per-process log base
// The job base is job_folder + model_name + ".job".

// What the set-up does besides computing names; the defaults are what the
// local job launch asks for.
struct input_output_setup_options_t
{
  // The simulator input type the caller chose; -1 for none.
  int chosen_input_type = -1;
  // Create the output folder and prove that it is writable.
  bool create_output_folder = false;
  // Use the model-side saved-data base.
  bool saved_data_base = false;
  // Move the results folder with the mapping's folder change.
  bool apply_folder_change = false;
  // Find the model file (trying ".data" and ".DATA") before anything else.
  bool check_model_exists = false;
  // Fill the record's user-map list from the mapping's user-map source.
  bool build_user_maps = false;
  // This process's index among process_count processes of the run.
  uint32_t process_index = 0;
  uint32_t process_count = 1;
  // Check a model's suffix against the chosen input type.
  bool check_model_suffix = false;
};

// "_outsol_ts_maps", "_outsol_ts_maps_limits", "_add_ts_maps", ...,
// "_tracer_" for kinds 0 to 12, "INVALID" for 13, "" otherwise. Never null.
const char *result_table_kind_name (int kind);

// Computes every name of the layout into the record, whose run paths, input
// kind and model name are set. 0 on success; -2 when a slave run's master
// path cannot be split; -3 when a slave run's results cannot be related to
// its master; -1 when the folder change of the results folder fails and the
// mapping has no slave results path. Names computed before a failure stay.
int setup_output_files (simulator_run_options &record, simple_reporter *reporter,
                        const run_dir_mapping_t &mapping,
                        const input_output_setup_options_t &options);
