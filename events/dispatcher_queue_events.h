/*
 * Declares the dispatcher's queue-side event classes, each fixing its event id and role bits and
 * returning from fields() the request values the sender fills and the answer values an answer is
 * decoded into, every answer paired with an output pointer that starts null. Most classes ask for
 * one value once; three listener classes return true from keeps_listening and override
 * merge_answer, defined in dispatcher_queue_events.cpp, so a later answer is folded into the
 * stored event, overwriting counts or appending updates. The two job-id lists and the actor id use
 * codecs named in their bindings rather than defaults.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "events/dispatcher_value_codecs.h"
#include "events/dispatcher_value_types.h"
#include "foundation/orvn_string.h"
#include "protocol/wire/actor_type.h"
#include "protocol/events/event_class.h"
#include "protocol/wire/event_ids.h"
#include "protocol/wire/typed_values.h"

// Dispatcher group: the running jobs, the cluster queue system (queues,
// qstat queries about one job, scripts and defaults), the listeners for
// queue load and job updates, and the sender's own actor id. Every output
// binding points to a whole value of the member's type, which the answer
// replaces. Role bit 10 marks queue-manager events (a local dispatcher
// refuses them unless they also carry bit 12).

class rmt_event_get_calc_jobs final : public rmt_event_class<rmt_event_get_calc_jobs>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_CALC_JOBS;
  // Role bit 1 only, like rmt_event_get_self_actor_id, not the queue-manager bit 10 the other
  // classes here carry.
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({1});

  // The job ids of the jobs connected to the dispatcher.
  std::vector<int32_t> *calc_jobs_out = nullptr;
  std::vector<int32_t> calc_jobs;

  static constexpr auto fields ()
  {
    // The list is decoded with rmt_job_id_list_codec, named explicitly in the binding rather than
    // taken from the member's type.
    return std::tuple (answer<rmt_job_id_list_codec> ("calc_jobs", &self::calc_jobs, &self::calc_jobs_out));
  }
};

class rmt_event_queue_job_ids final : public rmt_event_class<rmt_event_queue_job_ids>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_QUEUE_JOB_IDS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  std::vector<int32_t> *queue_job_ids_out = nullptr;
  std::vector<int32_t> queue_job_ids;

  static constexpr auto fields ()
  {
    return std::tuple (
      answer<rmt_job_id_list_codec> ("queue_job_ids", &self::queue_job_ids, &self::queue_job_ids_out));
  }
};

// The first of five qstat queries of one shape: an answer for one property of a job and a request
// naming that job by qstat_job_id, which is -1 until the sender sets it.
class rmt_event_qstat_job_name final : public rmt_event_class<rmt_event_qstat_job_name>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_QSTAT_JOB_NAME;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  orvn_string *qstat_job_name_out = nullptr;
  orvn_string qstat_job_name;
  int32_t qstat_job_id = -1;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("qstat_job_name", &self::qstat_job_name, &self::qstat_job_name_out),
                       request ("qstat_job_id", &self::qstat_job_id));
  }
};

class rmt_event_qstat_user_name final : public rmt_event_class<rmt_event_qstat_user_name>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_QSTAT_USER_NAME;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  orvn_string *qstat_user_name_out = nullptr;
  orvn_string qstat_user_name;
  int32_t qstat_job_id = -1;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("qstat_user_name", &self::qstat_user_name, &self::qstat_user_name_out),
                       request ("qstat_job_id", &self::qstat_job_id));
  }
};

class rmt_event_qstat_mpi_nodes final : public rmt_event_class<rmt_event_qstat_mpi_nodes>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_QSTAT_MPI_NODES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  int32_t *qstat_mpi_nodes_out = nullptr;
  // Zero until an answer's node count is decoded into it.
  int32_t qstat_mpi_nodes = 0;
  int32_t qstat_job_id = -1;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("qstat_mpi_nodes", &self::qstat_mpi_nodes, &self::qstat_mpi_nodes_out),
                       request ("qstat_job_id", &self::qstat_job_id));
  }
};

// The job's one-character status.
class rmt_event_qstat_status final : public rmt_event_class<rmt_event_qstat_status>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_QSTAT_STATUS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  char *qstat_status_out = nullptr;
  // A single char, zero until an answer arrives; its output pointer takes one char, not a string.
  char qstat_status = 0;
  int32_t qstat_job_id = -1;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("qstat_status", &self::qstat_status, &self::qstat_status_out),
                       request ("qstat_job_id", &self::qstat_job_id));
  }
};

class rmt_event_qstat_queue final : public rmt_event_class<rmt_event_qstat_queue>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_QSTAT_QUEUE;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  // Unlike the name and user queries, the queue comes back as std::string, so the caller's binding
  // must point to a std::string.
  std::string *qstat_queue_out = nullptr;
  std::string qstat_queue;
  int32_t qstat_job_id = -1;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("qstat_queue", &self::qstat_queue, &self::qstat_queue_out),
                       request ("qstat_job_id", &self::qstat_job_id));
  }
};

// The names of the cluster queues. The caller's binding bounds the list an
// answer may bring (a longer one is not decoded); the names themselves go
// to the caller through the answer callback, so the binding may have no
// array of its own.
class rmt_event_get_queues final : public rmt_event_class<rmt_event_get_queues, rmt_event_t, rmt_with_callback>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_QUEUES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  rmt_output_array<Orvapi_string> queue_names_out;
  // The decoded names are held as orvn_string, while the caller's array holds Orvapi_string.
  std::vector<orvn_string> queue_names;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("queue_names", &self::queue_names, &self::queue_names_out));
  }
};

// Listens to the load of one queue; later answers overwrite the counts.
class rmt_event_queue_load_listen final : public rmt_event_class<rmt_event_queue_load_listen>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_QUEUE_LOAD_LISTEN;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  // The only request field; the four counts below are all answers.
  std::string queue_name;
  int32_t *n_waiting_jobs_out = nullptr;
  int32_t n_waiting_jobs = 0;
  int32_t *n_running_jobs_out = nullptr;
  int32_t n_running_jobs = 0;
  int32_t *n_occupied_nodes_out = nullptr;
  int32_t n_occupied_nodes = 0;
  int32_t *n_requested_nodes_out = nullptr;
  int32_t n_requested_nodes = 0;

  static constexpr auto fields ()
  {
    return std::tuple (request ("queue_name", &self::queue_name),
                       answer ("n_waiting_jobs", &self::n_waiting_jobs, &self::n_waiting_jobs_out),
                       answer ("n_running_jobs", &self::n_running_jobs, &self::n_running_jobs_out),
                       answer ("n_occupied_nodes", &self::n_occupied_nodes, &self::n_occupied_nodes_out),
                       answer ("n_requested_nodes", &self::n_requested_nodes, &self::n_requested_nodes_out));
  }

  // Returns true for every instance, so this event is meant to take further answers, each folded
  // in by merge_answer.
  bool keeps_listening () const override { return true; }
  rmt_error_t merge_answer (rmt_event_t &later_answer) override;
};

class rmt_event_get_default_gpu_count final
  : public rmt_event_class<rmt_event_get_default_gpu_count, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_DEFAULT_GPU_COUNT;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  // GPU counts by name.
  rmt_string_int_map_t *n_gpu_count_out = nullptr;
  rmt_string_int_map_t n_gpu_count;
  int32_t *default_gpu_count_out = nullptr;
  // Starts at 1, unlike the other counts in this header, which start at 0.
  int32_t default_gpu_count = 1;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("n_gpu_count", &self::n_gpu_count, &self::n_gpu_count_out),
                       answer ("default_gpu_count", &self::default_gpu_count, &self::default_gpu_count_out));
  }
};

class rmt_event_get_job_manager_type final
  : public rmt_event_class<rmt_event_get_job_manager_type, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_JOB_MANAGER_TYPE;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  job_manager_type *job_manager_out = nullptr;
  // Starts as pbs; on the wire the manager travels as its name, and an unknown name fails to
  // decode.
  job_manager_type job_manager = job_manager_type::pbs;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("job_manager", &self::job_manager, &self::job_manager_out));
  }
};

// Listens to the total node count of one queue; later answers overwrite it.
class rmt_event_queue_total_nodes_listen final
  : public rmt_event_class<rmt_event_queue_total_nodes_listen, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_QUEUE_TOTAL_NODES_LISTEN;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  std::string queue_name;
  int32_t *n_total_nodes_out = nullptr;
  int32_t n_total_nodes = 0;

  static constexpr auto fields ()
  {
    return std::tuple (request ("queue_name", &self::queue_name),
                       answer ("n_total_nodes", &self::n_total_nodes, &self::n_total_nodes_out));
  }

  bool keeps_listening () const override { return true; }
  // Copies only n_total_nodes from the later answer; queue_name stays as first sent.
  rmt_error_t merge_answer (rmt_event_t &later_answer) override;
};

class rmt_event_get_start_script final : public rmt_event_class<rmt_event_get_start_script>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_START_SCRIPT;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  orvn_string *start_script_out = nullptr;
  orvn_string start_script;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("start_script", &self::start_script, &self::start_script_out));
  }
};

class rmt_event_get_kill_script final : public rmt_event_class<rmt_event_get_kill_script>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_KILL_SCRIPT;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  orvn_string *kill_script_out = nullptr;
  orvn_string kill_script;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("kill_script", &self::kill_script, &self::kill_script_out));
  }
};

class rmt_event_get_change_queue_script final : public rmt_event_class<rmt_event_get_change_queue_script>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_CHANGE_QUEUE_SCRIPT;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  std::string *change_queue_script_out = nullptr;
  // Held as std::string, while the start and kill scripts use orvn_string.
  std::string change_queue_script;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("change_queue_script", &self::change_queue_script, &self::change_queue_script_out));
  }
};

class rmt_event_get_default_thread_count final : public rmt_event_class<rmt_event_get_default_thread_count>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_DEFAULT_THREAD_COUNT;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  int32_t *thread_count_out = nullptr;
  int32_t thread_count = 0;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("thread_count", &self::thread_count, &self::thread_count_out));
  }
};

// Thread counts by queue name.
class rmt_event_get_custom_thread_count_for_queues final
  : public rmt_event_class<rmt_event_get_custom_thread_count_for_queues>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_CUSTOM_THREAD_COUNT_FOR_QUEUES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  rmt_string_int_map_t *custom_values_out = nullptr;
  rmt_string_int_map_t custom_values;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("custom_values", &self::custom_values, &self::custom_values_out));
  }
};

class rmt_event_get_default_node_count final : public rmt_event_class<rmt_event_get_default_node_count>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_DEFAULT_NODE_COUNT;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  int32_t *node_count_out = nullptr;
  // Zero until an answer sets it, like thread_count.
  int32_t node_count = 0;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("node_count", &self::node_count, &self::node_count_out));
  }
};

class rmt_event_get_default_queue final
  : public rmt_event_class<rmt_event_get_default_queue, rmt_event_t, rmt_with_callback>
{
public:
  // Takes rmt_with_callback, like rmt_event_get_queues and rmt_event_start_job_get_stdouterr.
  static constexpr int32_t event_id = RMT_EVENT_GET_DEFAULT_QUEUE;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  orvn_string *default_queue_out = nullptr;
  orvn_string default_queue;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("default_queue", &self::default_queue, &self::default_queue_out));
  }
};

// Listens to job updates; later answers append their updates.
class rmt_event_qstat_listen final : public rmt_event_class<rmt_event_qstat_listen>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_QSTAT_LISTEN;
  // Carries bit 12 with bit 10, so by the note above a local dispatcher does not refuse it.
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10, 12});

  // The kinds of update the listener asks for.
  qstat_update_type_set qstat_update_types;
  std::vector<qstat_update_t> *qstat_updates_out = nullptr;
  // Each update is a type, sent by name, plus a job id; merge_answer appends the next answer's
  // updates after these.
  std::vector<qstat_update_t> qstat_updates;

  static constexpr auto fields ()
  {
    return std::tuple (request ("qstat_update_types", &self::qstat_update_types),
                       answer ("qstat_updates", &self::qstat_updates, &self::qstat_updates_out));
  }

  bool keeps_listening () const override { return true; }
  rmt_error_t merge_answer (rmt_event_t &later_answer) override;
};

// Asks for the updates queued for the listener since it last asked.
class rmt_event_get_dispatcher_updates final : public rmt_event_class<rmt_event_get_dispatcher_updates>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_DISPATCHER_UPDATES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10, 12});

  // An empty tuple: nothing is sent and no value is bound for the answer.
  static constexpr auto fields () { return std::tuple (); }
};

// The actor id the dispatcher gave the sender.
class rmt_event_get_self_actor_id final
  : public rmt_event_class<rmt_event_get_self_actor_id, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_SELF_ACTOR_ID;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({1});

  rmt_actor_id_t *actor_id_out = nullptr;
  rmt_actor_id_t actor_id = rmt_no_actor_id;

  static constexpr auto fields ()
  {
    // Decoded with rmt_actor_id_codec; actor_id is rmt_no_actor_id until an answer sets it.
    return std::tuple (answer<rmt_actor_id_codec> ("actor_id", &self::actor_id, &self::actor_id_out));
  }
};
