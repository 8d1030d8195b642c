#include "stand_in/fault_switch.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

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
  return switches;
}
