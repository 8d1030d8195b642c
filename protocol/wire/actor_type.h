#pragma once

#include <cstdint>

// Actor ids and actor types of the protocol.
// Actor ids: 0 is the dispatcher, -3 the main window, -2 the job registered
// with job id 0, -1 no actor; the dispatcher assigns the others when actors
// register. Actor types travel by name. Constant data; thread-safe.

using rmt_actor_id_t = std::int32_t;

constexpr rmt_actor_id_t rmt_no_actor_id = -1;
constexpr rmt_actor_id_t rmt_dispatcher_actor_id = 0;
constexpr rmt_actor_id_t rmt_main_window_actor_id = -3;

// The job of an actor id: -2 is job 0, a positive id is the job of that
// number, anything else is no job (-1).
int32_t rmt_job_id_of_actor (rmt_actor_id_t actor);
// The way there: a job id above 0 is its own actor id, job 0 is actor -2, a
// negative job id has none (-1).
rmt_actor_id_t rmt_actor_id_of_job (int32_t job_id);

enum class rmt_actor_type_t : std::int32_t
{
  DISPATCHER = 0,
  JOB = 1,
  CLIENT = 2,
  EXTERNAL_CLIENT = 3,
  JOB_WITH_GUI = 5,
  MAIN_WINDOW = 6,
  MULTIMODEL_PROJECT = 7,
  VX = 8,
  PROJECT_MANAGER = 9,
  // One past the named values: the reader's value for an unknown name, and
  // the type of a connection that has not been given one.
  INVALID = 10,
};

// A job: console (JOB) or with a window (JOB_WITH_GUI).
constexpr bool rmt_is_job_actor_type (rmt_actor_type_t type)
{
  return type == rmt_actor_type_t::JOB || type == rmt_actor_type_t::JOB_WITH_GUI;
}

constexpr int rmt_actor_type_count = static_cast<int> (rmt_actor_type_t::INVALID);

// "DISPATCHER", "JOB", ...; "" for any other value. Never null.
const char *rmt_actor_type_name (rmt_actor_type_t type);

// "dispatcher", "job", ..., for log and error texts; "" for any other value.
// Never null.
const char *rmt_actor_type_display_name (rmt_actor_type_t type);
