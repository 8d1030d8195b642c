#include "stand_in/fault_switch.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "foundation/environment_setting.h"
#include "foundation/vocabulary/api_version_text.h"
#include "protocol/wire/event_ids.h"

namespace
{

struct fault_name_t
{
  const char *name;
  stand_in_fault_t fault;
};

// Names are compared exactly, case included, against the whole variable. The none fault has no
// entry, so no text selects it; only an unset or empty variable leaves it.
const fault_name_t fault_names[] = {
  {"exit_before_register", stand_in_fault_t::exit_before_register},
  {"never_register", stand_in_fault_t::never_register},
  {"refuse_version_check", stand_in_fault_t::refuse_version_check},
  {"die_in_run", stand_in_fault_t::die_in_run},
  {"fail_first_api_version", stand_in_fault_t::fail_first_api_version},
  {"refuse_first_stop", stand_in_fault_t::refuse_first_stop},
  {"long_answers", stand_in_fault_t::long_answers},
  {"negative_counts", stand_in_fault_t::negative_counts},
  {"growing_counts", stand_in_fault_t::growing_counts},
  {"huge_name_list", stand_in_fault_t::huge_name_list},
  {"zero_code_errors", stand_in_fault_t::zero_code_errors},
};

// "MAJOR.MINOR", two whole numbers.
bool read_version (std::string_view text, Orvapi_version_t &version)
{
  const char *end = text.data () + text.size ();
  int major = -1, minor = -1;
  // Example: "0.9" parses 0, stops at the dot, then parses 9 with nothing left over. "1", "1.",
  // "1.2.3", "0.9 ", "+1.2" and "-1.2" are all refused.
  auto [dot, major_error] = std::from_chars (text.data (), end, major);
  if (major_error != std::errc () || dot == end || *dot != '.')
    return false;
  auto [last, minor_error] = std::from_chars (dot + 1, end, minor);
  if (minor_error != std::errc () || last != end || major < 0 || minor < 0)
    return false;
  version = Orvapi_version_t (major, minor);
  return true;
}

// A pause in milliseconds (0 to 10000) from the environment variable
// `name`, when set; `error` names a value that is none.
void read_pause (const char *name, std::chrono::milliseconds &pause, std::string &error)
{
  const char *value = std::getenv (name);
  // Unset or empty leaves the default pause in place and reports nothing.
  if (!value || !*value)
    return;
  std::string_view text (value);
  int ms = -1;
  auto [end, failed] = std::from_chars (text.data (), text.data () + text.size (), ms);
  // The whole value must be a number: "250" is 250 ms. "250ms", "-5" and "10001" are refused, and
  // the pause keeps its default.
  if (failed != std::errc () || end != text.data () + text.size () || ms < 0 || ms > 10000)
    error = std::string (name) + " must be 0 to 10000: " + shown_setting_value (text);
  else
    pause = std::chrono::milliseconds (ms);
}

}

stand_in_switches_t read_stand_in_switches ()
{
  stand_in_switches_t switches;
  if (const char *fault = std::getenv ("ORVANE_STAND_IN_FAULT"); fault && *fault)
    {
      std::string_view name (fault);
      auto known = std::find_if (std::begin (fault_names), std::end (fault_names),
                                 [&] (const fault_name_t &entry) { return name == entry.name; });
      if (known != std::end (fault_names))
        switches.fault = known->fault;
      else
        switches.error = "unknown ORVANE_STAND_IN_FAULT: " + shown_setting_value (name);
    }
  read_pause ("ORVANE_STAND_IN_STEP_MS", switches.step_pause, switches.error);
  read_pause ("ORVANE_STAND_IN_REGISTER_MS", switches.register_pause, switches.error);
  read_pause ("ORVANE_STAND_IN_CLOSED_QUESTION_MS", switches.closed_question_pause, switches.error);
  if (const char *text = std::getenv ("ORVANE_STAND_IN_API_VERSION"); text && *text)
    {
      Orvapi_version_t version;
      // A version is taken only inside the range from the dispatcher's lowest required version to
      // the library's own. Both ends are accepted, because only a strictly lower or strictly
      // higher version fails.
      if (!read_version (text, version) || version < default_required_dispatcher_api_version ()
          || rmt_api_version () < version)
        switches.error = "ORVANE_STAND_IN_API_VERSION must be a version from "
                         + version_to_text (default_required_dispatcher_api_version ()) + " to "
                         + version_to_text (rmt_api_version ()) + ": " + shown_setting_value (text);
      else
        switches.api_version = version;
    }
  if (const char *text = std::getenv ("ORVANE_STAND_IN_GUI_WINDOWS"); text && *text)
    {
      std::string_view value (text);
      // Only the exact words yes and no are taken; "Yes" or "1" keep the default and are reported.
      if (value == "yes" || value == "no")
        switches.gui_windows = value == "yes";
      else
        switches.error = "ORVANE_STAND_IN_GUI_WINDOWS must be yes or no: " + shown_setting_value (value);
    }
  return switches;
}

bool job_version_knows_event (const Orvapi_version_t &api_version, int32_t event_id)
{
  // Every other event is known at any version. These two need 0.9 or later, so a 0.8 job refuses
  // them while a 0.9 job knows them.
  bool since_0_9 = event_id == RMT_EVENT_GET_SC_DENSITIES_OF_MAX_RATES || event_id == RMT_EVENT_GET_COMPOSITION_OF_MAX_RATES;
  return !since_0_9 || !(api_version < Orvapi_version_t (0, 9));
}

// Maps each of the two refuse-once faults to the event it refuses; every other fault, none
// included, gives -1.
int32_t once_refused_event (stand_in_fault_t fault)
{
  switch (fault)
    {
    case stand_in_fault_t::fail_first_api_version:
      return RMT_EVENT_API_VERSION;
    case stand_in_fault_t::refuse_first_stop:
      return RMT_EVENT_STOP;
    default:
      return -1;
    }
}
