/*
 * Turns a start_params_record_t into the simulator's command line and the protocol's start
 * parameters. build_command_line starts from additional_params and appends, in a fixed order, one
 * argument per set option, naming enum values through the text tables below. make_rmt_start_params
 * appends the CPU count, input type and physics, and passes the other launch fields beside the
 * line. A record left at its defaults adds nothing to additional_params.
 */
#include "api/start_params/start_params_record.h"

#include <array>
#include <string_view>

#include "events/start_params.h"

namespace
{

template <size_t count>
const char *text_of (const std::array<const char *, count> &texts, int32_t value)
{
  // Negative values and values at or past count give "" instead of reading past the table; 7 with
  // the six GUI test texts gives "".
  return value >= 0 && static_cast<size_t> (value) < count ? texts[static_cast<size_t> (value)] : "";
}

void add (std::vector<std::string> &line, std::string argument)
{
  line.push_back (std::move (argument));
}

void add_if (std::vector<std::string> &line, bool condition, const char *argument)
{
  if (condition)
    line.emplace_back (argument);
}

std::string with_text (std::string_view option, std::string_view text)
{
  std::string argument (option);
  argument += text;
  return argument;
}

std::string with_number (std::string_view option, int32_t number)
{
  return with_text (option, std::to_string (number));
}

void add_log_language (std::vector<std::string> &line, log_language_t language)
{
  // Index 0 is null because log_language_none adds no option; the range check keeps values outside
  // 1..3 away from the table.
  static constexpr std::array<const char *, 4> options = {nullptr, "--log-lang=ru", "--log-lang=ch", "--log-lang=sp"};
  if (language > log_language_none && language <= log_language_sp)
    add (line, options[static_cast<size_t> (language)]);
}

void add_dump_modes (std::vector<std::string> &line, const start_params_record_t &record)
{
  // Both the record's default and dump_ts_none mean no option, so an untouched mode writes
  // nothing.
  auto is_none = [] (dump_ts_mode_t mode) { return mode == dump_ts_none || mode == dump_ts_not_set; };
  // The rptrst frequency is checked for maps only and becomes its own flag, not a --dump-maps-ts
  // text.
  if (record.dump_maps_mode == dump_ts_rptrst_frequency)
    add (line, "--use-rptrst-map-freq");
  else if (!is_none (record.dump_maps_mode))
    add (line, with_text ("--dump-maps-ts=", dump_ts_mode_text (record.dump_maps_mode)));
  if (!is_none (record.dump_graphs_mode))
    add (line, with_text ("--dump-graphs-ts=", dump_ts_mode_text (record.dump_graphs_mode)));
}

void add_result_files (std::vector<std::string> &line, result_files_mode_t mode)
{
  // result_files_default, and any other value, adds nothing.
  if (mode == result_files_none)
    add (line, "--no-dump-res");
  else if (mode == result_files_five_kinds_off)
    for (const char *kind : {"mesh_off", "initial_maps_off", "step_maps_off", "conn_off", "frac_off"})
      add (line, with_text ("--dump-result-files=", kind));
}

// Returns whether any of the three ECL output bits is set.
bool add_ecl_outputs (std::vector<std::string> &line, const start_params_record_t &record)
{
  const bool summary = record.ecl_outputs.test (ecl_output_summary_bit);
  const bool grid = record.ecl_outputs.test (ecl_output_grid_init_restart_bit);
  const bool sln = record.ecl_outputs.test (ecl_output_sln_bit);
  add_if (line, summary, "--ecl-unsmry");
  if (grid)
    for (const char *argument : {"--ecl-egrid", "--ecl-init", "--ecl-unrst"})
      add (line, argument);
  add_if (line, sln, "--ecl-sln");
  const bool any = summary || grid || sln;
  // Without any ECL output the root mode and mnemonic list are ignored.
  if (!any)
    return false;
  // With the default ecl_root_mode of 3 these three arguments are added.
  if (record.ecl_root_mode != ecl_root_mode_without_root)
    for (const char *argument : {"--touch-after", "eclend", "--ecl-root"})
      add (line, argument);
  if (!record.ecl_summary_mnemonic_list.empty ())
    add (line, with_text ("--ecl-summary-mnemonic-list=", record.ecl_summary_mnemonic_list));
  return true;
}

} // namespace

const char *gui_test_type_text (int32_t type)
{
  // Indices follow gui_test_type_t, so gui_test_none (6) falls outside and gives "".
  static constexpr std::array<const char *, 6> texts = {"gui", "geo", "pvt", "qn", "vfp", "rp"};
  return text_of (texts, type);
}

const char *sync_method_text (int32_t method)
{
  static constexpr std::array<const char *, 5> texts = {"tree", "crossplatform", "win32", "win8", "default"};
  return text_of (texts, method);
}

const char *ask_for_ts_writing_text (int32_t mode)
{
  static constexpr std::array<const char *, 3> texts = {"no", "yes", "new"};
  return text_of (texts, mode);
}

const char *dump_ts_mode_text (int32_t mode)
{
  // dump_ts_none and every later mode fall outside the four texts and give "".
  static constexpr std::array<const char *, 4> texts = {"first_and_2last", "annually", "monthly", "all"};
  return text_of (texts, mode);
}

std::vector<std::string> start_params_record_t::build_command_line () const
{
  // Copying additional_params first keeps them unchanged in front of every generated option.
  std::vector<std::string> line (additional_params);
  add_if (line, no_auto_run, "--no-auto-run");
  add_if (line, gap_control, "--gap-control");
  add_if (line, auto_run, "--auto-run");
  add_if (line, view_3d_maps, "--view-3d-maps");
  add_if (line, view_graphs, "--view-graphs");
  add_if (line, mr_hash, "--mr-hash");
  if (!qt_style.empty ())
    add (line, with_text ("--qt-style=", qt_style));
  add_if (line, continue_run, "--continue");
  if (restart_step > 0)
    add (line, with_number ("--restart=", restart_step));
  add_log_language (line, log_language);
  // Independent of log_language: both may add a --log-lang argument.
  add_if (line, log_lang_rus, "--log-lang=rus");
  if (max_calc_time_set)
    add (line, with_number ("--max-calc-time=", max_calc_time));
  // The default adds nothing; ask_for_ts_writing_yes gives "--ask-for-ts-writing=yes".
  if (ask_for_ts_writing != ask_for_ts_writing_no)
    add (line, with_text ("--ask-for-ts-writing=", ask_for_ts_writing_text (ask_for_ts_writing)));
  if (gui_test_type != gui_test_none)
    add (line, with_text ("--gui-test-type=", gui_test_type_text (gui_test_type)));
  if (use_gpu)
    {
      add (line, "--use-gpu");
      // gpu_count counts only with use_gpu set; -1 or 0 adds no --gpu-num.
      if (gpu_count > 0)
        add (line, with_number ("--gpu-num=", gpu_count));
    }
  // An empty optional adds nothing; true gives "--use-v21-resname-mode=on", false "=off".
  if (use_v21_resname_mode)
    add (line, with_text ("--use-v21-resname-mode=", *use_v21_resname_mode ? "on" : "off"));
  if (sync_method != sync_method_default)
    add (line, with_text ("--sync-method=", sync_method_text (sync_method)));
  add_dump_modes (line, *this);
  add_result_files (line, result_files_mode);
  // The ECL step must run before the RSM and OFM flags, which depend on its result.
  const bool any_ecl_output = add_ecl_outputs (line, *this);
  // RSM and OFM need result files not switched off or some ECL output; result_files_none with no
  // ECL bits drops both even with bits 29 and 30 set.
  const bool result_files_or_ecl = result_files_mode != result_files_none || any_ecl_output;
  add_if (line, result_files_or_ecl && output_options.test (output_option_ecl_rsm_bit), "--ecl-rsm");
  add_if (line, result_files_or_ecl && output_options.test (output_option_ecl_ofm_bit), "--ecl-ofm");
  // -1 is the unset window id and adds nothing.
  if (main_window_id != -1)
    add (line, with_number ("--main-window-id=", main_window_id));
  if (!gui_test_name.empty ())
    add (line, with_text ("--gui-test-name=", gui_test_name));
  add_if (line, dump_res_last, "--dump-res-last");
  add_if (line, auto_exit, "--auto-exit");
  if (!jqv_source_snapshot.empty ())
    add (line, with_text ("--jqv-source-snp=", jqv_source_snapshot));
  return line;
}

rmt_start_params start_params_record_t::make_rmt_start_params () const
{
  // Building works on a const record, so every call from the same record starts from the same
  // line.
  std::vector<std::string> line = build_command_line ();
  // The default of -1, and 0, add no --cpu-num.
  if (cpu_count > 0)
    add (line, with_number ("--cpu-num=", cpu_count));
  if (input_type != simulator_input_not_set)
    add (line, with_text ("--input=", simulator_input_type_option (input_type)));
  if (physics != simulator_physics_not_set)
    add (line, with_text ("--physics=", simulator_physics_name (physics)));
  // The line is moved in; node count, queue, suffixes, model path and open mode travel as separate
  // parameters, not as arguments.
  return rmt_start_params (node_count, queue_name, version_suffix, user_version_suffix, std::move (line), model_path,
                           open_mode);
}
