#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "events/enum_bitset.h"

// The values that describe a job dispatcher and its cluster: its feature
// set, the kind of cluster job manager, queue updates, and the installed
// simulator versions with their builds and capabilities.
//
// Each enumeration has a name function (value to constant text, never null;
// "" for an unnamed value unless stated) and a lookup (name to value, whole
// text, byte for byte; the value count for an unknown name). The lookups
// are built once on first use, safe to call from any thread. The records
// are value types.

enum class dispatcher_feature_t : int32_t
{
  LOGIN_PASSWD_AUTH = 0,
  VERSION_SEARCH = 1,
  USER_VERSION_SEARCH = 2,
  HETEROGENEITY = 3,
  CLUSTER_QUEUES = 4,
  CLUSTER_QUEUES_LOAD = 5,
  CHANGING_QUEUE = 6,
  EXT_VERSION_INFO = 7,
  TRUSTED_VERSIONS = 8,
  RUNORVN_STRICT_LAUNCHING = 9,
  PHYSICS_KEY = 10,
  TOTAL_NODE_COUNT = 11,
  CUSTOM_RESULTS_FOLDER = 12,
  CUSTOM_GPU_COUNT = 13,
  CUSTOM_SUBMIT_OPTIONS = 14,
  SYNCED_JOB_LIST = 15,
  JOB_MANAGER_TYPE = 16,
  RUNORVN_SUPPORTS_SNP = 17,
};
constexpr int32_t dispatcher_feature_count = 18;
const char *dispatcher_feature_name (int32_t value);
int32_t dispatcher_feature_by_name (std::string_view name);

// The features a dispatcher offers, bit v standing for feature v.
using dispatcher_feature_list = enum_bitset<dispatcher_feature_t, dispatcher_feature_count>;

// The cluster job manager.
enum class job_manager_type : int32_t
{
  pbs = 0,
  torque = 1,
  lsf = 2,
  openlava = 3,
  sge = 4,
  slurm = 5,
  windows_hpc = 6,
};
constexpr int32_t job_manager_type_count = 7;
// "invalid type" for every other value.
const char *job_manager_type_name (int32_t value);
int32_t job_manager_type_by_name (std::string_view name);

// The kinds of change a queue listener reports; NONE stands for no kind.
enum class qstat_update_type_t : int32_t
{
  NEW_JOB = 0,
  JOB_EXITED_QSTAT = 1,
  JOB_STATE_CHANGED_TO_Q = 2,
  JOB_STATE_CHANGED_TO_R = 3,
  JOB_STATE_CHANGED_TO_C = 4,
  JOB_QUEUE_CHANGED = 5,
  NONE = 6,
};
constexpr int32_t qstat_update_type_count = 6;
const char *qstat_update_type_name (int32_t value);
int32_t qstat_update_type_by_name (std::string_view name);

using qstat_update_type_set = enum_bitset<qstat_update_type_t, qstat_update_type_count>;

// One queue update.
struct qstat_update_t
{
  qstat_update_type_t update_type = qstat_update_type_t::NONE;
  int32_t job_id = -1;

  friend bool operator== (const qstat_update_t &, const qstat_update_t &) = default;
};

// Which builds of a simulator version exist; none is the default.
enum class version_presence_t : int32_t
{
  only_con = 0,
  only_mpi = 1,
  mpi_and_con = 2,
  none = 3,
};
constexpr int32_t version_presence_count = 3;
const char *version_presence_name (int32_t value);
int32_t version_presence_by_name (std::string_view name);

// Capabilities of a simulator version.
enum class version_capability_t : int32_t
{
  RESTART_FROM_NTH_STEP = 0,
  ECL_SUMMARY_MNEMONIC_LIST = 1,
  DUMP_RSM = 2,
  USE_GPU = 3,
  PHYSICS_KEY = 4,
  DUMP_RES_LAST_CALC_STEP = 5,
  MULTIPLE_GPUS = 6,
  CH_AND_SP_LANGS = 7,
  RGUI_CUSTOM_RES_FOLDER = 8,
  CALCULATE_SNP = 9,
  V21_RESNAME_MODE = 10,
};
constexpr int32_t version_capability_count = 11;
const char *version_capability_name (int32_t value);
int32_t version_capability_by_name (std::string_view name);

using version_capability_set = enum_bitset<version_capability_t, version_capability_count>;

// One entry of a version list.
struct version_record_t
{
  std::string suffix;
  version_presence_t presence = version_presence_t::none;

  friend bool operator== (const version_record_t &, const version_record_t &) = default;
};

using version_record_list_t = std::vector<version_record_t>;

// Extended information on one version. `capabilities` is derived from
// `capability_names` and never sent; names outside the capability table stay
// in `capability_names` only.
struct version_ext_record_t
{
  std::string suffix;
  version_presence_t presence = version_presence_t::none;
  std::string info_text;
  std::vector<std::string> capability_names;
  version_capability_set capabilities;

  version_ext_record_t () = default;
  version_ext_record_t (std::string suffix, version_presence_t presence, std::string info_text,
                        std::vector<std::string> capability_names);

  friend bool operator== (const version_ext_record_t &, const version_ext_record_t &) = default;
};
