/*
 * Declares five event classes built on rmt_answer_flag_event_t rather than rmt_event_t, each with
 * role bit 12. Each class names its wire variables in a constexpr fields () tuple. Actor ids go
 * through rmt_actor_id_codec on both the request side and the answer side. Strings and string
 * lists use request or answer without a codec argument. Only the process-id class also takes
 * rmt_with_callback.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/wire/actor_type.h"
#include "protocol/events/event_class.h"
#include "protocol/wire/event_ids.h"

// Requests to a local dispatcher (actor 0) that its local queue manager
// serves: flag classes with role bit 12.

class rmt_event_get_local_dispatcher_features final
  : public rmt_event_class<rmt_event_get_local_dispatcher_features, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_LOCAL_DISPATCHER_FEATURES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({12});

  // Feature names come back as a list of strings; there is no request field, so the caller cannot
  // narrow the list.
  std::vector<std::string> *features_out = nullptr;
  std::vector<std::string> features;

  static constexpr auto fields () { return std::tuple (answer ("features", &self::features, &self::features_out)); }
};

class rmt_event_get_main_window_actor_id final
  : public rmt_event_class<rmt_event_get_main_window_actor_id, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_MAIN_WINDOW_ACTOR_ID;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({12});

  // The member and the caller's slot are both rmt_actor_id_t and are encoded with
  // rmt_actor_id_codec.
  rmt_actor_id_t *actor_id_out = nullptr;
  // -1 when no main window is registered.
  rmt_actor_id_t actor_id = rmt_no_actor_id;

  static constexpr auto fields ()
  {
    return std::tuple (answer<rmt_actor_id_codec> ("actor_id", &self::actor_id, &self::actor_id_out));
  }
};

// Starts a GUI window of the simulator; answered once the window has
// registered.
class rmt_event_start_gui_window final : public rmt_event_class<rmt_event_start_gui_window, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_START_GUI_WINDOW;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({12});

  rmt_actor_id_t *new_actor_id_out = nullptr;
  // Starts as rmt_no_actor_id and is only filled by an answer.
  rmt_actor_id_t new_actor_id = rmt_no_actor_id;
  // cmd_args holds one string per argument; the two paths travel as separate string requests.
  std::vector<std::string> cmd_args;
  std::string file_to_open;
  std::string folder_for_stdout_files;

  static constexpr auto fields ()
  {
    return std::tuple (answer<rmt_actor_id_codec> ("new_actor_id", &self::new_actor_id, &self::new_actor_id_out),
                       request ("cmd_args", &self::cmd_args), request ("file_to_open", &self::file_to_open),
                       request ("folder_for_stdout_files", &self::folder_for_stdout_files));
  }
};

// The output and error files of the processes the local queue manager has
// started, in the order of starting.
class rmt_event_get_local_dispathcer_logs final
  : public rmt_event_class<rmt_event_get_local_dispathcer_logs, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_LOCAL_DISPATHCER_LOGS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({12});

  // No request field, so the whole list is asked for at once; the answer alone decides its length.
  std::vector<std::string> *log_file_paths_out = nullptr;
  std::vector<std::string> log_file_paths;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("log_file_paths", &self::log_file_paths, &self::log_file_paths_out));
  }
};

// The operating-system process id behind an actor.
class rmt_event_external_get_gui_document_process_id final
  : public rmt_event_class<rmt_event_external_get_gui_document_process_id, rmt_answer_flag_event_t, rmt_with_callback>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_EXTERNAL_GET_GUI_DOCUMENT_PROCESS_ID;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({12});

  // The actor whose process is asked for, sent through rmt_actor_id_codec; by default it names no
  // actor.
  rmt_actor_id_t requested_actor_id = rmt_no_actor_id;
  int32_t *process_id_out = nullptr;
  // The process id as int32_t; it is zero before an answer.
  int32_t process_id = 0;

  static constexpr auto fields ()
  {
    return std::tuple (request<rmt_actor_id_codec> ("requested_actor_id", &self::requested_actor_id),
                       answer ("process_id", &self::process_id, &self::process_id_out));
  }
};
