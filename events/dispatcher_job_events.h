/*
 * Declares the dispatcher's job-side event classes, each fixing its event id and role bits and
 * returning from fields() a tuple of request bindings, filled by the sender, and answer bindings,
 * each pairing the member an answer is decoded into with an output pointer that starts null. The
 * two authentication classes hold credentials that their destructors wipe, and they allow copy
 * construction but forbid copy assignment. The values are encoded by the codecs included above,
 * such as version lists and feature lists.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "events/dispatcher_value_codecs.h"
#include "events/dispatcher_value_types.h"
#include "events/start_params.h"
#include "foundation/orvn_string.h"
#include "foundation/secret_text.h"
#include "protocol/wire/actor_type.h"
#include "protocol/events/event_class.h"
#include "protocol/wire/event_ids.h"

// Dispatcher group: starting, killing and moving jobs, the cluster run
// script, authentication, the dispatcher's feature and version lists, and
// the notice that an actor has finished. Output bindings point to whole
// values, which the answer replaces.

class rmt_event_start_job final : public rmt_event_class<rmt_event_start_job>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_START_JOB;
  // Role bits 10 and 12, like the get_stdouterr variant and job killing, while launching the run
  // script, changing a queue and authenticating carry 10 alone.
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10, 12});

  int32_t *new_job_id_out = nullptr;
  // Starts at -1, the value left here until an answer's new_job_id is decoded into it.
  int32_t new_job_id = -1;
  // The one request field; everything else in this class comes back in the answer.
  rmt_start_params script_params;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("new_job_id", &self::new_job_id, &self::new_job_id_out),
                       request ("script_params", &self::script_params));
  }
};

// Also answers the paths of the files that receive the job's standard error
// and standard output.
class rmt_event_start_job_get_stdouterr final
  : public rmt_event_class<rmt_event_start_job_get_stdouterr, rmt_event_t, rmt_with_callback>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_START_JOB_GET_STDOUTERR;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10, 12});

  int32_t *new_job_id_out = nullptr;
  int32_t new_job_id = -1;
  // Each path has its own output pointer, as the job id does, so the three answers are handed back
  // separately.
  orvn_string *new_job_stderr_out = nullptr;
  orvn_string new_job_stderr;
  orvn_string *new_job_stdout_out = nullptr;
  orvn_string new_job_stdout;
  rmt_start_params script_params;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("new_job_id", &self::new_job_id, &self::new_job_id_out),
                       answer ("new_job_stderr", &self::new_job_stderr, &self::new_job_stderr_out),
                       answer ("new_job_stdout", &self::new_job_stdout, &self::new_job_stdout_out),
                       request ("script_params", &self::script_params));
  }
};

// Runs the dispatcher's cluster run script with the given arguments.
class rmt_event_launch_runorvn_sh final : public rmt_event_class<rmt_event_launch_runorvn_sh, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_LAUNCH_RUNORVN_SH;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  // Plain strings here, not the rmt_start_params the two start events send.
  std::vector<std::string> script_params;
  std::string *stdouterr_out = nullptr;
  // The whole answer arrives as one std::string, with stdouterr_out as its output pointer.
  std::string stdouterr;

  static constexpr auto fields ()
  {
    return std::tuple (request ("script_params", &self::script_params),
                       answer ("stdouterr", &self::stdouterr, &self::stdouterr_out));
  }
};

class rmt_event_kill_job final : public rmt_event_class<rmt_event_kill_job>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_KILL_JOB;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10, 12});

  // The only field, a request; the class has no answer binding, and the id is -1 until the sender
  // sets it.
  int32_t job_id_to_kill = -1;

  static constexpr auto fields () { return std::tuple (request ("job_id_to_kill", &self::job_id_to_kill)); }
};

class rmt_event_change_queue_of_job final : public rmt_event_class<rmt_event_change_queue_of_job>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_CHANGE_QUEUE_OF_JOB;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  // Both members are requests; the class declares no answer binding.
  std::string new_queue;
  int32_t job_id_to_change_queue = -1;

  static constexpr auto fields ()
  {
    return std::tuple (request ("new_queue", &self::new_queue),
                       request ("job_id_to_change_queue", &self::job_id_to_change_queue));
  }
};

// The password travels in clear text; only for dispatchers older than 0.6.
class rmt_event_authenticate final : public rmt_event_class<rmt_event_authenticate>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_AUTHENTICATE;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  // Only the password is wiped on destruction; the user name is left as is.
  std::string user_name;
  // A secret: wiped when the event (or the clone kept for its answer) goes.
  std::string password;

  rmt_event_authenticate () = default;
  // Copy construction stays available so the event can be cloned, and the copy wipes its own
  // password when it goes.
  rmt_event_authenticate (const rmt_event_authenticate &) = default;
  // Assignment is deleted because it would replace the password in place, and std::string may then
  // free the old buffer without wipe_text ever seeing it.
  rmt_event_authenticate &operator= (const rmt_event_authenticate &) = delete;
  // The destructor body runs before the members are destroyed, so the password text is wiped while
  // its buffer is still owned.
  ~rmt_event_authenticate () override { wipe_text (password); }

  static constexpr auto fields ()
  {
    return std::tuple (request ("user_name", &self::user_name), request ("password", &self::password));
  }
};

class rmt_event_authenticate_by_crypted_password final
  : public rmt_event_class<rmt_event_authenticate_by_crypted_password>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_AUTHENTICATE_BY_CRYPTED_PASSWORD;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  std::string user_name;
  // The crypted-password text, as good as the password: wiped when the
  // event (or the clone kept for its answer) goes.
  std::string crypted_password;

  rmt_event_authenticate_by_crypted_password () = default;
  // Same copy rules as rmt_event_authenticate: cloning is allowed, assignment is not, so no
  // credential text is replaced unwiped.
  rmt_event_authenticate_by_crypted_password (const rmt_event_authenticate_by_crypted_password &) = default;
  rmt_event_authenticate_by_crypted_password &operator= (const rmt_event_authenticate_by_crypted_password &) = delete;
  ~rmt_event_authenticate_by_crypted_password () override { wipe_text (crypted_password); }

  static constexpr auto fields ()
  {
    return std::tuple (request ("user_name", &self::user_name),
                       request ("crypted_password", &self::crypted_password));
  }
};

class rmt_event_get_dispatcher_feature_list final : public rmt_event_class<rmt_event_get_dispatcher_feature_list>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_DISPATCHER_FEATURE_LIST;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  dispatcher_feature_list *feature_list_out = nullptr;
  // Encoded as a nested message holding the feature names, not as bits; see
  // pack_value<dispatcher_feature_list>.
  dispatcher_feature_list feature_list;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("feature_list", &self::feature_list, &self::feature_list_out));
  }
};

// The product versions the dispatcher can start.
class rmt_event_get_version_suffix_list final : public rmt_event_class<rmt_event_get_version_suffix_list>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_VERSION_SUFFIX_LIST;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  version_record_list_t *version_suffices_out = nullptr;
  // Each record holds a suffix and a presence, the presence sent as its name.
  version_record_list_t version_suffices;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("version_suffices", &self::version_suffices, &self::version_suffices_out));
  }
};

// The user's own versions.
class rmt_event_get_user_version_suffix_list final : public rmt_event_class<rmt_event_get_user_version_suffix_list>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_USER_VERSION_SUFFIX_LIST;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  version_record_list_t *version_suffices_out = nullptr;
  // Same type and codec as the dispatcher's version list; only the event id differs.
  version_record_list_t version_suffices;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("version_suffices", &self::version_suffices, &self::version_suffices_out));
  }
};

class rmt_event_get_version_ext_info final
  : public rmt_event_class<rmt_event_get_version_ext_info, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_VERSION_EXT_INFO;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({10});

  // The suffixes to describe, sent as a request together with user_version_request.
  std::vector<std::string> requested_version_suffices;
  // True when the suffixes name user versions.
  bool user_version_request = false;
  std::vector<version_ext_record_t> *version_infos_out = nullptr;
  // Each record is decoded as suffix, presence name, info text and capability names, in that
  // order.
  std::vector<version_ext_record_t> version_infos;

  static constexpr auto fields ()
  {
    return std::tuple (request ("requested_version_suffices", &self::requested_version_suffices),
                       request ("user_version_request", &self::user_version_request),
                       answer ("version_infos", &self::version_infos, &self::version_infos_out));
  }
};

// Tells the main window that an actor has disconnected.
class rmt_event_actor_finished final : public rmt_event_class<rmt_event_actor_finished, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_ACTOR_FINISHED;
  // The only class in this header with role bit 7.
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({7});

  rmt_actor_id_t finished_actor_id = rmt_no_actor_id;

  static constexpr auto fields ()
  {
    // The actor id goes through rmt_actor_id_codec named here, not a default codec for its type;
    // it is rmt_no_actor_id until the sender sets it.
    return std::tuple (request<rmt_actor_id_codec> ("finished_actor_id", &self::finished_actor_id));
  }
};
