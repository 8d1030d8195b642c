/*
 * Maps actor types to wire and display names through one table indexed by value. Converts between
 * job ids and actor ids, with job 0 moved to actor -2 because actor 0 is the dispatcher.
 */
#include "protocol/wire/actor_type.h"

namespace
{

// The actor id of job 0.
constexpr rmt_actor_id_t job_zero_actor_id = -2;

struct actor_type_entry_t
{
  const char *name;
  const char *display_name;
};

// Indexed by value; value 4 has no name.
constexpr actor_type_entry_t actor_types[rmt_actor_type_count] = {
  {"DISPATCHER", "dispatcher"},
  {"JOB", "job"},
  {"CLIENT", "client"},
  {"EXTERNAL_CLIENT", "external client"},
  {"", ""},
  {"JOB_WITH_GUI", "document"},
  {"MAIN_WINDOW", "main window"},
  {"MULTIMODEL_PROJECT", "queue"},
  {"VX", "designer"},
  {"PROJECT_MANAGER", "project manager"},
};

const actor_type_entry_t *find_actor_type (rmt_actor_type_t type)
{
  // The unsigned cast turns a negative value into a huge one, so one bound check rejects both
  // ends; value 4 finds the empty entry.
  unsigned index = static_cast<unsigned> (type);
  return index < static_cast<unsigned> (rmt_actor_type_count) ? &actor_types[index] : nullptr;
}

}

const char *rmt_actor_type_name (rmt_actor_type_t type)
{
  const actor_type_entry_t *entry = find_actor_type (type);
  return entry ? entry->name : "";
}

const char *rmt_actor_type_display_name (rmt_actor_type_t type)
{
  const actor_type_entry_t *entry = find_actor_type (type);
  return entry ? entry->display_name : "";
}

int32_t rmt_job_id_of_actor (rmt_actor_id_t actor)
{
  if (actor == job_zero_actor_id)
    return 0;
  // So actor 5 gives job 5, while actors 0, -1 and -3 give -1.
  return actor > 0 ? actor : -1;
}

rmt_actor_id_t rmt_actor_id_of_job (int32_t job_id)
{
  if (job_id > 0)
    return job_id;
  return job_id == 0 ? job_zero_actor_id : rmt_no_actor_id;
}
