/*
 * Declares seven event classes, each pairing a wire event id and role bits with a constexpr fields
 * () tuple that names its variables. A request entry binds a member that is sent to the job. An
 * answer entry binds the member that holds the returned value together with the caller's output
 * pointer or array. Only stop and the two object classes pass rmt_with_callback to
 * rmt_event_class; the others pass only themselves. Defaults on request members decide what is
 * asked when the caller sets nothing.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/orvn_string.h"
#include "foundation/time_moment.h"
#include "orvapi/Orvapi_enums.h"
#include "orvapi/Orvapi_string.h"
#include "protocol/wire/api_enumerations.h"
#include "protocol/events/event_class.h"
#include "protocol/wire/event_ids.h"

// Job control: stop a job, run it to a date, read its step counts, key
// dates and state, count and name its objects. Plain classes of the
// GUI-connection group; a simulation job (the state also a graphical
// document) answers each with an event of the same class.

// Its answer callback tells the caller that the job took the stop.
class rmt_event_stop final : public rmt_event_class<rmt_event_stop, rmt_event_t, rmt_with_callback>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_STOP;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({2});

  // fields () is empty, so neither the request nor the answer carries any variable.
  static constexpr auto fields () { return std::tuple (); }
};

class rmt_event_run_to_date final : public rmt_event_class<rmt_event_run_to_date>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_RUN_TO_DATE;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({8});

  // This is the only variable of the class: there is no answer field and no callback.
  orvn_api_time_moment_p date;

  static constexpr auto fields () { return std::tuple (request ("date", &self::date)); }
};

class rmt_event_current_step final : public rmt_event_class<rmt_event_current_step>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_CURRENT_STEP;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({0});

  // Null until the caller binds it; answer ties this pointer and current_step to the same wire
  // name "current_step".
  int32_t *current_step_out = nullptr;
  int32_t current_step = 0;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("current_step", &self::current_step, &self::current_step_out));
  }
};

class rmt_event_total_steps final : public rmt_event_class<rmt_event_total_steps>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_TOTAL_STEPS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({0});

  // Bound the same way as the current step, under the wire name "total_steps".
  int32_t *total_steps_out = nullptr;
  int32_t total_steps = 0;

  static constexpr auto fields ()
  {
    return std::tuple (answer ("total_steps", &self::total_steps, &self::total_steps_out));
  }
};

class rmt_event_get_time_moment final : public rmt_event_class<rmt_event_get_time_moment>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_TIME_MOMENT;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({9});

  // Which date is asked.
  orvn_api_time_moment_request_type_t request_type = ORVN_API_TIME_MOMENT_REQUEST_TYPE__START_DATE;
  // tm holds the answered moment and tm_out is the caller's slot. request_type is the only
  // request, so a caller that sets nothing asks for the start date.
  orvn_api_time_moment_p *tm_out = nullptr;
  orvn_api_time_moment_p tm;

  static constexpr auto fields ()
  {
    return std::tuple (request ("request_type", &self::request_type), answer ("tm", &self::tm, &self::tm_out));
  }
};

class rmt_event_state final : public rmt_event_class<rmt_event_state>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_STATE;
  // This is the one class here with two role bits, 0 and 3.
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({0, 3});

  // The caller's Orvapi_job_state_t, stored as int.
  int32_t *state_out = nullptr;
  // The member is an orvn_state_t while the caller's output is an int32_t; opening is its value
  // before any answer.
  orvn_state_t state = ORVN_STATE_OPENING;

  static constexpr auto fields () { return std::tuple (answer ("state", &self::state, &self::state_out)); }
};

class rmt_event_get_objects_count final
  : public rmt_event_class<rmt_event_get_objects_count, rmt_event_t, rmt_with_callback>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_OBJECTS_COUNT;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({9});

  // Defaults to wells, so an unset request counts wells.
  orvn_api_object_type_t object_type = ORVN_API_OBJECT_TYPE__WELL;
  int32_t *objects_count_out = nullptr;
  int32_t objects_count = 0;

  static constexpr auto fields ()
  {
    return std::tuple (request ("object_type", &self::object_type),
                       answer ("objects_count", &self::objects_count, &self::objects_count_out));
  }
};

class rmt_event_get_objects_names final
  : public rmt_event_class<rmt_event_get_objects_names, rmt_event_t, rmt_with_callback>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_OBJECTS_NAMES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({9});

  orvn_api_object_type_t object_type = ORVN_API_OBJECT_TYPE__WELL;
  // One string per object, as many as the count answer gave.
  rmt_output_array<Orvapi_string> object_names_out;
  // Names are held here as orvn_string and handed to the caller as Orvapi_string entries of
  // object_names_out.
  std::vector<orvn_string> object_names;

  static constexpr auto fields ()
  {
    return std::tuple (request ("object_type", &self::object_type),
                       answer ("object_names", &self::object_names, &self::object_names_out));
  }
};
