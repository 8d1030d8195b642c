/*
 * Builds a run-options record with nine empty include names, a user-map list tied to the record,
 * and flags taken from the launch mode.
 */
#include "dispatcher/run_layout/simulator_run_options.h"

namespace
{
constexpr size_t include_name_count = 9;
}

simulator_run_options::simulator_run_options (int launch_mode_)
  : include_names (include_name_count), user_maps (*this),
    per_run_results_folder (launch_mode_ == 2), check_module_files (launch_mode_ == 1),
    launch_mode (launch_mode_)
{
}
