#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/orvn_string.h"
#include "orvapi/Orvapi_version.h"
#include "protocol/wire/actor_type.h"
#include "protocol/wire/api_enumerations.h"
#include "protocol/events/event_class.h"
#include "protocol/wire/event_ids.h"
#include "protocol/events/rmt_event_group.h"

class rmt_message_t;

// The events that belong to the protocol itself: the error event that
// stands in for an answer, the job notification, the two version queries,
// the compatibility check, the legacy job registration and the actor
// registration that opens every connection. Built from the event class
// pattern (protocol/events/event_class.h); members are public data.

// Carries an error instead of the requested values. No role bits, no
// bindings: accepted as the answer of any request.
class rmt_event_error final : public rmt_event_class<rmt_event_error>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_ERROR;
  static constexpr rmt_role_bits_t event_role_bits = 0;

  rmt_error_t error;

  static constexpr auto fields () { return std::tuple (request ("error_id", &self::error)); }
};

// A job reports a stage of its life; nobody answers it.
class rmt_event_notification final : public rmt_event_class<rmt_event_notification>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_NOTIFICATION;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({0, 1});

  rmt_notification_type_t notification = RMT_NOTIFICATION_TASK_STARTED;

  static constexpr auto fields () { return std::tuple (request ("notification", &self::notification)); }
};

// Asks a peer for its protocol API version.
class rmt_event_api_version final
  : public rmt_event_class<rmt_event_api_version, rmt_event_t, rmt_with_callback>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_API_VERSION;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({0, 1, 3});

  Orvapi_version_t *version_out = nullptr;
  Orvapi_version_t version;

  static constexpr auto fields () { return std::tuple (answer ("version", &self::version, &self::version_out)); }
};

// Asks a peer for the version text of its product build.
class rmt_event_orvn_version final
  : public rmt_event_class<rmt_event_orvn_version, rmt_event_t, rmt_with_callback>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_ORVN_VERSION;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({0, 1, 3});

  orvn_string *version_out = nullptr;
  orvn_string version;

  static constexpr auto fields () { return std::tuple (answer ("version", &self::version, &self::version_out)); }
};

// The legacy job registration: a job tells the dispatcher its job id.
class rmt_event_set_job_id final : public rmt_event_class<rmt_event_set_job_id>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_SET_JOB_ID;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({1});

  int32_t cur_job_id = -1;

  static constexpr auto fields () { return std::tuple (request ("cur_job_id", &self::cur_job_id)); }
};

// The compatibility check: the peer answers result 1 when it accepts the
// sender's version.
class rmt_event_check_api_version final : public rmt_event_class<rmt_event_check_api_version>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_CHECK_API_VERSION;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({0, 1, 11});

  int32_t *result_out = nullptr;
  int32_t result = 0;
  // The minimum API version the sender requires of the peer.
  Orvapi_version_t min_api_version;
  // The sender's own API version.
  Orvapi_version_t cur_api_version;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("result", &self::result, &self::result_out),
                       request ("min_api_version", &self::min_api_version),
                       request ("cur_api_version", &self::cur_api_version));
  }
};

// Opens every connection: the actor announces its type and versions, the
// dispatcher answers with its own.
class rmt_event_register_actor final : public rmt_event_class<rmt_event_register_actor, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_REGISTER_ACTOR;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({1});

  rmt_actor_type_t actor_type = rmt_actor_type_t::DISPATCHER;
  Orvapi_version_t self_api_version;
  std::string self_orvn_version;
  // The minimum dispatcher API version the actor requires.
  Orvapi_version_t required_dispatcher_api_version;
  // The actor id asked for (a job passes its job id); -1 asks for none.
  rmt_actor_id_t external_job_id = rmt_no_actor_id;
  Orvapi_version_t *dispatcher_api_version_out = nullptr;
  Orvapi_version_t dispatcher_api_version;
  std::string *dispatcher_orvn_version_out = nullptr;
  std::string dispatcher_orvn_version;

  static constexpr auto fields ()
  {
    return std::tuple (request ("actor_type", &self::actor_type),
                       request ("self_api_version", &self::self_api_version),
                       request ("self_orvn_version", &self::self_orvn_version),
                       request ("required_dispatcher_api_version", &self::required_dispatcher_api_version),
                       request ("external_job_id", &self::external_job_id),
                       answer ("dispatcher_api_version", &self::dispatcher_api_version,
                               &self::dispatcher_api_version_out),
                       answer ("dispatcher_orvn_version", &self::dispatcher_orvn_version,
                               &self::dispatcher_orvn_version_out));
  }
};

// Creates the seven classes above by id (0, 1, 12, 13, 18, 49, 131), as
// listed in protocol/events/base_event_classes.h.
class rmt_base_group_t final : public rmt_event_group_t
{
public:
  rmt_event_p create (int32_t id) const override;
};

// Appends one rmt_base_group_t to rmt_event_groups ().
void register_base_event_group ();

// An error event with the given request number, addressed to `peer`, which
// is left at -1.
std::unique_ptr<rmt_event_error> make_error_event (const rmt_error_t &error, rmt_actor_id_t &peer,
                                                   int32_t request_number);

// A new message holding a written error event addressed to `peer` with that
// request number; `peer` is left at -1.
std::unique_ptr<rmt_message_t> make_error_answer_message (const rmt_error_t &error, rmt_actor_id_t &peer,
                                                          int32_t request_number);
