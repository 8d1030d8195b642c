#pragma once

#include <optional>
#include <string>

#include "dispatcher/run_layout/results_layout.h"

// Setting up a simulator run's input and output files from its model path:
// the run paths, the document kind and model name, the simulator input type
// and the whole results layout (results_layout.h), and, when asked, the
// output folder on disk. Works on the record its caller owns; no lock, any
// thread, one call per record at a time. Messages go to the reporter as
// errors of verbosity 1, and only when it accepts them.
//
// Job launch of the local dispatcher: a job started with a model path writes
// its standard output and error to job_base_of_model (model path) + ".log"
// and + ".err"; without a value it keeps its default log names. That is a
// record in launch mode 2 through init_input_output_files, whose result must
// not be negative and whose input kind must be saved data, model or patterns
// before its job_base_path () is taken. For C:/m/case.data the job base is
// C:/m/RESULTS/case.job. On this road nothing is created or written; only
// the model-file list of a saved-data model is read.

// In order: the summary-suffix rewrite; -1 for an empty model path; -21
// when asked to find the model file and it does not exist; master path and
// (launch mode 1) the module-files check; -2 when the model path cannot be
// split; the slave results path, -220 when a slave run has neither source
// nor destination folder, -221 when its absolute model folder does not begin
// with the source folder; -100 when the document kind is not defined; -200
// when asked to check a model's suffix and it does not fit the chosen type;
// -3 when the layout fails; the user-map list when asked; when asked and the
// model is not saved data, -1 when the output folder cannot be created, -2
// when its probe file cannot be created and -3 when it cannot be written.
// 0 on success. A failure stops at once; names computed so far stay.
int setup_input_output_files (simulator_run_options &record, simple_reporter *reporter,
                              const std::string &model_path, const run_dir_mapping_t &mapping,
                              const input_output_setup_options_t &options);

// setup_input_output_files with an empty mapping and the default options;
// without a reporter, messages are discarded.
int init_input_output_files (simulator_run_options &record, const std::string &model_path,
                             simple_reporter *reporter = nullptr);

// The job base of a job started with this model path (see above); no value
// when the set-up fails or the model is of another kind.
std::optional<std::string> job_base_of_model (const std::string &model_path);
