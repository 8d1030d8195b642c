/*
 * Derives the whole results layout of a run record from its model folder, model name, document
 * kind, mapping and options: folders, logs, status files, result tables, object outputs and export
 * names. setup_output_files builds a layout_t over the record and calls its steps in a fixed
 * order. Only the first two steps can fail; the later ones assign names. Each step reads folder
 * texts computed by earlier ones (results_folder, run_prefix, result_prefix, deck_base,
 * save_folder) and writes into record.files, record.model_files and record.tables. Per-run,
 * saved-data and slave runs change where the names are rooted and whether endings keep their
 * leading underscore.
 */
#include "dispatcher/run_layout/results_layout.h"

#include <fmt/format.h>

#include "dispatcher/run_layout/folder_change.h"
#include "dispatcher/run_layout/model_input_file.h"
#include "dispatcher/run_layout/object_kinds.h"
#include "dispatcher/run_layout/run_report.h"
#include "foundation/file_name_constants.h"
#include "foundation/path_text.h"
#include "foundation/string_utils.h"

namespace
{
using suffix_list = std::initializer_list<const std::string *>;

// The first sixteen exports, common to the export tables.
#define ORVN_COMMON_EXPORTS                                                         \
  &suffix_EGRID, &suffix_GRID, &suffix_INSPEC, &suffix_INIT, &suffix_RSSPEC,        \
    &suffix_UNRST, &suffix_X, &suffix_SMSPEC, &suffix_UNSMRY, &suffix_RSM,          \
    &ending_OFM_DEF, &ending_OFM_XY, &ending_OFM_WELL_PRD, &ending_OFM_COMP_PRD,     \
    &suffix_S, &suffix_RFT

// Each list is joined to a base by with_suffixes in exports(): deck exports to deck_base, results
// exports to the results base, and bare exports to a name with no folder.
const suffix_list deck_export_suffixes = {
  ORVN_COMMON_EXPORTS, &suffix_smspec, &suffix_unsmry, &suffix_SLNSPEC, &suffix_SLN,
  &suffix_irf, &suffix_mrf, &suffix_sr3, &suffix_gsg, &suffix_ss_regions,
  &suffix_ss_wells, &suffix_ss_field, &suffix_out, &suffix_init,
};
const suffix_list results_export_suffixes = {
  ORVN_COMMON_EXPORTS, &suffix_SLNSPEC, &suffix_SLN,
};
const suffix_list bare_export_suffixes = {
  ORVN_COMMON_EXPORTS, &suffix_SLNSPEC, &suffix_SLN, &suffix_mis, &suffix_roff,
  &suffix_grd, &suffix_ara, &suffix_rat, &suffix_ctl, &suffix_aaf, &suffix_msf,
};
const suffix_list grid_export_suffixes = {
  &suffix_rat, &suffix_mis, &suffix_ctl, &suffix_ara, &suffix_roff, &suffix_grd,
  &suffix_aaf, &suffix_msf,
};
#undef ORVN_COMMON_EXPORTS

// Indexed by result table kind. The last entry is the tracer table, whose names carry a "%s" for
// each tracer name.
const std::string *const result_table_kinds[result_table_kind_count] = {
  &ending_outsol_ts_maps, &ending_outsol_ts_maps_limits, &ending_add_ts_maps,
  &ending_add_ts_maps_limits, &ending_aquifers_table, &ending_resgeo_table,
  &ending_residual_oil_table, &ending_accumulated_drainage_matrix, &ending_thpres,
  &ending_mesh_maps, &ending_manifold_table, &ending_mesh, &ending_tracer,
};
constexpr int tracer_table_kind = result_table_kind_count - 1;

const std::string slash = "/";
const std::string parent = "../";
const std::string results_slash = folder_RESULTS + slash;

// at() throws std::out_of_range when the list is longer than the array; a shorter list leaves the
// tail untouched.
template <size_t count>
void fill (std::array<std::string, count> &names, const std::string &base, suffix_list suffixes)
{
  size_t i = 0;
  for (const std::string *suffix : suffixes)
    names.at (i++) = base + *suffix;
}

std::vector<std::string> with_suffixes (const std::string &base, suffix_list suffixes)
{
  std::vector<std::string> names;
  names.reserve (suffixes.size ());
  for (const std::string *suffix : suffixes)
    names.push_back (base + *suffix);
  return names;
}

// Doubling lets a folder be used inside a printf-style pattern: "C:/50%/" becomes "C:/50%%/", so
// only the pattern's own "%d" or "%s" is formatted.
std::string doubled_percent (const std::string &text)
{
  return replace_all (text, "%", "%%");
}

// The names of the layout for one record (see results_layout.h).
struct layout_t
{
  // The references bind to the caller's arguments, so a layout_t lives only for the duration of
  // one setup_output_files call.
  simulator_run_options &record;
  simple_reporter *reporter;
  const run_dir_mapping_t &mapping;
  const input_output_setup_options_t &options;

  // The record has a per-run results folder (launch mode 2).
  bool per_run;
  // The model is saved data.
  bool saved;
  // A slave run: the master path differs from the model path.
  bool slave;
  // These refer to the record's fields, which setup_input_output_files fills before the layout
  // runs.
  const std::string &model_dir;
  const std::string &model_name;
  // The names below are explained in results_layout.h.
  std::string relative_results;
  std::string results_folder;
  std::string run_prefix;
  std::string run_base;
  std::string result_prefix;
  std::string deck_base;
  std::string job_folder;
  std::string save_folder;
  std::string temp_folder;
  std::string model_dir_from_results;

  layout_t (simulator_run_options &record_, simple_reporter *reporter_,
          const run_dir_mapping_t &mapping_, const input_output_setup_options_t &options_)
    : record (record_), reporter (reporter_), mapping (mapping_), options (options_),
      per_run (record_.per_run_results_folder),
      saved (record_.input_kind () == document_kind_saved_data),
      slave (record_.master_path != record_.model_path), model_dir (record_.model_dir),
      model_name (record_.model_name)
  {
  }

  // A name ending that starts with "_" loses it in a per-run folder.
  std::string per_run_ending (const std::string &ending) const { return per_run ? ending.substr (1) : ending; }
  // "result" in a per-run folder, else the given text.
  const std::string &result_or (const std::string &other) const { return per_run ? name_result : other; }
  // A function-local static, so the returned reference outlives the call.
  const std::string &result_or_empty () const
  {
    static const std::string empty;
    return result_or (empty);
  }

  int results_folders ();
  int slave_results_folders ();
  int move_results_folder ();
  void run_names ();
  void per_process_names ();
  void user_names ();
  void single_names ();
  void model_includes ();
  void result_tables ();
  void object_outputs ();
  void exports ();
  bool saved_data_placed_deeper () const;
};

// Example, not a slave and not saved: model_dir "C:/m/" with model_name "case" and a per-run
// folder gives relative "RESULTS/case/" and the folder "C:/m/RESULTS/case/".
int layout_t::results_folders ()
{
  if (slave)
    {
      const int result = slave_results_folders ();
      if (result != 0)
        return result;
    }
  else
    {
      // For saved data the model folder itself is the results folder, and the relative part is
      // empty.
      relative_results = saved ? std::string () : results_slash;
      results_folder = model_dir + relative_results;
    }
  if (per_run)
    {
      relative_results += model_name + slash;
      results_folder += model_name + slash;
    }
  // Only the full folder is turned to forward slashes; relative_results keeps its text as built.
  results_folder = to_forward_slashes (results_folder);
  record.files.relative_results_dir = relative_results;
  record.files.results_dir = results_folder;
  return 0;
}

// The relative results folder and the results folder of a slave run, before
// the per-run sub-folder: under the master's results folder, named after the
// master and the slave's place beside it.
int layout_t::slave_results_folders ()
{
  std::string master_folder, master_file;
  if (split_path (record.master_path.c_str (), master_folder, master_file) != 0)
    {
      report_run_error (reporter, { 72 }, "Error: can not split master_path.\n");
      return -2;
    }
  const std::string master_name = without_file_extension (master_file);
  // Example: master "C:/m/base.data" gives relative "base/" and "C:/m/RESULTS/base/";
  // results_folders then appends the slave's model name.
  if (per_run)
    {
      relative_results = master_name + slash;
      results_folder = master_folder + results_slash + relative_results;
      return 0;
    }
  std::string relative, flat;
  // The flat text from relative_path names the slave's place beside the master in a single folder
  // name of the form "base_<flat>/".
  if (relative_path (record.master_path,
                     to_forward_slashes (without_file_extension (record.model_path)), relative,
                     flat)
      != 0)
    {
      report_run_error (reporter, { 102, 108 }, "Error: can not make path to slave results\n");
      return -3;
    }
  relative_results = master_name + "_" + flat + slash;
  results_folder = master_folder + results_slash + relative_results;
  return 0;
}

int layout_t::move_results_folder ()
{
  // Only runs asked to apply the folder change, with both folders set, are moved.
  if (!options.apply_folder_change || mapping.source_dir.empty () || mapping.dest_dir.empty ())
    return 0;
  const orvn_error_t status = apply_folder_change (make_folder_change (mapping), results_folder);
  // Written back even on failure, in its forward-slash form. A failure counts only when the
  // mapping gives no slave results path.
  record.files.results_dir = results_folder;
  if (!status.ok () && mapping.slave_results_path.empty ())
    {
      report_run_error (reporter, {}, "{}\n", status.message);
      return -1;
    }
  return 0;
}

// Saved data that lies one folder deeper than a plain run's results: a
// slave run's, or one in a folder named after a run of the model.
bool layout_t::saved_data_placed_deeper () const
{
  // At most three folder names are collected, walking from the end of model_dir.
  constexpr size_t max_names = 3;
  if (slave)
    return true;
  if (!ends_with (record.model_path.c_str (), suffix_sdata.c_str (), false))
    return false;
  std::vector<std::string> parts, names;
  split_text (to_forward_slashes (model_dir), '/', parts);
  // Empty parts from separators at either end are skipped. Example: model_dir
  // "C:/m/RESULTS/caseA/" gives the names "caseA" and "RESULTS"; with the model "A.sdata" the stem
  // "A" closes "caseA", so the result is true.
  for (auto part = parts.rbegin (); part != parts.rend () && names.size () < max_names; ++part)
    {
      if (part->empty ())
        continue;
      names.push_back (*part);
      if (*part == folder_RESULTS)
        break;
    }
  if (names.size () < 2 || names.back () != folder_RESULTS)
    return false;
  // Three names ending with RESULTS mean two folders lie between RESULTS and the model.
  if (names.size () == max_names)
    return true;
  std::string folder, file_name;
  split_path (record.model_path.c_str (), folder, file_name);
  const std::string stem = without_file_extension (file_name);
  return names[0] != stem && ends_with (names[0].c_str (), stem.c_str (), true)
         && stem != name_result;
}

void layout_t::run_names ()
{
  // Empty when the mapping gives a slave results path; object_name_container in single_names is
  // rooted here.
  record.files.layout_root = mapping.slave_results_path.empty () ? results_folder : std::string ();
  // Example: results "C:/m/RESULTS/" and name "case" give "C:/m/RESULTS/case". In a per-run folder
  // "C:/m/RESULTS/case/", run_prefix is that folder and run_base adds "result".
  run_prefix = per_run ? results_folder : results_folder + model_name;
  run_base = run_prefix + result_or_empty ();
  result_prefix = saved ? (per_run ? model_dir : model_dir + model_name) : run_prefix;
  // Climbs out of the results folder: one level for the results folder itself, one more for a
  // per-run folder and one more for a slave's master-named folder. "C:/m/RESULTS/case/" with
  // per-run gives "C:/m/".
  model_dir_from_results
    = absolute_normalized_path (results_folder + parent + (per_run ? parent : "") + (slave ? parent : ""));
  // Saved data climbs one level, or two when saved_data_placed_deeper holds, then takes the model
  // name or, per-run, the model folder name.
  if (saved)
    deck_base = model_dir + parent + (saved_data_placed_deeper () ? parent : "")
                + (per_run ? parent + record.model_folder_name : model_name);
  else
    deck_base = model_dir + model_name;
  // The job folder for saved data is found one parent up, or two in a per-run folder, before
  // "RESULTS/" is appended.
  std::string job_parent = model_dir;
  if (saved)
    {
      job_parent = parent_folder_of (job_parent);
      if (per_run)
        job_parent = parent_folder_of (job_parent);
    }
  job_folder = job_parent + results_slash;
  // Example: "C:/m/RESULTS/case.save", or "C:/m/RESULTS/case/_.save" in a per-run folder, where
  // run_prefix already ends with "/".
  save_folder = run_prefix + (per_run ? "_" : "") + ".save";
  temp_folder = run_prefix + (per_run ? "_" : "") + ".temp";
  record.files.run_prefix = run_prefix;
  record.files.model_dir_from_results = model_dir_from_results;
  record.files.save_folder = save_folder;
  record.files.temp_folder = temp_folder;
}

void layout_t::per_process_names ()
{
  run_file_names_t &files = record.files;
  // Process 0 writes into the results folder itself; process 3, for example, writes into
  // results_folder + "process_3/".
  files.output_folder
    = options.process_index == 0 ? results_folder : results_folder + fmt::format ("process_{}/", options.process_index);
  const std::string &output_folder = files.output_folder;
  // A single process puts its logs beside the model for saved data, or at run_prefix otherwise.
  // Several processes put them in their own output folder.
  if (options.process_count < 2)
    files.log_base = saved ? model_dir + (per_run ? "" : model_name) : run_prefix;
  else
    files.log_base = output_folder + (per_run ? "" : model_name);
  const std::string &log_base = files.log_base;
  // The seven suffixes fill process_logs in this order, and at() throws if the array is shorter.
  fill (files.process_logs, log_base + result_or_empty (),
        { &suffix_log, &suffix_rlog, &suffix_err, &suffix_sum, &suffix_profiler,
          &suffix_mprofiler, &suffix_gpu_profiler });
  files.results_sum = relative_results + result_or (model_name) + suffix_sum;
  fill (files.operation_files, log_base,
        { &ending_operation_maps_index, &ending_operation_maps_data, &ending_conv_index,
          &ending_conv_data });
  // The operation files get their suffix after the endings that fill() has applied.
  for (std::string &name : files.operation_files)
    name += suffix_res;
}

void layout_t::user_names ()
{
  // Entry i names include_names[i]; each empty entry gives user_base + "_" + the include suffix.
  static const char *const multiplier_names[] = {
    "", "", "", "MULTXGRID", "MULTYGRID", "MULTZGRID", "MULTXMGRID", "MULTYMGRID", "MULTZMGRID",
  };
  run_file_names_t &files = record.files;
  // Saved data lies below the model's results folder, so the user folder is looked for one level
  // up, or two in a per-run folder.
  const std::string saved_up = per_run ? parent + parent : parent;
  std::string user_folder;
  // A user-files root from the mapping replaces the model-side user folder.
  if (!mapping.user_files_root.empty ())
    user_folder = absolute_normalized_path (mapping.user_files_root);
  else
    user_folder = saved ? model_dir + saved_up + folder_USER : model_dir + folder_USER;
  add_trailing_slash (user_folder);
  files.user_folder = user_folder;
  files.geodata_folder = (saved ? model_dir + saved_up : model_dir) + folder_USER_GEODATA + slash;
  files.user_base = user_folder + model_name;
  files.geodata_base = files.geodata_folder + model_name;
  fill (files.user_includes, files.user_base,
        { &ending_pvt_inc, &ending_rp_inc, &ending_runspec_inc, &ending_hm_mult_by_regs_inc,
          &ending_hm_mult_by_layers_inc, &ending_hm_edit_endscale_inc,
          &ending_hm_mult_faults_inc, &ending_hm_mult_trans_by_regs_inc,
          &ending_hm_mult_porv_by_regs_inc, &ending_hm_adjust_kv_kh_inc,
          &ending_hm_mult_perm_by_regs_inc, &ending_equil_inc, &suffix_sum, &ending_sch_inc,
          &ending_schedule, &ending_more_schedule });
  for (size_t i = 0; i < record.include_names.size (); i++)
    record.include_names[i] = files.user_base + "_" + multiplier_names[i] + suffix_inc;
  // The field's current text is read as the last segment, so running this step again on the same
  // record would nest that segment again.
  files.graph_calculator_folder = user_folder + slash + model_name + slash + files.graph_calculator_folder + slash;
  files.graph_calculator_settings
    = files.graph_calculator_folder + slash + name_graph_calculator_settings;
  files.script_actions = model_dir + "\\INCLUDE\\" + folder_PythonActions;
  files.script_log = run_prefix + result_or_empty () + suffix_pyschlog;
  files.log_filter_settings
    = files.graph_calculator_folder + slash + name_log_filtering_settings + suffix_xml;
}

void layout_t::single_names ()
{
  run_file_names_t &files = record.files;
  // result_base adds "result" in a per-run folder; the status, saved-data, lock and project files
  // share it.
  const std::string result_base = result_prefix + result_or_empty ();
  // Example: job folder "C:/m/RESULTS/" and name "case" give "C:/m/RESULTS/case.job", which
  // matches input_output_setup.h.
  files.job_base = job_folder + model_name + suffix_job;
  files.run_status_file = job_folder + model_name + suffix_run_status;
  files.status_file = result_base + suffix_status;
  files.submit_status_file = deck_base + suffix_submit_status;
  files.lsf_file = deck_base + suffix_lsf;
  files.job_log_file = run_base + suffix_job_log;
  files.job_err_file = run_base + suffix_job_err;
  files.slog_file = run_base + suffix_slog;
  files.serr_file = run_base + suffix_serr;
  files.end_file = run_base + suffix_end;
  // per_run_ending drops the ending's leading underscore in a per-run folder, where run_prefix
  // already ends with "/".
  files.event_log = run_prefix + per_run_ending (ending_event_log);
  files.include_list_file = run_prefix + per_run_ending (ending_include_list_txt);
  files.model_file_list_file = run_prefix + per_run_ending (ending_model_file_list_txt);
  files.upscaling_report = run_prefix + per_run_ending (ending_rptupscale_txt);
  // A printf-style pattern for a unit number; for example, "C:/m/RESULTS/case_U%d" without a
  // per-run folder.
  files.numbered_pattern = run_prefix + (per_run ? "" : "_") + "U%d";
  files.numbered_name_pattern = (per_run ? std::string () : model_name + "_") + "U%d";
  files.for_include = run_prefix + per_run_ending (ending_for_inc);
  files.bind_file = model_dir + result_or (model_name) + suffix_bind;
  files.scripts_folder = model_dir + folder_PY_SCRIPTS;
  files.script_file = files.scripts_folder + "\\" + model_name + suffix_py;
  files.dump_prefix = model_dir + name_dump_prefix + model_name;
  files.objf_file = run_prefix + ending_objf_txt;
  files.ss_res = run_prefix + ending_ss + suffix_res;
  files.ss_meta = run_prefix + ending_ss + suffix_meta;
  // Uses layout_root from run_names, so this name is relative when the mapping gives a slave
  // results path.
  files.object_name_container = files.layout_root + model_name + "_obj_name_id_container" + suffix_xml;
  files.mesh_res = result_prefix + per_run_ending (ending_mesh) + suffix_res;
  files.mesh_meta = result_prefix + per_run_ending (ending_mesh) + suffix_meta;
  files.mesh_maps_res = result_prefix + per_run_ending (ending_mesh_maps) + suffix_res;
  files.mesh_maps_meta = result_prefix + per_run_ending (ending_mesh_maps) + suffix_meta;
  // The prefix is doubled so that only the trailing "%d" is formatted.
  const std::string initial_grid = doubled_percent (result_prefix) + ending_initial_grid + "%d";
  files.initial_grid_res_pattern = initial_grid + suffix_res;
  files.initial_grid_meta_pattern = initial_grid + suffix_meta;
  files.time_step_operations = result_prefix + per_run_ending (ending_time_step_operations_txt);
  files.time_step_operations_all = result_prefix + per_run_ending (ending_time_step_operations_all_txt);
  files.time_step_operations_all_relative
    = relative_results + (per_run ? std::string () : model_name) + per_run_ending (ending_time_step_operations_all_txt);
  files.objects_file = result_prefix + per_run_ending (ending_objects_xml);
  files.trajectory_file = result_prefix + per_run_ending (ending_trajectory_txt);
  files.user_schedules_file = result_prefix + per_run_ending (ending_user_schedules_txt);
  files.saved_data_file = result_base + suffix_sdata;
  files.lock_file = result_base + suffix_lock;
  files.project_file = result_base + suffix_Orvn;
  fill (files.restart_files, result_prefix + folder_RESTART,
        { &suffix_RSSPEC, &suffix_UNRST, &suffix_SMSPEC, &suffix_UNSMRY });
  fill (files.dbg_dumps, result_prefix,
        { &ending_tranx_dbg, &ending_trany_dbg, &ending_tranz_dbg, &ending_allnnc_dbg });
  static const std::string well_logs[] = { "_well_logs_index" + suffix_res,
                                           "_well_logs_data" + suffix_res,
                                           "_well_logs_init" + suffix_meta };
  static const std::string perforations[] = { "_perforations_index" + suffix_res,
                                              "_perforations_data" + suffix_res,
                                              "_perforations_init" + suffix_meta };
  fill (files.well_logs, files.geodata_base, { &well_logs[0], &well_logs[1], &well_logs[2] });
  fill (files.perforations, result_prefix, { &perforations[0], &perforations[1], &perforations[2] });
  files.intersections_include = result_prefix + ending_computed_wells_intersections_inc;
  files.residual_prefix = result_prefix + ending_residual;
  // Any of the options' flag, the mapping's flag or a saved-data model puts the saved-data base
  // beside the model rather than at result_prefix.
  const bool model_side_base = options.saved_data_base || mapping.saved_data_base || saved;
  files.saved_data_base = model_side_base ? model_dir + model_name : result_prefix;
}

void layout_t::model_includes ()
{
  run_model_files_t &model = record.model_files;
  static const std::string none;
  // The twelve endings fill both includes and include_paths. The none entry gives the plain model
  // name as an include name and the flux suffix in its path.
  const suffix_list endings = {
    &suffix_data,    &ending_grid_inc,  &ending_edit_inc,    &ending_pvt_inc,
    &ending_rp_inc,  &ending_props_inc, &ending_regs_inc,    &ending_hmprops_inc,
    &ending_init_inc, &none,            &ending_recu_inc,    &ending_sch_inc,
  };
  fill (model.includes, model_name, endings);
  size_t i = 0;
  for (const std::string *ending : endings)
    {
      // at() throws when include_paths is shorter than the ending list.
      model.include_paths.at (i) = model_dir + model_name + (ending == &none ? suffix_flux : *ending);
      i++;
    }
}

void layout_t::result_tables ()
{
  run_output_tables_t &tables = record.tables;
  // Every kind but the last, the tracer table, gets a fixed name; the tracer table follows below.
  for (int kind = 0; kind < tracer_table_kind; kind++)
    {
      const std::string table = per_run_ending (*result_table_kinds[kind]);
      tables.result_res[kind] = result_prefix + table + suffix_res;
      tables.result_meta[kind] = result_prefix + table + suffix_meta;
      tables.save_result_res[kind] = save_folder + slash + table + suffix_res;
      tables.save_result_meta[kind] = save_folder + slash + table + suffix_meta;
    }
  // "%s" takes the tracer name. Both prefixes are doubled so that a "%" in a folder survives
  // formatting.
  const std::string tracer = per_run_ending (*result_table_kinds[tracer_table_kind]) + "%s";
  const std::string results_tracer = doubled_percent (result_prefix) + tracer;
  const std::string save_tracer = doubled_percent (save_folder) + tracer;
  tables.result_res[tracer_table_kind] = results_tracer + suffix_res;
  tables.result_meta[tracer_table_kind] = results_tracer + suffix_meta;
  tables.tracer_map_res = results_tracer + "_map" + suffix_res;
  tables.tracer_map_meta = results_tracer + "_map" + suffix_meta;
  tables.save_result_res[tracer_table_kind] = save_tracer + suffix_res;
  tables.save_result_meta[tracer_table_kind] = save_tracer + suffix_meta;
  tables.save_tracer_map_res = save_tracer + "_map" + suffix_res;
  tables.save_tracer_map_meta = save_tracer + "_map" + suffix_meta;
}

void layout_t::object_outputs ()
{
  run_output_tables_t &tables = record.tables;
  for (int kind = 0; kind < object_kind_count; kind++)
    {
      // Appended to a string, not a literal put before one: g++ 12 warns of a
      // bogus overlap (-Wrestrict, GCC bug 105329) in the inlined insert of
      // `literal + std::string`.
      const std::string name = std::string (per_run ? "" : "_") + object_kind_name (kind);
      tables.object_res[kind] = result_prefix + name + suffix_res;
      tables.object_meta[kind] = result_prefix + name + suffix_meta;
      tables.save_object_res[kind] = save_folder + slash + name + suffix_res;
      tables.save_object_meta[kind] = save_folder + slash + name + suffix_meta;
      // The "_rox" names sit beside the plain object outputs under result_prefix and carry the
      // same per-run ending.
      tables.rox_object_res[kind] = result_prefix + "_rox" + name + suffix_res;
      tables.rox_object_meta[kind] = result_prefix + "_rox" + name + suffix_meta;
    }
}

void layout_t::exports ()
{
  run_model_files_t &model = record.model_files;
  run_file_names_t &files = record.files;
  model.deck_exports = with_suffixes (deck_base, deck_export_suffixes);
  // Saved data exports beside itself; other runs export into the results folder.
  const std::string results_base
    = saved ? model_dir + (per_run ? record.model_folder_name : model_name) : results_folder + model_name;
  model.results_exports = with_suffixes (results_base, results_export_suffixes);
  model.bare_export_names
    = with_suffixes (saved && per_run ? record.model_folder_name : model_name, bare_export_suffixes);
  model.grid_exports.clear ();
  if (!deck_base.empty ())
    {
      std::string grid_base = without_file_extension (record.model_path);
      // The last "RESULTS/" is removed for saved data, so "C:/m/RESULTS/case.sdata" gives the grid
      // base "C:/m/case".
      const size_t results = grid_base.rfind (results_slash);
      if (saved && results != std::string::npos)
        grid_base.erase (results, results_slash.size ());
      model.grid_exports = with_suffixes (grid_base, grid_export_suffixes);
    }
  // "%s" takes a per-process or stream name, for example ".<name>_err".
  files.error_pattern = results_folder + model_name + ".%s_err";
  files.output_pattern = results_folder + model_name + ".%s_out";
  fill (files.process_streams, results_folder + model_name,
        { &suffix_stderr, &suffix_stdout, &suffix_leakanalyze, &suffix_leak_out });
  files.dump_data = model_dir_from_results + name_dump_prefix + model_name + slash + model_name + suffix_dump_data;
  files.projects_folder = run_prefix + result_or_empty () + suffix_projects_folder;
  files.nested_results = model_dir_from_results + results_slash + model_name + slash + results_slash;
}
}

const char *result_table_kind_name (int kind)
{
  // The count itself reads as "INVALID"; other values outside 0 to count - 1 give "".
  if (kind == result_table_kind_count)
    return "INVALID";
  if (kind < 0 || kind > result_table_kind_count)
    return "";
  return result_table_kinds[kind]->c_str ();
}

int setup_output_files (simulator_run_options &record, simple_reporter *reporter,
                        const run_dir_mapping_t &mapping,
                        const input_output_setup_options_t &options)
{
  // A fresh layout per call; it keeps no state between calls.
  layout_t names (record, reporter, mapping, options);
  if (int result = names.results_folders (); result != 0)
    return result;
  // The move runs before run_names, so every later name starts from the moved results folder.
  if (int result = names.move_results_folder (); result != 0)
    return result;
  // Each step reads folders set by the steps before it: run_names needs results_folder, and
  // single_names needs the geodata base from user_names and layout_root from run_names.
  names.run_names ();
  names.per_process_names ();
  // The user names come first: the well logs lie under the geodata folder.
  names.user_names ();
  names.single_names ();
  names.model_includes ();
  names.result_tables ();
  names.object_outputs ();
  names.exports ();
  // For saved data, the model file list named in single_names supplies, on its first line, the
  // folder of the data file relative to model_dir. For example, `"../"` in "C:/m/RESULTS/" gives
  // the normalised "C:/m/case.data".
  if (names.saved)
    record.model_data_file = absolute_normalized_path (
      record.model_dir + read_quoted_first_line (record.files.model_file_list_file)
      + record.model_name + suffix_data);
  else
    record.model_data_file = record.model_path;
  return 0;
}
