#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/reporter.h"

struct run_dir_mapping_t;

// The model file of a simulator run: its document kind by suffix, the
// simulator input type that fits it, the suffix that a chosen input type
// requires, finding the file on disk and the steps that turn a model path
// into the run paths of a run-options record. Suffix tests fold only ASCII
// "a" to "z". Free of shared state and safe from any thread; reporters are
// the caller's. Messages go to the reporter as errors of verbosity 1, and
// only when it accepts them.

// The document kind of a model path.
enum document_kind_t : int32_t
{
  // Empty path; also the initial kind of a run-options record.
  document_kind_unset = -2,
  // No "." in the path, or an extension of no kind below.
  document_kind_undefined = -1,
  // ".sdata".
  document_kind_saved_data = 0,
  // ".data", ".dat", ".fcs", ".afi".
  document_kind_model = 1,
  // ".patterns".
  document_kind_patterns = 2,
  // ".orvnproject".
  document_kind_qn_studio = 3,
  // ".snp", ".py".
  document_kind_kq_studio = 4,
};

// The kind of the extension: the text from the last "." of the whole path,
// so a dot in a folder name counts when the file name has none.
int32_t input_type_from_suffix (const std::string &model_path);

// "unset", "undefined", "saved data", "model", "patterns", "qn_studio",
// "kq_studio"; "" for any other value. Static text.
const char *document_kind_name (int kind);

// The simulator input type for a document kind and the type the caller chose
// (-1: none): saved data gives the chosen type or 0 for none or E1; a model
// the chosen type; patterns E1 or E3 as chosen, 0 for none and otherwise
// reports the incompatibility and gives -1; qn_studio -2; kq_studio -3;
// unset, undefined and 5 report an internal error and give -1; any other
// kind gives -1 silently.
int check_simulator_type (simple_reporter *reporter, int kind, int chosen_type);

// 0 when the model path has the suffix the chosen type needs (E1/E3: ".data"
// or ".sdata"; IM, GE, ST, MO: ".dat"; NE: ".fcs"; IX: ".afi"); else -1 to -4
// in that order, or -5 for the module, not-set and automatic types, after
// reporting "Cannot define input file type for '<path>'.". Types outside -3
// to 8 are not checked (0).
int check_model_suffix (simple_reporter *reporter, const std::string &model_path, int chosen_type);

// 0 when the path names an existing file. Otherwise, for each non-null
// suffix in order, the path without the extension of its file name plus the
// suffix, then plus the suffix in upper case, is tried; the first that
// exists replaces the path and gives 0. -1 when none exists or the path is
// empty (path unchanged).
int find_model_file (std::string &path, int suffix_count, const char *const *suffixes);

// The path without the extension of its file name (from its last "."; a
// dot in a folder name does not count).
std::string without_file_extension (const std::string &path);

// The path made absolute against the current folder and normalised.
std::string absolute_normalized_path (const std::string &path);

// The first line of a text file (at most 4095 bytes) without its first
// character, up to the next double quote. "" when the file cannot be
// opened, is empty, or the quote does not follow.
std::string read_quoted_first_line (const std::string &path);

// A path ending with ".SMSPEC" or ".FSMSPEC" (any case) gets ".data" in place
// of its extension; other paths are returned unchanged.
std::string rewrite_summary_suffix (const std::string &path);

// The last folder name of a model folder (which ends with a separator): the
// text between the previous occurrence of that separator and the last one.
// "C:/m/case1/" gives "case1", "./" gives ".".
std::string model_folder_name_of (const std::string &model_dir);

// The model name: the file name cut at its last "."; for saved data with a
// per-run results folder, the last "/"-separated folder name of model_dir.
std::string model_name_of (const std::string &file_name, const std::string &model_dir,
                           int kind, bool per_run_results_folder);

// Whether a run whose master model is master_path gets a per-run results
// folder because the model comes with files of the product's other modules:
// 0 no, 2 yes, no value when nothing tells. Reads the disk.
std::optional<int> module_files_check (const std::string &master_path,
                                       const run_dir_mapping_t &mapping);
