/*
 * Maps each simulation object kind to the text its output file names are built from, through a
 * fixed table indexed by kind and bounded by object_kind_count.
 */
#include "dispatcher/run_layout/object_kinds.h"

namespace
{
// The list holds all 31 entries, so no slot is left null.
constexpr const char *object_kind_names[object_kind_count] = {
  "well",           "segment",         "branch",          "group",
  "conn",           "completion",      "frac",            "frac_geom",
  "network",        "network_injw",    "network_injg",    "network_injo",
  "fip",            "fip_flow",        "aquifer",         "numerical_aquifer",
  "well_list",      "aquifer_list",    "semi_analytical", "run_stat",
  "drainage_matrix", "tracers_name",   "hist_group",      "hist_well",
  "tracer",         "drill_rig",       "qn_studio",       "qn_studio",
  "qn_studio",      "frac_xyz",        "block",
};
}

const char *object_kind_name (int kind)
{
  if (kind < 0 || kind >= object_kind_count)
    return "";
  return object_kind_names[kind];
}
