#pragma once

#include "events/dispatcher_job_events.h"
#include "events/dispatcher_queue_events.h"
#include "protocol/events/event_class_list.h"

// The classes of the dispatcher group (events/dispatcher_group.h), by the
// header that declares them.

// Queues and qstat.
#define RMT_DISPATCHER_QUEUE_EVENT_CLASSES(X)      \
  X (rmt_event_get_calc_jobs)                      \
  X (rmt_event_queue_job_ids)                      \
  X (rmt_event_qstat_job_name)                     \
  X (rmt_event_qstat_user_name)                    \
  X (rmt_event_qstat_mpi_nodes)                    \
  X (rmt_event_qstat_status)                       \
  X (rmt_event_qstat_queue)                        \
  X (rmt_event_get_queues)                         \
  X (rmt_event_queue_load_listen)                  \
  X (rmt_event_get_default_gpu_count)              \
  X (rmt_event_get_job_manager_type)               \
  X (rmt_event_queue_total_nodes_listen)           \
  X (rmt_event_get_start_script)                   \
  X (rmt_event_get_kill_script)                    \
  X (rmt_event_get_change_queue_script)            \
  X (rmt_event_get_default_thread_count)           \
  X (rmt_event_get_custom_thread_count_for_queues) \
  X (rmt_event_get_default_node_count)             \
  X (rmt_event_get_default_queue)                  \
  X (rmt_event_qstat_listen)                       \
  X (rmt_event_get_dispatcher_updates)             \
  X (rmt_event_get_self_actor_id)

using rmt_dispatcher_queue_event_classes = RMT_EVENT_CLASS_LIST (RMT_DISPATCHER_QUEUE_EVENT_CLASSES);

// Job start, authentication and versions.
#define RMT_DISPATCHER_JOB_EVENT_CLASSES(X)      \
  X (rmt_event_start_job)                        \
  X (rmt_event_start_job_get_stdouterr)          \
  X (rmt_event_launch_runorvn_sh)                \
  X (rmt_event_kill_job)                         \
  X (rmt_event_change_queue_of_job)              \
  X (rmt_event_authenticate)                     \
  X (rmt_event_authenticate_by_crypted_password) \
  X (rmt_event_get_dispatcher_feature_list)      \
  X (rmt_event_get_version_suffix_list)          \
  X (rmt_event_get_user_version_suffix_list)     \
  X (rmt_event_get_version_ext_info)             \
  X (rmt_event_actor_finished)

using rmt_dispatcher_job_event_classes = RMT_EVENT_CLASS_LIST (RMT_DISPATCHER_JOB_EVENT_CLASSES);

using rmt_dispatcher_event_classes =
  rmt_joined_event_class_lists_t<rmt_dispatcher_queue_event_classes, rmt_dispatcher_job_event_classes>;
