/*
 * Checks how start_params_record_t turns its fields into a command line and into the protocol
 * start record. It also checks that the exported Orvapi_start_params_t changes the record it owns
 * through its setters, copies and assignment. Most cases come from line_cases: each one changes a
 * record made by fresh and compares build_command_line with the expected arguments in order.
 * Building twice, and comparing with a copy made beforehand, shows that building leaves the record
 * unchanged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/start_params/start_params_access.h"
#include "api/start_params/start_params_record.h"
#include "events/start_params.h"

namespace
{

using line_t = std::vector<std::string>;

// A named change applied to fresh's record, and the full argument list it must produce.
struct line_case
{
  const char *name;
  std::function<void (start_params_record_t &)> change;
  line_t expected;
};

// A record as the exported constructor leaves it: a model path and the
// gap control set.
start_params_record_t fresh ()
{
  // With these two fields set, the command line is just --gap-control, which is the base most
  // cases extend.
  start_params_record_t record;
  record.model_path = "/m/case.data";
  record.gap_control = true;
  return record;
}

const line_case line_cases[] = {
  {"fresh", [] (start_params_record_t &) {}, {"--gap-control"}},
  {"after set_open_mode",
   [] (start_params_record_t &r) {
     // Setting an open mode clears the gap control, as set_open_mode does on the exported object,
     // so the line is empty.
     r.open_mode = Orvapi_GUI_OPEN_MODE__VIEW_RESULTS;
     r.gap_control = false;
   },
   {}},
  {"additional parameters first, verbatim, one argument each",
   [] (start_params_record_t &r) { r.additional_params = {"A", "--x=a b", "$(rm -rf /)", ""}; },
   {"A", "--x=a b", "$(rm -rf /)", "", "--gap-control"}},
  {"maps at the restart frequency", [] (start_params_record_t &r) { r.dump_maps_mode = dump_ts_rptrst_frequency; },
   {"--gap-control", "--use-rptrst-map-freq"}},
  {"graphs have no restart frequency: an empty text",
   [] (start_params_record_t &r) { r.dump_graphs_mode = dump_ts_rptrst_frequency; },
   {"--gap-control", "--dump-graphs-ts="}},
  {"dump modes none and not set write nothing",
   [] (start_params_record_t &r) {
     // Neither of these dump modes adds an argument.
     r.dump_maps_mode = dump_ts_none;
     r.dump_graphs_mode = dump_ts_not_set;
   },
   {"--gap-control"}},
  {"both dump modes",
   [] (start_params_record_t &r) {
     r.dump_maps_mode = dump_ts_monthly;
     r.dump_graphs_mode = dump_ts_first_and_2last;
   },
   {"--gap-control", "--dump-maps-ts=monthly", "--dump-graphs-ts=first_and_2last"}},
  {"grid outputs with the root files",
   [] (start_params_record_t &r) { r.ecl_outputs.set (ecl_output_grid_init_restart_bit); },
   {"--gap-control", "--ecl-egrid", "--ecl-init", "--ecl-unrst", "--touch-after", "eclend", "--ecl-root"}},
  {"every output bit without the root files, with mnemonics",
   [] (start_params_record_t &r) {
     // With the summary bit set the mnemonic list is written as well; the case after this one
     // shows the list alone writes nothing.
     r.ecl_outputs.set (ecl_output_summary_bit).set (ecl_output_grid_init_restart_bit).set (ecl_output_sln_bit);
     r.ecl_root_mode = ecl_root_mode_without_root;
     r.ecl_summary_mnemonic_list = "FOPR,WBHP";
   },
   {"--gap-control", "--ecl-unsmry", "--ecl-egrid", "--ecl-init", "--ecl-unrst", "--ecl-sln",
    "--ecl-summary-mnemonic-list=FOPR,WBHP"}},
  {"mnemonics alone write nothing", [] (start_params_record_t &r) { r.ecl_summary_mnemonic_list = "FOPR"; },
   {"--gap-control"}},
  {"RSM and OFM need result files or ECL outputs",
   [] (start_params_record_t &r) {
     // With no result files and no ECL outputs, RSM and OFM are dropped, and only --no-dump-res is
     // written.
     r.output_options.set (output_option_ecl_rsm_bit).set (output_option_ecl_ofm_bit);
     r.result_files_mode = result_files_none;
   },
   {"--gap-control", "--no-dump-res"}},
  {"RSM and OFM with the default result files",
   [] (start_params_record_t &r) { r.output_options.set (output_option_ecl_rsm_bit).set (output_option_ecl_ofm_bit); },
   {"--gap-control", "--ecl-rsm", "--ecl-ofm"}},
  {"RSM with ECL outputs and no result files",
   [] (start_params_record_t &r) {
     // One ECL output is enough for --ecl-rsm to be written, after the ECL options.
     r.output_options.set (output_option_ecl_rsm_bit);
     r.result_files_mode = result_files_none;
     r.ecl_outputs.set (ecl_output_sln_bit);
     r.ecl_root_mode = ecl_root_mode_without_root;
   },
   {"--gap-control", "--no-dump-res", "--ecl-sln", "--ecl-rsm"}},
  {"five result-file kinds off", [] (start_params_record_t &r) { r.result_files_mode = result_files_five_kinds_off; },
   {"--gap-control", "--dump-result-files=mesh_off", "--dump-result-files=initial_maps_off",
    "--dump-result-files=step_maps_off", "--dump-result-files=conn_off", "--dump-result-files=frac_off"}},
  {"every flag and text in its place",
   [] (start_params_record_t &r) {
     // The expected list fixes the order: --no-auto-run comes before --gap-control and the other
     // flags after it.
     r.no_auto_run = r.auto_run = r.view_3d_maps = r.view_graphs = r.mr_hash = true;
     r.qt_style = "fusion";
     r.continue_run = true;
     r.restart_step = 12;
     r.log_language = log_language_ch;
     r.log_lang_rus = true;
     // With max_calc_time_set the limit is written even when it is 0; the next case leaves the
     // flag unset, and its limit of 5 writes nothing.
     r.max_calc_time_set = true;
     r.max_calc_time = 0;
     r.ask_for_ts_writing = ask_for_ts_writing_new;
     r.gui_test_type = gui_test_vfp;
     r.use_gpu = true;
     r.gpu_count = 2;
     r.use_v21_resname_mode = false;
     r.sync_method = sync_method_win8;
     r.main_window_id = -4;
     r.gui_test_name = "t1";
     r.dump_res_last = r.auto_exit = true;
     r.jqv_source_snapshot = "s.snp";
   },
   {"--no-auto-run", "--gap-control", "--auto-run", "--view-3d-maps", "--view-graphs", "--mr-hash",
    "--qt-style=fusion", "--continue", "--restart=12", "--log-lang=ch", "--log-lang=rus", "--max-calc-time=0",
    "--ask-for-ts-writing=new", "--gui-test-type=vfp", "--use-gpu", "--gpu-num=2", "--use-v21-resname-mode=off",
    "--sync-method=win8", "--main-window-id=-4", "--gui-test-name=t1", "--dump-res-last", "--auto-exit",
    "--jqv-source-snp=s.snp"}},
  {"values that write nothing",
   [] (start_params_record_t &r) {
     // Each of these values writes no argument, so only --gap-control remains.
     r.restart_step = 0;
     r.log_language = static_cast<log_language_t> (7);
     r.gpu_count = 0;
     r.max_calc_time = 5;
     r.ask_for_ts_writing = ask_for_ts_writing_no;
     r.result_files_mode = static_cast<result_files_mode_t> (2);
   },
   {"--gap-control"}},
  {"a GPU without a count", [] (start_params_record_t &r) { r.use_gpu = true; }, {"--gap-control", "--use-gpu"}},
};

} // namespace

TEST (start_params_record, builds_the_command_line_option_by_option)
{
  for (const line_case &c : line_cases)
    {
      SCOPED_TRACE (c.name);
      start_params_record_t record = fresh ();
      c.change (record);
      // The copy made before building lets the second check show that building changed nothing in
      // the record.
      const start_params_record_t before = record;
      EXPECT_EQ (record.build_command_line (), c.expected);
      EXPECT_EQ (record.build_command_line (), before.build_command_line ());
    }
}

TEST (start_params_record, the_protocol_record_adds_cpu_input_and_physics)
{
  start_params_record_t record = fresh ();
  record.additional_params = {"A"};
  record.node_count = 0;
  record.queue_name = "q";
  record.version_suffix = "v";
  record.user_version_suffix = "u";
  record.open_mode = Orvapi_GUI_OPEN_MODE__VIEW_GRAPHS;
  // The arguments are node count, queue, version suffix, user version suffix, task arguments,
  // model path and open mode; here VIEW_GRAPHS gives mode 2 and a node count of 0 is kept as
  // given.
  EXPECT_EQ (record.make_rmt_start_params (),
             rmt_start_params (0, "q", "v", "u", {"A", "--gap-control"}, "/m/case.data", 2));

  record.cpu_count = 8;
  record.input_type = simulator_input_e3;
  record.physics = simulator_physics_thermal;
  // The CPU count, input type and physics appear only in the protocol record's arguments, after
  // those of the command line.
  EXPECT_EQ (record.make_rmt_start_params ().task_params,
             (line_t {"A", "--gap-control", "--cpu-num=8", "--input=e3", "--physics=thermal"}));
}

TEST (start_params_record, defaults_give_an_unchosen_open_mode_and_one_node)
{
  const start_params_record_t record;
  // A record that was never set has gap control off, so its line is empty, and the invalid open
  // mode becomes mode 4 in the protocol record.
  EXPECT_EQ (record.node_count, 1);
  EXPECT_EQ (record.open_mode, Orvapi_GUI_OPEN_MODE__INVALID);
  EXPECT_TRUE (record.build_command_line ().empty ());
  EXPECT_EQ (record.make_rmt_start_params ().gui_open_mode, 4);
}

// The exported object's setters and copies, seen through the record it
// owns: the command line each state of the object gives.
TEST (start_params_record, the_exported_setters_and_copies_give_their_command_lines)
{
  const char *a_and_b[] = {"A", "B"};
  const char *c[] = {"C"};
  Orvapi_start_params_t params ("/m/case.data");
  const auto line_of = [] (const Orvapi_start_params_t &p) { return start_params_record_of (p).build_command_line (); };
  EXPECT_EQ (line_of (params), (line_t {"--gap-control"}));
  EXPECT_EQ (start_params_record_of (params).model_path, "/m/case.data");

  params.add_additional_params (a_and_b, 2);
  EXPECT_EQ (line_of (params), (line_t {"A", "B", "--gap-control"}));
  // A count of 0 and a null array both leave the additional parameters unchanged.
  params.add_additional_params (c, 0);
  params.add_additional_params (nullptr, 3);
  EXPECT_EQ (line_of (params), (line_t {"A", "B", "--gap-control"}));

  // The copy and the assigned object get records of their own: later changes to params reach
  // neither of them.
  Orvapi_start_params_t copy (params);
  // A null model path gives an empty path.
  Orvapi_start_params_t assigned (nullptr);
  EXPECT_EQ (start_params_record_of (assigned).model_path, "");
  assigned = params;
  params.add_additional_params (c, 1);
  // Setting the open mode drops --gap-control from the line and gives protocol mode 1.
  params.set_open_mode (Orvapi_GUI_OPEN_MODE__VIEW_RESULTS);
  EXPECT_EQ (line_of (params), (line_t {"A", "B", "C"}));
  EXPECT_EQ (start_params_record_of (params).make_rmt_start_params ().gui_open_mode, 1);
  EXPECT_EQ (line_of (copy), (line_t {"A", "B", "--gap-control"}));
  EXPECT_EQ (line_of (assigned), (line_t {"A", "B", "--gap-control"}));

  Orvapi_start_params_t &same = params;
  // Assigning an object to itself leaves its record unchanged.
  params = same;
  EXPECT_EQ (line_of (params), (line_t {"A", "B", "C"}));
  params.set_cluster_queue ("q");
  params.set_node_count (3);
  // A null model path empties the path without touching the queue, node count or arguments.
  params.set_model_path (nullptr);
  EXPECT_EQ (start_params_record_of (params).make_rmt_start_params (),
             rmt_start_params (3, "q", "", "", {"A", "B", "C"}, "", 1));
  // The copy still has the default node count of 1 and open mode 4.
  EXPECT_EQ (start_params_record_of (copy).make_rmt_start_params (),
             rmt_start_params (1, "", "", "", {"A", "B", "--gap-control"}, "/m/case.data", 4));
}
