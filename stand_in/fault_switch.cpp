#include "stand_in/fault_switch.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "foundation/version_text.h"
#include "protocol/event_ids.h"

namespace
{

// "MAJOR.MINOR", two whole numbers.
bool read_version (std::string_view text, Orvapi_version_t &version)
{
  const char *end = text.data () + text.size ();
  int major = -1, minor = -1;
  auto [dot, major_error] = std::from_chars (text.data (), end, major);
  if (major_error != std::errc () || dot == end || *dot != '.')
    return false;
  auto [last, minor_error] = std::from_chars (dot + 1, end, minor);
  if (minor_error != std::errc () || last != end || major < 0 || minor < 0)
    return false;
  version = Orvapi_version_t (major, minor);
  return true;
}

}

stand_in_switches_t read_stand_in_switches ()
{
  stand_in_switches_t switches;
  if (const char *fault = std::getenv ("ORVANE_STAND_IN_FAULT"); fault && *fault)
    {
      std::string_view name (fault);
      if (name == "exit_before_register")
        switches.fault = stand_in_fault_t::exit_before_register;
      else if (name == "never_register")
        switches.fault = stand_in_fault_t::never_register;
      else if (name == "refuse_version_check")
        switches.fault = stand_in_fault_t::refuse_version_check;
      else if (name == "die_in_run")
        switches.fault = stand_in_fault_t::die_in_run;
      else if (name == "fail_first_api_version")
        switches.fault = stand_in_fault_t::fail_first_api_version;
      else if (name == "long_answers")
        switches.fault = stand_in_fault_t::long_answers;
      else if (name == "negative_counts")
        switches.fault = stand_in_fault_t::negative_counts;
      else if (name == "growing_counts")
        switches.fault = stand_in_fault_t::growing_counts;
      else if (name == "huge_name_list")
        switches.fault = stand_in_fault_t::huge_name_list;
      else if (name == "zero_code_errors")
        switches.fault = stand_in_fault_t::zero_code_errors;
      else
        switches.error = "unknown ORVANE_STAND_IN_FAULT: " + std::string (name);
    }
  if (const char *pause = std::getenv ("ORVANE_STAND_IN_STEP_MS"); pause && *pause)
    {
      std::string_view text (pause);
      int ms = -1;
      auto [end, error] = std::from_chars (text.data (), text.data () + text.size (), ms);
      if (error != std::errc () || end != text.data () + text.size () || ms < 0 || ms > 10000)
        switches.error = "ORVANE_STAND_IN_STEP_MS must be 0 to 10000: " + std::string (text);
      else
        switches.step_pause = std::chrono::milliseconds (ms);
    }
  if (const char *text = std::getenv ("ORVANE_STAND_IN_API_VERSION"); text && *text)
    {
      Orvapi_version_t version;
      if (!read_version (text, version) || version < default_required_dispatcher_api_version ()
          || rmt_api_version () < version)
        switches.error = "ORVANE_STAND_IN_API_VERSION must be a version from "
                         + version_to_text (default_required_dispatcher_api_version ()) + " to "
                         + version_to_text (rmt_api_version ()) + ": " + std::string (text);
      else
        switches.api_version = version;
    }
  return switches;
}

bool job_version_knows_event (const Orvapi_version_t &api_version, int32_t event_id)
{
  bool since_0_9 = event_id == RMT_EVENT_GET_SC_DENSITIES_OF_MAX_RATES || event_id == RMT_EVENT_GET_COMPOSITION_OF_MAX_RATES;
  return !since_0_9 || !(api_version < Orvapi_version_t (0, 9));
}
