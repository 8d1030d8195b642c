/*
 * Declares the library's file-name strings from X-macro lists, with each entry written as X
 * (identifier, text). One list drives both sides: this header expands ORVN_ALL_FILE_NAME_CONSTANTS
 * with a macro that declares an extern const std::string, and file_name_constants.cpp expands it
 * with one that defines each string from its text. An entry added to any list is therefore both
 * declared and defined. Two derived endings, the Windows path prefixes and the whitespace set are
 * declared by hand below.
 */
#pragma once

#include <string>

// The suffixes, name endings, folder and file names with which the
// simulator's model, result, log and include files are named, and the
// long-path prefixes of Windows paths. Each is a process-wide immutable
// string made during static initialisation of this library and destroyed at
// exit; read them freely from any thread, but not from static initialisers
// of other files (their order is unspecified).
//
// Each list below is X (identifier, text).

// Result-file family, upper case.
#define ORVN_UPPER_CASE_SUFFIXES(X) \
  X (suffix_EGRID, ".EGRID") \
  X (suffix_FSMSPEC, ".FSMSPEC") \
  X (suffix_GRID, ".GRID") \
  X (suffix_INIT, ".INIT") \
  X (suffix_INSPEC, ".INSPEC") \
  X (suffix_RFT, ".RFT") \
  X (suffix_RSM, ".RSM") \
  X (suffix_RSSPEC, ".RSSPEC") \
  X (suffix_SLNSPEC, ".SLNSPEC") \
  X (suffix_SLN, ".SLN") \
  X (suffix_SMSPEC, ".SMSPEC") \
  X (suffix_S, ".S") \
  X (suffix_UNRST, ".UNRST") \
  X (suffix_UNSMRY, ".UNSMRY") \
  X (suffix_X, ".X")

// Some of these hold more than one dot (".dump.data", ".job.err", ".job.log") and one ends in a
// slash (".projects/"). They are longer than the part after a name's last dot.
#define ORVN_LOWER_CASE_SUFFIXES(X) \
  X (suffix_dump_data, ".dump.data") \
  X (suffix_smspec, ".smspec") \
  X (suffix_unsmry, ".unsmry") \
  X (suffix_snp, ".snp") \
  X (suffix_orvnproject, ".orvnproject") \
  X (suffix_bind, ".bind") \
  X (suffix_irf, ".irf") \
  X (suffix_mrf, ".mrf") \
  X (suffix_sr3, ".sr3") \
  X (suffix_job, ".job") \
  X (suffix_lsf, ".lsf") \
  X (suffix_ss_field, ".ss_field") \
  X (suffix_ss_regions, ".ss_regions") \
  X (suffix_ss_wells, ".ss_wells") \
  X (suffix_init, ".init") \
  X (suffix_data, ".data") \
  X (suffix_sdata, ".sdata") \
  X (suffix_end, ".end") \
  X (suffix_serr, ".serr") \
  X (suffix_err, ".err") \
  X (suffix_flux, ".flux") \
  X (suffix_gpu_profiler, ".gpu_profiler") \
  X (suffix_rlog, ".rlog") \
  X (suffix_inc, ".inc") \
  X (suffix_Orvn, ".Orvn") \
  X (suffix_dat, ".dat") \
  X (suffix_afi, ".afi") \
  X (suffix_lock, ".lock") \
  X (suffix_slog, ".slog") \
  X (suffix_log, ".log") \
  X (suffix_mprofiler, ".mprofiler") \
  X (suffix_projects_folder, ".projects/") \
  X (suffix_fcs, ".fcs") \
  X (suffix_patterns, ".patterns") \
  X (suffix_profiler, ".profiler") \
  X (suffix_pyschlog, ".pyschlog") \
  X (suffix_py, ".py") \
  X (suffix_aaf, ".aaf") \
  X (suffix_ara, ".ara") \
  X (suffix_ctl, ".ctl") \
  X (suffix_grd, ".grd") \
  X (suffix_mis, ".mis") \
  X (suffix_msf, ".msf") \
  X (suffix_rat, ".rat") \
  X (suffix_roff, ".roff") \
  X (suffix_job_err, ".job.err") \
  X (suffix_job_log, ".job.log") \
  X (suffix_sum, ".sum") \
  X (suffix_meta, ".meta") \
  X (suffix_res, ".res") \
  X (suffix_out, ".out") \
  X (suffix_xml, ".xml") \
  X (suffix_gsg, ".gsg") \
  X (suffix_run_status, ".run_status") \
  X (suffix_status, ".status") \
  X (suffix_submit_status, ".submit_status") \
  X (suffix_leak_out, ".leak_out") \
  X (suffix_leakanalyze, ".leakanalyze") \
  X (suffix_stderr, ".stderr") \
  X (suffix_stdout, ".stdout")

// Name endings: external result tables, include files, text files, tables
// and name parts.
#define ORVN_NAME_ENDINGS(X) \
  X (ending_OFM_COMP_PRD, "_OFM_COMP.PRD") \
  X (ending_OFM_DEF, "_OFM.DEF") \
  X (ending_OFM_WELL_PRD, "_OFM_WELL.PRD") \
  X (ending_OFM_XY, "_OFM.XY") \
  X (ending_computed_wells_intersections_inc, "_computed_wells_intersections.inc") \
  X (ending_edit_inc, "_edit.inc") \
  X (ending_equil_inc, "_equil.inc") \
  X (ending_for_inc, "_for.inc") \
  X (ending_grid_inc, "_grid.inc") \
  X (ending_hm_adjust_kv_kh_inc, "_hm_adjust_kv_kh.inc") \
  X (ending_hm_edit_endscale_inc, "_hm_edit_endscale.inc") \
  X (ending_hm_mult_by_layers_inc, "_hm_mult_by_layers.inc") \
  X (ending_hm_mult_faults_inc, "_hm_mult_faults.inc") \
  X (ending_hm_mult_perm_by_regs_inc, "_hm_mult_perm_by_regs.inc") \
  X (ending_hm_mult_porv_by_regs_inc, "_hm_mult_porv_by_regs.inc") \
  X (ending_hm_mult_trans_by_regs_inc, "_hm_mult_trans_by_regs.inc") \
  X (ending_hm_mult_by_regs_inc, "_hm_mult_by_regs.inc") \
  X (ending_hmprops_inc, "_hmprops.inc") \
  X (ending_init_inc, "_init.inc") \
  X (ending_props_inc, "_props.inc") \
  X (ending_pvt_inc, "_pvt.inc") \
  X (ending_recu_inc, "_recu.inc") \
  X (ending_regs_inc, "_regs.inc") \
  X (ending_rp_inc, "_rp.inc") \
  X (ending_runspec_inc, "_runspec.inc") \
  X (ending_sch_inc, "_sch.inc") \
  X (ending_event_log, "_event.log") \
  X (ending_include_list_txt, "_include_list.txt") \
  X (ending_model_file_list_txt, "_model_file_list.txt") \
  X (ending_objf_txt, "_objf.txt") \
  X (ending_objects_xml, "_objects.xml") \
  X (ending_rptupscale_txt, "_rptupscale.txt") \
  X (ending_time_step_operations_all_txt, "_time_step_operations_all.txt") \
  X (ending_time_step_operations_txt, "_time_step_operations.txt") \
  X (ending_trajectory_txt, "_trajectory.txt") \
  X (ending_user_schedules_txt, "_user_schedules.txt") \
  X (ending_allnnc_dbg, "_allnnc.dbg") \
  X (ending_tranx_dbg, "_tranx.dbg") \
  X (ending_trany_dbg, "_trany.dbg") \
  X (ending_tranz_dbg, "_tranz.dbg") \
  X (ending_accumulated_drainage_matrix, "_accumulated_drainage_matrix") \
  X (ending_add_ts_maps, "_add_ts_maps") \
  X (ending_aquifers_table, "_aquifers_table") \
  X (ending_conv_data, "_conv_data") \
  X (ending_conv_index, "_conv_index") \
  X (ending_mesh, "_mesh") \
  X (ending_initial_grid, "_initial_grid_") \
  X (ending_thpres, "_thpres") \
  X (ending_manifold_table, "_manifold_table") \
  X (ending_limits, "_limits") \
  X (ending_mesh_maps, "_mesh_maps") \
  X (ending_operation_maps_data, "_operation_maps_data") \
  X (ending_operation_maps_index, "_operation_maps_index") \
  X (ending_outsol_ts_maps, "_outsol_ts_maps") \
  X (ending_resgeo_table, "_resgeo_table") \
  X (ending_residual_oil_table, "_residual_oil_table") \
  X (ending_residual, "_residual_") \
  X (ending_ss, "_ss") \
  X (ending_tracer, "_tracer_") \
  X (ending_more_schedule, "_more_schedule_") \
  X (ending_schedule, "_schedule_")

// Folder names carry no trailing slash, and "USER/GEODATA" joins two levels with a forward slash.
// Two of the name_ entries contain spaces.
#define ORVN_FOLDER_AND_FILE_NAMES(X) \
  X (folder_RESULTS, "RESULTS") \
  X (folder_RESTART, "RESTART") \
  X (folder_USER, "USER") \
  X (folder_USER_GEODATA, "USER/GEODATA") \
  X (folder_PY_SCRIPTS, "PY_SCRIPTS") \
  X (folder_PythonActions, "PythonActions") \
  X (name_dump_prefix, "dump_") \
  X (name_graph_calculator_settings, "graph_calculator_settings.xml") \
  X (name_log_filtering_settings, "log_filtering_settings") \
  X (name_user_wells_events, "User wells events")

// Names kept for modules that convert and archive results; nothing in the
// library itself reads them.
#define ORVN_FURTHER_FILE_NAMES(X) \
  X (suffix_FUNSMRY, ".FUNSMRY") \
  X (suffix_egrid, ".egrid") \
  X (suffix_grid, ".grid") \
  X (suffix_inspec, ".inspec") \
  X (suffix_rsm, ".rsm") \
  X (suffix_rsspec, ".rsspec") \
  X (suffix_unrst, ".unrst") \
  X (suffix_fhdf, ".fhdf") \
  X (suffix_gz, ".gz") \
  X (suffix_old, ".old") \
  X (suffix_cps, ".cps") \
  X (ending_drainage_graph_txt, "_drainage_graph.txt") \
  X (ending_drainage_matrix_txt, "_drainage_matrix.txt") \
  X (ending_drainage_table_txt, "_drainage_table.txt") \
  X (ending_model_saved_data, "_model.saved_data") \
  X (suffix_msh, ".msh") \
  X (ending_process_mesh, "_process_mesh") \
  X (ending_gos_base_xlsx, "_gos_base.xlsx") \
  X (suffix_xlsx, ".xlsx") \
  X (suffix_hloss, ".hloss") \
  X (suffix_map, ".map") \
  X (name_user_wells_data, "User wells data") \
  X (folder_PATTERNS, "PATTERNS") \
  X (name_PATTERN, "PATTERN") \
  X (folder_GraphCalculator, "GraphCalculator") \
  X (ending_REGPATTERNS_inc, "_REGPATTERNS.inc") \
  X (suffix_rst, ".rst") \
  X (ending_screenshot_png, "_screenshot.png") \
  X (suffix_fres, ".fres") \
  X (ending_tracer_graphs_txt, "_tracer_graphs.txt") \
  X (name_user_events, "User events") \
  X (name_user_history, "User history") \
  X (name_user_welltracks, "User welltracks") \
  X (ending_well_graphs_txt, "_well_graphs.txt") \
  X (suffix_xyz, ".xyz") \
  X (suffix_epc, ".epc") \
  X (suffix_fgsg, ".fgsg") \
  X (name_result, "result")

// Expansion follows list order, and within the .cpp the strings are initialised in that order.
// Each identifier must be unique across all five lists, or the defining expansion defines it twice
// and does not compile.
#define ORVN_ALL_FILE_NAME_CONSTANTS(X) \
  ORVN_UPPER_CASE_SUFFIXES (X) \
  ORVN_LOWER_CASE_SUFFIXES (X) \
  ORVN_NAME_ENDINGS (X) \
  ORVN_FOLDER_AND_FILE_NAMES (X) \
  ORVN_FURTHER_FILE_NAMES (X)

// The text argument is dropped here and used only by the defining macro in the .cpp. The macro is
// undefined right after use, so its name does not reach the files that include this header.
#define ORVN_DECLARE_FILE_NAME_CONSTANT(identifier, text) \
  extern const std::string identifier;
// Adding, renaming or removing an entry changes both the declaration and the definition, since the
// .cpp expands this same list.
ORVN_ALL_FILE_NAME_CONSTANTS (ORVN_DECLARE_FILE_NAME_CONSTANT)
#undef ORVN_DECLARE_FILE_NAME_CONSTANT

// "_add_ts_maps" + "_limits" and "_outsol_ts_maps" + "_limits".
extern const std::string ending_add_ts_maps_limits;
// Both are built by concatenation in the .cpp, so they are outside the lists, and a list entry
// with one of these identifiers would clash.
extern const std::string ending_outsol_ts_maps_limits;

// Windows long-path prefixes "\\?\" and "\\?\UNC\", and the UNC prefix "\\".
extern const std::wstring long_path_prefix;
// Unlike the rest, these are wide strings. The UNC long-path prefix begins with the plain
// long-path prefix, so a test for the plain one also matches a UNC long path.
extern const std::wstring long_path_unc_prefix;
// This prefix is also how both long-path prefixes begin, so a test for it alone matches them too.
// Where the three must be told apart, test the longer ones first.
extern const std::wstring unc_path_prefix;

// The C whitespace characters "\t\n\v\f\r ".
extern const std::string whitespace_characters;
