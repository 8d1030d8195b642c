/*
 * Declares the external-GUI events: opening a model as a graphical document, asking whether a
 * document is closed, asking it to close, run or pause, and launching, polling and stopping
 * remote-GUI cluster jobs. Each class fixes its event id and role bits and lists in fields () the
 * members it carries, each under a text name. Those entries are request members, and answers that
 * name both a value member and a pointer member that is null by default. The group class at the
 * end creates the eight classes by id.
 */
#pragma once

#include <cstdint>
#include <string>

#include "events/start_params.h"
#include "protocol/wire/actor_type.h"
#include "protocol/events/event_class.h"
#include "protocol/wire/event_ids.h"
#include "protocol/events/rmt_event_group.h"

// The simulator's graphical side: open a model as a graphical document in
// the main window (role bit 7), ask whether a document is closed, ask a
// document to close, run or pause (bit 3), and jobs that a remote GUI
// launches on a cluster (bit 17). All flag classes.

class rmt_event_external_start_graphical_document final
  : public rmt_event_class<rmt_event_external_start_graphical_document, rmt_answer_flag_event_t, rmt_with_callback>
{
public:
  // Only this class of the eight passes rmt_with_callback to rmt_event_class.
  static constexpr int32_t event_id = RMT_EVENT_EXTERNAL_START_GRAPHICAL_DOCUMENT;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({7});

  // What to open and how.
  rmt_start_params start_params;
  rmt_actor_id_t *new_actor_id_out = nullptr;
  // Defaults to rmt_no_actor_id rather than to a numbered actor.
  rmt_actor_id_t new_actor_id = rmt_no_actor_id;

  static constexpr auto fields ()
  {
    // The answer names rmt_actor_id_codec explicitly, the same codec rmt_event_is_document_closed
    // uses for its request, so an actor id is encoded the same way in both events.
    return std::tuple (request ("start_params", &self::start_params),
                       answer<rmt_actor_id_codec> ("new_actor_id", &self::new_actor_id, &self::new_actor_id_out));
  }
};

class rmt_event_external_launch_job_on_cluster_in_remote_gui final
  : public rmt_event_class<rmt_event_external_launch_job_on_cluster_in_remote_gui, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_EXTERNAL_LAUNCH_JOB_ON_CLUSTER_IN_REMOTE_GUI;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({17});

  std::string data_file;
  int32_t *new_job_id_out = nullptr;
  int32_t new_job_id = 0;

  static constexpr auto fields ()
  {
    return std::tuple (request ("data_file", &self::data_file),
                       answer ("new_job_id", &self::new_job_id, &self::new_job_id_out));
  }
};

class rmt_event_external_is_job_on_cluster_in_remote_gui_finished final
  : public rmt_event_class<rmt_event_external_is_job_on_cluster_in_remote_gui_finished, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_EXTERNAL_IS_JOB_ON_CLUSTER_IN_REMOTE_GUI_FINISHED;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({17});

  int32_t job_id = 0;
  bool *is_finished_out = nullptr;
  bool is_finished = false;

  static constexpr auto fields ()
  {
    return std::tuple (request ("job_id", &self::job_id),
                       answer ("is_finished", &self::is_finished, &self::is_finished_out));
  }
};

class rmt_event_external_stop_job_in_remote_gui final
  : public rmt_event_class<rmt_event_external_stop_job_in_remote_gui, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_EXTERNAL_STOP_JOB_IN_REMOTE_GUI;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({17});

  int32_t job_id = 0;

  // Request only: unlike the launch and poll events, this one lists no answer.
  static constexpr auto fields () { return std::tuple (request ("job_id", &self::job_id)); }
};

class rmt_event_is_document_closed final
  : public rmt_event_class<rmt_event_is_document_closed, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_IS_DOCUMENT_CLOSED;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({7});

  rmt_actor_id_t document_actor_id = rmt_no_actor_id;
  bool *closed_out = nullptr;
  bool closed = false;

  static constexpr auto fields ()
  {
    // The actor id in the request goes through rmt_actor_id_codec named explicitly; the answer is
    // a plain bool.
    return std::tuple (request<rmt_actor_id_codec> ("document_actor_id", &self::document_actor_id),
                       answer ("closed", &self::closed, &self::closed_out));
  }
};

class rmt_event_external_ask_to_close final
  : public rmt_event_class<rmt_event_external_ask_to_close, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_EXTERNAL_ASK_TO_CLOSE;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({3});

  // An empty tuple: the event carries no variables, only its id and role bits; the run and pause
  // events below are built the same way.
  static constexpr auto fields () { return std::tuple (); }
};

class rmt_event_external_run final : public rmt_event_class<rmt_event_external_run, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_EXTERNAL_RUN;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({3});

  static constexpr auto fields () { return std::tuple (); }
};

class rmt_event_external_pause final : public rmt_event_class<rmt_event_external_pause, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_EXTERNAL_PAUSE;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({3});

  static constexpr auto fields () { return std::tuple (); }
};

// Creates the eight classes above by id (158, 159, 162, 164, 166 to 169),
// as listed in events/gui_ext_api_classes.h.
class rmt_gui_ext_api_group_t final : public rmt_event_group_t
{
public:
  // Returns the class whose event_id equals id among the eight listed in
  // events/gui_ext_api_classes.h.
  rmt_event_p create (int32_t id) const override;
};

// Appends one rmt_gui_ext_api_group_t to rmt_event_groups ().
void register_gui_ext_api_event_group ();
