/*
 * Classifies model paths by suffix, maps a document kind and a chosen simulator input type to the
 * type a run uses, and checks the suffix that a chosen type requires. It also provides the path
 * helpers that input_output_setup and results_layout build on. Suffix tables in the anonymous
 * namespace drive both the classification and the check. module_files_check moves the master path
 * through the mapping's folder change, then reads the disk to decide whether the run gets a
 * per-run results folder.
 */
#include "dispatcher/run_layout/model_input_file.h"

#include <cstdio>
#include <iterator>
#include <vector>

#include "dispatcher/run_layout/folder_change.h"
#include "dispatcher/run_layout/run_report.h"
#include "dispatcher/run_layout/simulator_input_types.h"
#include "dispatcher/run_layout/simulator_run_options.h"
#include "foundation/file_name_constants.h"
#include "foundation/file_system.h"
#include "foundation/path_text.h"
#include "foundation/string_utils.h"

namespace
{
// Sized so the line buffer below, with its terminating null, is 4096 bytes.
constexpr size_t max_first_line_bytes = 4095;

struct suffix_kind_t
{
  const std::string *suffix;
  document_kind_t kind;
};

// Searched in order; the first entry whose suffix equals the whole extension, ignoring case, gives
// the kind.
const suffix_kind_t suffix_kinds[] = {
  { &suffix_sdata, document_kind_saved_data },
  { &suffix_data, document_kind_model },
  { &suffix_dat, document_kind_model },
  { &suffix_fcs, document_kind_model },
  { &suffix_afi, document_kind_model },
  { &suffix_patterns, document_kind_patterns },
  { &suffix_orvnproject, document_kind_qn_studio },
  { &suffix_snp, document_kind_kq_studio },
  { &suffix_py, document_kind_kq_studio },
};

// Indexed by kind minus document_kind_unset, so -2 maps to index 0 and 4 maps to index 6.
constexpr const char *document_kind_names[] = {
  "unset", "undefined", "saved data", "model", "patterns", "qn_studio", "kq_studio",
};

bool ends_with_no_case (const std::string &text, const std::string &suffix)
{
  return ends_with (text.c_str (), suffix.c_str (), false);
}

bool ends_with_exact (const std::string &text, const std::string &suffix)
{
  return ends_with (text.c_str (), suffix.c_str (), true);
}

// The chosen input type's required suffixes and the code for a mismatch.
struct suffix_requirement_t
{
  std::vector<const std::string *> suffixes;
  int code;
};

// No value means the type is not checked. An empty list means every path fails with the given
// code, here -5.
std::optional<suffix_requirement_t> required_suffixes (int chosen_type)
{
  switch (chosen_type)
    {
    case simulator_input_e1:
    case simulator_input_e3:
      return suffix_requirement_t{ { &suffix_data, &suffix_sdata }, -1 };
    case simulator_input_im:
    case simulator_input_ge:
    case simulator_input_st:
    case simulator_input_mo:
      return suffix_requirement_t{ { &suffix_dat }, -2 };
    case simulator_input_ne:
      return suffix_requirement_t{ { &suffix_fcs }, -3 };
    case simulator_input_ix:
      return suffix_requirement_t{ { &suffix_afi }, -4 };
    case simulator_input_kq_studio:
    case simulator_input_qn_studio:
    case simulator_input_not_set:
    case simulator_input_auto:
      return suffix_requirement_t{ {}, -5 };
    default:
      return std::nullopt;
    }
}

// The saved-data rule of the module-files check.
int saved_data_module_check (const std::string &folder, const std::string &name)
{
  // Example: folder "C:/runs/caseA" with name "A" gives 0, because "caseA" ends with "A" and
  // differs from it. Folder "C:/runs/case" with name "case" gives 2.
  const size_t cut = folder.find_last_of ("/\\");
  const std::string last = cut == std::string::npos ? folder : folder.substr (cut + 1);
  const bool result_of_other_run
    = last != name && ends_with_exact (last, name) && name != name_result;
  return result_of_other_run ? 0 : 2;
}
}

int32_t input_type_from_suffix (const std::string &model_path)
{
  if (model_path.empty ())
    return document_kind_unset;
  // rfind searches the whole path, so "C:/m.v2/case" yields the extension ".v2/case", which
  // matches no kind.
  const size_t dot = model_path.rfind ('.');
  if (dot == std::string::npos)
    return document_kind_undefined;
  const char *extension = model_path.c_str () + dot;
  for (const suffix_kind_t &entry : suffix_kinds)
    if (compare_no_case (extension, entry.suffix->c_str ()) == 0)
      return entry.kind;
  return document_kind_undefined;
}

const char *document_kind_name (int kind)
{
  const long index = long (kind) - document_kind_unset;
  if (index < 0 || index >= long (std::size (document_kind_names)))
    return "";
  return document_kind_names[index];
}

int check_simulator_type (simple_reporter *reporter, int kind, int chosen_type)
{
  switch (kind)
    {
    case document_kind_saved_data:
      // Saved data with no choice runs as E1; any explicit choice is passed through unchecked.
      return chosen_type == simulator_input_not_set ? simulator_input_e1 : chosen_type;
    case document_kind_model:
      return chosen_type;
    case document_kind_patterns:
      if (chosen_type == simulator_input_not_set)
        return simulator_input_e1;
      if (is_e1_or_e3_input (chosen_type))
        return chosen_type;
      report_run_error (reporter, {},
                        "Error: user entered simulator type ({}) that is not compatible with input file type ({})\n",
                        simulator_input_type_display_name (chosen_type), document_kind_name (kind));
      return -1;
    case document_kind_qn_studio:
      return simulator_input_qn_studio;
    case document_kind_kq_studio:
      return simulator_input_kq_studio;
    case document_kind_unset:
    case document_kind_undefined:
    case 5: // a kind that no suffix gives
      report_run_error (reporter, {}, "Internal error while defining simulator type!\n");
      return -1;
    default:
      return -1;
    }
}

int check_model_suffix (simple_reporter *reporter, const std::string &model_path, int chosen_type)
{
  const std::optional<suffix_requirement_t> requirement = required_suffixes (chosen_type);
  if (!requirement)
    return 0;
  // Any one listed suffix is enough; each is tested case-insensitively at the end of the path.
  for (const std::string *suffix : requirement->suffixes)
    if (ends_with_no_case (model_path, *suffix))
      return 0;
  report_run_error (reporter, {}, "Cannot define input file type for '{}'.\n", model_path);
  return requirement->code;
}

int find_model_file (std::string &path, int suffix_count, const char *const *suffixes)
{
  if (path.empty ())
    return -1;
  if (path_is_file (path.c_str ()))
    return 0;
  // Example: "C:/m/case.dat" with the suffix ".data" tries "C:/m/case.data" and then
  // "C:/m/case.DATA".
  const std::string base = without_file_extension (path);
  for (int i = 0; i < suffix_count; i++)
    {
      if (!suffixes[i])
        continue;
      std::string upper = suffixes[i];
      to_upper_in_place (upper);
      // The suffix as given is tried before its upper-case form.
      for (const std::string &candidate : { base + suffixes[i], base + upper })
        if (path_is_file (candidate.c_str ()))
          {
            path = candidate;
            return 0;
          }
    }
  return -1;
}

std::string without_file_extension (const std::string &path)
{
  const size_t dot = path.rfind ('.');
  const size_t separator = path.find_last_of ("/\\");
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
    return path;
  return path.substr (0, dot);
}

std::string absolute_normalized_path (const std::string &path)
{
  std::string absolute;
  make_absolute_path (path.c_str (), absolute);
  return absolute;
}

std::string read_quoted_first_line (const std::string &path)
{
  FILE *file = open_file_utf8 (path.c_str (), "r");
  if (!file)
    return {};
  char line[max_first_line_bytes + 1];
  const bool read = std::fgets (line, sizeof line, file) != nullptr;
  close_file (&file);
  if (!read || !line[0])
    return {};
  // Skips the first character, expected to be the opening quote. For a line `"../" rest` the
  // result is "../". fgets keeps the newline, so a quote that is missing from the line gives "".
  const std::string text (line + 1);
  const size_t quote = text.find ('"');
  return quote == std::string::npos ? std::string () : text.substr (0, quote);
}

std::string rewrite_summary_suffix (const std::string &path)
{
  if (!ends_with_no_case (path, suffix_SMSPEC) && !ends_with_no_case (path, suffix_FSMSPEC))
    return path;
  // The ending test guarantees a dot, so the cut at the last "." is always inside the suffix.
  // Example: "C:/m/case.SMSPEC" becomes "C:/m/case.data".
  return path.substr (0, path.rfind ('.')) + suffix_data;
}

std::string model_folder_name_of (const std::string &model_dir)
{
  // A one-character folder has no name before its separator.
  if (model_dir.size () < 2)
    return {};
  const size_t last = model_dir.size () - 1;
  // The separator is whatever the last character is, so a mixed path splits only on that kind. For
  // "C:/m/case1/", last is 10 and previous is 4, giving substr(5, 5), which is "case1".
  const size_t previous = model_dir.rfind (model_dir[last], last - 1);
  const size_t start = previous == std::string::npos ? 0 : previous + 1;
  return model_dir.substr (start, last - start);
}

std::string model_name_of (const std::string &file_name, const std::string &model_dir,
                           int kind, bool per_run_results_folder)
{
  // Example: "C:/m/RESULTS/case/" splits at its final "/" into the parent "C:/m/RESULTS/case",
  // whose last name "case" is returned.
  if (kind == document_kind_saved_data && per_run_results_folder)
    {
      // Only "/" separates here: a folder written with "\" stays whole.
      const size_t last = model_dir.rfind ('/');
      if (last == std::string::npos)
        return model_dir;
      const std::string parent = model_dir.substr (0, last);
      const size_t previous = parent.rfind ('/');
      return previous == std::string::npos ? parent : parent.substr (previous + 1);
    }
  return without_file_extension (file_name);
}

std::optional<int> module_files_check (const std::string &master_path,
                                       const run_dir_mapping_t &mapping)
{
  std::string path = master_path;
  // With an empty mapping the source is empty and the path is left unchanged. A master outside the
  // source folder counts as "no" (0), unless a slave results path is set.
  if (!apply_folder_change (make_folder_change (mapping), path).ok ()
      && mapping.slave_results_path.empty ())
    return 0;
  std::string folder, file_name;
  if (split_path (path.c_str (), folder, file_name) != 0)
    return std::nullopt;
  // A model inside a results folder is itself a result of a plain run.
  if (ends_with_exact (folder, folder_RESULTS + "/"))
    return 0;
  // Dropping the trailing slash lets the saved-data rule and the results paths below find the last
  // folder name.
  drop_trailing_slash (folder);
  const std::string name = without_file_extension (file_name);
  if (ends_with_no_case (path, suffix_sdata))
    return saved_data_module_check (folder, name);

  // Example: for "C:/m/case.data" the probes are "C:/m/RESULTS/case" as a folder (answer 2), then
  // "C:/m/RESULTS/case" plus the saved-data or log suffix as files (answer 0).
  const std::string results = folder + "/" + folder_RESULTS;
  const std::string run_results = results + "/" + name;
  if (path_is_directory (run_results.c_str ()))
    return 2;
  if (path_is_file ((run_results + suffix_sdata).c_str ())
      || path_is_file ((run_results + suffix_log).c_str ()))
    return 0;
  // This matches, ignoring case, a model folder whose name ends with ".qnfiles".
  if (ends_with_no_case (results, ".qnfiles/" + folder_RESULTS))
    return 2;
  return std::nullopt;
}
