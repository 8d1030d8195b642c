/*
 * Converts each dispatcher enumeration to and from its text name using one table per enumeration,
 * where entry i names value i. Name functions index the table and fall back to a fixed text
 * outside it. Lookups build a name-to-value map once from the same name function, so both
 * directions come from one table. The extended version record's constructor turns capability names
 * into bits through the capability lookup.
 */
#include "events/dispatcher_value_types.h"

#include <iterator>
#include <utility>

#include "protocol/wire/name_value_map.h"

namespace
{

// Entry i is the name of dispatcher_feature_t value i, so the order must follow the enumeration;
// inserting a name before the end shifts the name of every later value.
const char *const dispatcher_feature_names[] = {
  "LOGIN_PASSWD_AUTH",   "VERSION_SEARCH",        "USER_VERSION_SEARCH",  "HETEROGENEITY",
  "CLUSTER_QUEUES",      "CLUSTER_QUEUES_LOAD",   "CHANGING_QUEUE",       "EXT_VERSION_INFO",
  "TRUSTED_VERSIONS",    "RUNORVN_STRICT_LAUNCHING", "PHYSICS_KEY",       "TOTAL_NODE_COUNT",
  "CUSTOM_RESULTS_FOLDER", "CUSTOM_GPU_COUNT",    "CUSTOM_SUBMIT_OPTIONS", "SYNCED_JOB_LIST",
  "JOB_MANAGER_TYPE",    "RUNORVN_SUPPORTS_SNP",
};

const char *const job_manager_type_names[] = {"pbs", "torque", "lsf", "openlava", "sge", "slurm", "windows_hpc"};

const char *const qstat_update_type_names[] = {
  "NEW_JOB",
  "JOB_EXITED_QSTAT",
  "JOB_STATE_CHANGED_TO_Q",
  "JOB_STATE_CHANGED_TO_R",
  "JOB_STATE_CHANGED_TO_C",
  "JOB_QUEUE_CHANGED",
};

const char *const version_presence_names[] = {"only_con", "only_mpi", "mpi_and_con"};

const char *const version_capability_names[] = {
  "RESTART_FROM_NTH_STEP", "ECL_SUMMARY_MNEMONIC_LIST", "DUMP_RSM",      "USE_GPU",
  "PHYSICS_KEY",           "DUMP_RES_LAST_CALC_STEP",   "MULTIPLE_GPUS", "CH_AND_SP_LANGS",
  "RGUI_CUSTOM_RES_FOLDER", "CALCULATE_SNP",            "V21_RESNAME_MODE",
};

template <size_t N>
const char *table_name (const char *const (&names)[N], int32_t value, const char *fallback)
{
  // A negative value fails the first test before the cast, so it never becomes a huge index; for
  // the seven job manager names, value 7 or -1 returns the fallback.
  return value >= 0 && static_cast<size_t> (value) < N ? names[value] : fallback;
}

// The value of a name among the values 0 .. count-1, or count. The map is
// built on first use.
template <const char *(*name_of) (int32_t), int32_t count>
int32_t lookup_by_name (std::string_view name)
{
  // As a function-local static, the map is built on the first call of each instantiation, and the
  // language makes that initialisation happen once even under concurrent calls.
  static const name_value_map_t map = build_name_value_map (name_of, 0, count);
  return map.find (name, count);
}

// Adding an enumeration value without a name, or a name without a value, fails the build here.
static_assert (std::size (dispatcher_feature_names) == dispatcher_feature_count);
static_assert (std::size (job_manager_type_names) == job_manager_type_count);
static_assert (std::size (qstat_update_type_names) == qstat_update_type_count);
static_assert (std::size (version_presence_names) == version_presence_count);
static_assert (std::size (version_capability_names) == version_capability_count);

}

const char *dispatcher_feature_name (int32_t value)
{
  return table_name (dispatcher_feature_names, value, "");
}

int32_t dispatcher_feature_by_name (std::string_view name)
{
  return lookup_by_name<dispatcher_feature_name, dispatcher_feature_count> (name);
}

const char *job_manager_type_name (int32_t value)
{
  return table_name (job_manager_type_names, value, "invalid type");
}

int32_t job_manager_type_by_name (std::string_view name)
{
  return lookup_by_name<job_manager_type_name, job_manager_type_count> (name);
}

const char *qstat_update_type_name (int32_t value)
{
  // NONE is 6, equal to qstat_update_type_count, so it has no name and yields ""; looking up an
  // unknown name returns 6, which is NONE.
  return table_name (qstat_update_type_names, value, "");
}

int32_t qstat_update_type_by_name (std::string_view name)
{
  return lookup_by_name<qstat_update_type_name, qstat_update_type_count> (name);
}

const char *version_presence_name (int32_t value)
{
  return table_name (version_presence_names, value, "");
}

int32_t version_presence_by_name (std::string_view name)
{
  return lookup_by_name<version_presence_name, version_presence_count> (name);
}

const char *version_capability_name (int32_t value)
{
  return table_name (version_capability_names, value, "");
}

int32_t version_capability_by_name (std::string_view name)
{
  return lookup_by_name<version_capability_name, version_capability_count> (name);
}

version_ext_record_t::version_ext_record_t (std::string suffix_, version_presence_t presence_,
                                            std::string info_text_, std::vector<std::string> capability_names_)
  : suffix (std::move (suffix_)), presence (presence_), info_text (std::move (info_text_)),
    capability_names (std::move (capability_names_))
{
  // Reads the member, not the parameter it was moved from. An unknown name looks up as 11, which
  // enum_bitset::set ignores; a repeated name sets the same bit again.
  for (const std::string &name : capability_names)
    capabilities.set (static_cast<version_capability_t> (version_capability_by_name (name)));
}
