#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dispatcher/run_layout/simulator_input_types.h"
#include "orvapi/Orvapi_enums.h"

struct rmt_start_params;

// The GUI test a simulator window runs: "--gui-test-type=<text>".
enum gui_test_type_t : int32_t
{
  gui_test_gui = 0,
  gui_test_geo = 1,
  gui_test_pvt = 2,
  gui_test_qn = 3,
  gui_test_vfp = 4,
  gui_test_rp = 5,
  // No option.
  gui_test_none = 6,
};

// How the simulator's threads synchronise: "--sync-method=<text>".
enum sync_method_t : int32_t
{
  sync_method_tree = 0,
  sync_method_crossplatform = 1,
  sync_method_win32 = 2,
  sync_method_win8 = 3,
  // No option.
  sync_method_default = 4,
};

// Whether the simulator asks before writing time steps:
// "--ask-for-ts-writing=<text>".
enum ask_for_ts_writing_t : int32_t
{
  // No option.
  ask_for_ts_writing_no = 0,
  ask_for_ts_writing_yes = 1,
  ask_for_ts_writing_new = 2,
};

// Which time steps of maps and graphs are written: "--dump-maps-ts=<text>",
// "--dump-graphs-ts=<text>".
enum dump_ts_mode_t : int32_t
{
  dump_ts_first_and_2last = 0,
  dump_ts_annually = 1,
  dump_ts_monthly = 2,
  dump_ts_all = 3,
  // No option.
  dump_ts_none = 4,
  // Maps only: "--use-rptrst-map-freq".
  dump_ts_rptrst_frequency = 5,
  // No option: the record's default.
  dump_ts_not_set = 6,
};

// The language of the simulator's log: "--log-lang=ru|ch|sp".
enum log_language_t : int32_t
{
  log_language_none = 0,
  log_language_ru = 1,
  log_language_ch = 2,
  log_language_sp = 3,
};

// Which result files the simulator writes.
enum result_files_mode_t : int32_t
{
  // "--no-dump-res".
  result_files_none = 0,
  // The five "--dump-result-files=..._off" options.
  result_files_five_kinds_off = 1,
  // No option.
  result_files_default = 4,
};

// Bits of start_params_record_t::ecl_outputs.
inline constexpr int ecl_output_summary_bit = 0;
inline constexpr int ecl_output_grid_init_restart_bit = 1;
inline constexpr int ecl_output_sln_bit = 2;
// Bits of start_params_record_t::output_options.
inline constexpr int output_option_ecl_rsm_bit = 29;
inline constexpr int output_option_ecl_ofm_bit = 30;
// ecl_root_mode that leaves out "--touch-after", "eclend" and "--ecl-root".
inline constexpr int32_t ecl_root_mode_without_root = 1;

// Every start option of a simulator run with its default: the record behind
// Orvapi_start_params_t. The client interface sets node_count, queue_name,
// model_path, open_mode, gap_control and additional_params; the rest is the
// record's full vocabulary for callers that set those fields. A value type;
// not thread-safe. Building never changes the record, so one record can
// launch several runs.
class start_params_record_t
{
public:
  int32_t node_count = 1;
  std::string queue_name;
  std::string version_suffix;
  std::string user_version_suffix;
  gui_test_type_t gui_test_type = gui_test_none;
  bool auto_run = false;
  bool no_auto_run = false;
  bool view_graphs = false;
  bool view_3d_maps = false;
  bool mr_hash = false;
  bool gap_control = false;
  bool use_gpu = false;
  int32_t gpu_count = -1;
  std::optional<bool> use_v21_resname_mode;
  bool dump_res_last = false;
  bool auto_exit = false;
  std::string model_path;
  int32_t cpu_count = -1;
  bool continue_run = false;
  log_language_t log_language = log_language_none;
  bool log_lang_rus = false;
  ask_for_ts_writing_t ask_for_ts_writing = ask_for_ts_writing_no;
  int32_t restart_step = -1;
  result_files_mode_t result_files_mode = result_files_default;
  std::bitset<32> ecl_outputs;
  dump_ts_mode_t dump_maps_mode = dump_ts_not_set;
  dump_ts_mode_t dump_graphs_mode = dump_ts_not_set;
  int32_t ecl_root_mode = 3;
  std::string ecl_summary_mnemonic_list;
  std::bitset<64> output_options;
  simulator_input_type_t input_type = simulator_input_not_set;
  simulator_physics_t physics = simulator_physics_not_set;
  int32_t main_window_id = -1;
  std::string jqv_source_snapshot;
  bool max_calc_time_set = false;
  int32_t max_calc_time = -1;
  std::vector<std::string> additional_params;
  std::string gui_test_name;
  Orvapi_gui_open_mode_t open_mode = Orvapi_GUI_OPEN_MODE__INVALID;
  std::string qt_style;
  sync_method_t sync_method = sync_method_default;

  // The simulator command line of the record's options, one argument per
  // element, the additional parameters first and unchanged. The dispatcher
  // adds its own options behind it; the executable is not part of it.
  std::vector<std::string> build_command_line () const;

  // The protocol's start parameters: the command line with the CPU count,
  // input type and physics options appended, and the record's node count,
  // queue, version suffixes, model path and open mode.
  rmt_start_params make_rmt_start_params () const;
};

// The option texts of the enumerations; "" for a value without a text.
const char *gui_test_type_text (int32_t type);
const char *sync_method_text (int32_t method);
const char *ask_for_ts_writing_text (int32_t mode);
const char *dump_ts_mode_text (int32_t mode);
