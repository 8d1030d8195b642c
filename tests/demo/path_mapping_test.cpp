// Mapping between the local mount and the cluster's folder, the additional
// parameters of a job, and the open workflow's decisions over the settings.
#include <gtest/gtest.h>

#include "core/command_line_params.h"
#include "core/open_workflow.h"
#include "core/path_mapping.h"

namespace
{
// Cases are named by their place in the table.
template <class T>
std::string case_index (const testing::TestParamInfo<T> &info)
{
  // Parameter names may hold only letters, digits and underscores, so cases are named by index
  // rather than by their paths.
  return "case_" + std::to_string (info.index);
}

// expected is empty when path lies outside from, and map_path_prefix then gives no result.
struct mapping_case
{
  const char *path, *from, *to;
  std::optional<QString> expected;
};

class map_path_prefix_table : public testing::TestWithParam<mapping_case>
{
};

TEST_P (map_path_prefix_table, maps_a_whole_leading_folder)
{
  const mapping_case &c = GetParam ();
  // The inputs are printed so that a failure names its row.
  EXPECT_EQ (map_path_prefix (c.path, c.from, c.to), c.expected) << c.path << " from " << c.from << " to " << c.to;
}

// A named empty optional keeps the refused rows short.
const std::optional<QString> none;

// E.g. /mnt/proj/m/a.data from /mnt/proj keeps /m/a.data and puts /cl/p before it; the table
// requires the match to end at a '/' or at the path's end, so /mnt/project2 is refused.
INSTANTIATE_TEST_SUITE_P (
  cases, map_path_prefix_table,
  testing::Values (
    // inside the folder, at its top, the folder itself
    mapping_case {"/mnt/proj/m/a.data", "/mnt/proj", "/cl/p", QString ("/cl/p/m/a.data")},
    mapping_case {"/mnt/proj/a.data", "/mnt/proj", "/cl/p", QString ("/cl/p/a.data")},
    mapping_case {"/mnt/proj", "/mnt/proj", "/cl/p", QString ("/cl/p")},
    // a sibling whose name only starts like the folder is outside it
    mapping_case {"/mnt/project2/a.data", "/mnt/proj", "/cl/p", none},
    mapping_case {"/mnt/pro", "/mnt/proj", "/cl/p", none},
    mapping_case {"/other/mnt/proj/a.data", "/mnt/proj", "/cl/p", none},
    // trailing "/" on either side changes nothing
    mapping_case {"/mnt/proj/a.data", "/mnt/proj/", "/cl/p", QString ("/cl/p/a.data")},
    mapping_case {"/mnt/proj/a.data", "/mnt/proj", "/cl/p/", QString ("/cl/p/a.data")},
    mapping_case {"/mnt/proj/a.data", "/mnt/proj/", "/cl/p/", QString ("/cl/p/a.data")},
    mapping_case {"/mnt/proj/", "/mnt/proj", "/cl/p", QString ("/cl/p/")},
    // a repeated segment further on stays as it is
    mapping_case {"/mnt/proj/mnt/proj/a.data", "/mnt/proj", "/cl/p", QString ("/cl/p/mnt/proj/a.data")},
    mapping_case {"/data/x/data/y", "/data", "/d2", QString ("/d2/x/data/y")},
    // case matters
    mapping_case {"/MNT/proj/a.data", "/mnt/proj", "/cl/p", none},
    // the root on either side
    mapping_case {"/a/b.data", "/", "/cl", QString ("/cl/a/b.data")},
    mapping_case {"/cl/a/b.data", "/cl", "/", QString ("/a/b.data")}, mapping_case {"/cl", "/cl", "/", QString ("/")},
    mapping_case {"relative/a.data", "/", "/cl", none},
    // no folder to map from
    mapping_case {"/mnt/proj/a.data", "", "/cl/p", none},
    // non-ASCII names
    mapping_case {"/mnt/prüf/ö.data", "/mnt/prüf", "/cl/ü", QString ("/cl/ü/ö.data")}),
  case_index<mapping_case>);

// The local side's trailing '/' is ignored: /home/u/models/field/a.data maps to
// /scratch/u/field/a.data and back, while /scratch/user2 is outside /scratch/u; a mapping with
// either side empty is off.
TEST (path_mapping, maps_both_ways_and_back)
{
  const path_mapping_t mapping {"/home/u/models/", "/scratch/u"};
  ASSERT_TRUE (mapping.is_on ());
  const QString local = "/home/u/models/field/a.data";
  const auto remote = mapping.to_remote (local);
  ASSERT_TRUE (remote);
  EXPECT_EQ (*remote, "/scratch/u/field/a.data");
  EXPECT_EQ (mapping.to_local (*remote), local);
  EXPECT_FALSE (mapping.to_local ("/scratch/user2/a.out"));
  // The extra parentheses keep the comma of the braced list from splitting the macro's arguments.
  EXPECT_FALSE ((path_mapping_t {"/a", ""}.is_on ()));
  EXPECT_FALSE ((path_mapping_t {"", "/b"}.is_on ()));
}

struct split_case
{
  QString setting;
  std::vector<QByteArray> expected;
};

class split_additional_params_table : public testing::TestWithParam<split_case>
{
};

// Runs of spaces, tabs and newlines separate arguments, and a blank setting gives no argument at
// all.
TEST_P (split_additional_params_table, gives_no_empty_argument)
{
  EXPECT_EQ (split_additional_params (GetParam ().setting), GetParam ().expected) << GetParam ().setting.toStdString ();
}

// The last row compares raw bytes, so the encoding of each argument is checked, not just the
// split.
INSTANTIATE_TEST_SUITE_P (
  cases, split_additional_params_table,
  testing::Values (split_case {"", {}}, split_case {"   ", {}}, split_case {"--no-dump-res", {"--no-dump-res"}},
                   split_case {"  --a   --b=1  ", {"--a", "--b=1"}}, split_case {"--a\t--b\n", {"--a", "--b"}},
                   // UTF-8, not Latin-1: a character outside Latin-1 survives
                   split_case {QString::fromUtf8 ("--title=Ölfeld --name=油田"),
                               {QByteArray ("--title=\xc3\x96lfeld"), QByteArray ("--name=\xe6\xb2\xb9\xe7\x94\xb0")}}),
  case_index<split_case>);

// A fully configured cluster that reports no problem; each test clears or changes one field from
// here.
demo_settings_t cluster_settings ()
{
  demo_settings_t s;
  s.run_jobs_on_cluster = true;
  s.dispatcher_host = "cluster.example";
  s.user_on_cluster = "u";
  s.mapping = {"/mnt/proj", "/cl/proj"};
  return s;
}

// The default is the local dispatcher; gui jobs switch to the main window, and adding the cluster
// flag overrides that.
TEST (open_workflow, road_follows_the_flags_and_the_cluster_wins)
{
  demo_settings_t s;
  EXPECT_EQ (connection_road (s), connection_road_t::local_dispatcher);
  s.run_gui_jobs = true;
  EXPECT_EQ (connection_road (s), connection_road_t::main_window);
  s.run_jobs_on_cluster = true;
  EXPECT_EQ (connection_road (s), connection_road_t::cluster);
}

// Fields are cleared from the last one checked to the first: with host, user and mapping all
// missing only the host is reported, so host comes before user and user before mapping; an empty
// local side also counts as unset mapping.
TEST (open_workflow, cluster_problems_in_order)
{
  demo_settings_t s = cluster_settings ();
  EXPECT_EQ (cluster_config_problem (s), "");
  s.mapping.remote_path.clear ();
  EXPECT_EQ (cluster_config_problem (s), "Connection to remote cluster is not configured: path mapping is not set");
  s.user_on_cluster.clear ();
  EXPECT_EQ (cluster_config_problem (s), "Connection to remote cluster is not configured: user name is empty");
  s.dispatcher_host.clear ();
  EXPECT_EQ (cluster_config_problem (s), "Connection to remote cluster is not configured: host name is empty");
  s = cluster_settings ();
  s.mapping.local_path.clear ();
  EXPECT_EQ (cluster_config_problem (s), "Connection to remote cluster is not configured: path mapping is not set");
}

// With the cluster on and the mapping set, a path is mapped or refused with a reason naming the
// local folder; with the cluster off or the mapping incomplete the path passes unchanged.
TEST (open_workflow, launch_path_maps_on_the_cluster_road_only)
{
  demo_settings_t s = cluster_settings ();
  EXPECT_EQ (launch_path_of ("/mnt/proj/m/a.data", s).path, "/cl/proj/m/a.data");
  const launch_path_t refused = launch_path_of ("/mnt/project2/a.data", s);
  EXPECT_EQ (refused.path, "");
  EXPECT_EQ (refused.refusal, "Model path have to start with /mnt/proj");

  s.run_jobs_on_cluster = false; // mapping kept in the store but off
  EXPECT_EQ (launch_path_of ("/mnt/project2/a.data", s).path, "/mnt/project2/a.data");
  s.run_jobs_on_cluster = true;
  s.mapping.remote_path.clear ();
  EXPECT_EQ (launch_path_of ("/elsewhere/a.data", s).path, "/elsewhere/a.data");
}

// Output paths under the remote folder come back under the local mount; a sibling folder, a match
// further inside the path, or the cluster being off leave them unchanged.
TEST (open_workflow, output_paths_come_back_through_the_local_mount)
{
  demo_settings_t s = cluster_settings ();
  EXPECT_EQ (local_output_path ("/cl/proj/m/a.out", s), "/mnt/proj/m/a.out");
  EXPECT_EQ (local_output_path ("/cl/proj2/a.out", s), "/cl/proj2/a.out");
  EXPECT_EQ (local_output_path ("/tmp/cl/proj/a.out", s), "/tmp/cl/proj/a.out");
  s.run_jobs_on_cluster = false;
  EXPECT_EQ (local_output_path ("/cl/proj/m/a.out", s), "/cl/proj/m/a.out");
}

// The last folder is kept when it lies inside the local mount, otherwise the mount itself is used,
// also when the last folder is empty; off the cluster the last folder is used as it is.
TEST (open_workflow, file_dialog_starts_inside_the_local_folder)
{
  demo_settings_t s = cluster_settings ();
  s.last_dir = "/mnt/proj/m";
  EXPECT_EQ (file_dialog_start_folder (s), "/mnt/proj/m");
  s.last_dir = "/mnt/project2";
  EXPECT_EQ (file_dialog_start_folder (s), "/mnt/proj");
  s.last_dir.clear ();
  EXPECT_EQ (file_dialog_start_folder (s), "/mnt/proj");
  s.run_jobs_on_cluster = false;
  s.last_dir = "/home/u";
  EXPECT_EQ (file_dialog_start_folder (s), "/home/u");
}
} // namespace
