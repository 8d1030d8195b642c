// Fresh events and value records hold the protocol's defaults for the fields
// whose default is not zero, empty or false. The round-trip checks compare
// against the classes' own defaults, so only this table catches a wrong one.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "events/dispatcher_job_events.h"
#include "events/dispatcher_queue_events.h"
#include "events/dispatcher_value_types.h"
#include "events/gui_ext_api_events.h"
#include "events/job_control_events.h"
#include "events/local_queue_events.h"
#include "events/start_params.h"
#include "protocol/wire/api_enumerations.h"
#include "protocol/events/base_events.h"

namespace
{

// A member of a freshly constructed record, as its number.
template <class Record, class Member>
std::function<std::string ()> fresh (Member Record::*member)
{
  return [member] { return std::to_string (static_cast<int32_t> (Record ().*member)); };
}

// The open mode of a fresh record held by an event.
template <class Event>
std::function<std::string ()> fresh_open_mode (rmt_start_params Event::*record)
{
  return [record] { return std::to_string ((Event ().*record).gui_open_mode); };
}

struct default_case
{
  const char *field;
  std::function<std::string ()> fresh_value;
  std::string expected;
};

TEST (event_defaults, fresh_fields_hold_their_non_zero_defaults)
{
  const default_case cases[] = {
    // Base events.
    {"rmt_event_set_job_id::cur_job_id", fresh (&rmt_event_set_job_id::cur_job_id), "-1"},
    {"rmt_event_register_actor::external_job_id", fresh (&rmt_event_register_actor::external_job_id), "-1"},
    // Job control: the state starts as opening, by name on the wire.
    {"rmt_event_state::state", [] { return std::string (orvn_state_name (rmt_event_state ().state)); },
     "ORVN_STATE_OPENING"},
    // Local queue manager.
    {"rmt_event_get_main_window_actor_id::actor_id", fresh (&rmt_event_get_main_window_actor_id::actor_id), "-1"},
    {"rmt_event_start_gui_window::new_actor_id", fresh (&rmt_event_start_gui_window::new_actor_id), "-1"},
    {"rmt_event_external_get_gui_document_process_id::requested_actor_id",
     fresh (&rmt_event_external_get_gui_document_process_id::requested_actor_id), "-1"},
    // External GUI.
    {"rmt_event_external_start_graphical_document::new_actor_id",
     fresh (&rmt_event_external_start_graphical_document::new_actor_id), "-1"},
    {"rmt_event_external_start_graphical_document::start_params.gui_open_mode",
     fresh_open_mode (&rmt_event_external_start_graphical_document::start_params), "4"},
    {"rmt_event_is_document_closed::document_actor_id", fresh (&rmt_event_is_document_closed::document_actor_id),
     "-1"},
    // Start parameters: no open mode chosen.
    {"rmt_start_params::gui_open_mode", fresh (&rmt_start_params::gui_open_mode), "4"},
    // Dispatcher queues and qstat.
    {"rmt_event_qstat_job_name::qstat_job_id", fresh (&rmt_event_qstat_job_name::qstat_job_id), "-1"},
    {"rmt_event_qstat_user_name::qstat_job_id", fresh (&rmt_event_qstat_user_name::qstat_job_id), "-1"},
    {"rmt_event_qstat_mpi_nodes::qstat_job_id", fresh (&rmt_event_qstat_mpi_nodes::qstat_job_id), "-1"},
    {"rmt_event_qstat_status::qstat_job_id", fresh (&rmt_event_qstat_status::qstat_job_id), "-1"},
    {"rmt_event_qstat_queue::qstat_job_id", fresh (&rmt_event_qstat_queue::qstat_job_id), "-1"},
    {"rmt_event_get_default_gpu_count::default_gpu_count",
     fresh (&rmt_event_get_default_gpu_count::default_gpu_count), "1"},
    {"rmt_event_get_job_manager_type::job_manager",
     [] {
       return std::string (job_manager_type_name (static_cast<int32_t> (rmt_event_get_job_manager_type ().job_manager)));
     },
     "pbs"},
    {"rmt_event_get_self_actor_id::actor_id", fresh (&rmt_event_get_self_actor_id::actor_id), "-1"},
    // Dispatcher job start and actors.
    {"rmt_event_start_job::new_job_id", fresh (&rmt_event_start_job::new_job_id), "-1"},
    {"rmt_event_start_job::script_params.gui_open_mode", fresh_open_mode (&rmt_event_start_job::script_params),
     "4"},
    {"rmt_event_start_job_get_stdouterr::new_job_id", fresh (&rmt_event_start_job_get_stdouterr::new_job_id), "-1"},
    {"rmt_event_start_job_get_stdouterr::script_params.gui_open_mode",
     fresh_open_mode (&rmt_event_start_job_get_stdouterr::script_params), "4"},
    {"rmt_event_kill_job::job_id_to_kill", fresh (&rmt_event_kill_job::job_id_to_kill), "-1"},
    {"rmt_event_change_queue_of_job::job_id_to_change_queue",
     fresh (&rmt_event_change_queue_of_job::job_id_to_change_queue), "-1"},
    {"rmt_event_actor_finished::finished_actor_id", fresh (&rmt_event_actor_finished::finished_actor_id), "-1"},
    // Dispatcher value records: no update kind, no job, no build present.
    {"qstat_update_t::update_type", fresh (&qstat_update_t::update_type), "6"},
    {"qstat_update_t::job_id", fresh (&qstat_update_t::job_id), "-1"},
    {"version_record_t::presence", fresh (&version_record_t::presence), "3"},
    {"version_ext_record_t::presence", fresh (&version_ext_record_t::presence), "3"},
  };
  for (const default_case &c : cases)
    EXPECT_EQ (c.fresh_value (), c.expected) << c.field;
}

}
