#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/vocabulary/api_version_text.h"
#include "protocol/wire/event_ids.h"
#include "protocol/connection/protocol_versions.h"
#include "stand_in/fault_switch.h"
#include "support/queue_dispatcher.h"

namespace
{

using dispatcher_test::scoped_environment;

// One case sets one environment variable to one value and gives the expected result.
struct switch_case
{
  const char *name;
  const char *variable;
  const char *value;
  // Part of the error text; empty when the value is good.
  const char *error;
};

// Errors are matched as substrings, so some cases give only the tail of the message, often just
// the quoted value.
const switch_case switch_cases[] = {
  {"fault", "ORVANE_STAND_IN_FAULT", "die_in_run", ""},
  {"fault_of_the_first_api_version", "ORVANE_STAND_IN_FAULT", "fail_first_api_version", ""},
  {"fault_of_the_first_stop", "ORVANE_STAND_IN_FAULT", "refuse_first_stop", ""},
  {"long_answers", "ORVANE_STAND_IN_FAULT", "long_answers", ""},
  {"negative_counts", "ORVANE_STAND_IN_FAULT", "negative_counts", ""},
  {"unknown_fault", "ORVANE_STAND_IN_FAULT", "explode", "unknown ORVANE_STAND_IN_FAULT: 'explode'"},
  // Control and non-ASCII bytes are escaped, as the library's setting texts
  // show them: the text reaches the client.
  {"fault_with_control_bytes", "ORVANE_STAND_IN_FAULT", "die\x1b[2J\n\xC3\xA9",
   "unknown ORVANE_STAND_IN_FAULT: 'die\\x1B[2J\\x0A\\xC3\\xA9'"},
  {"step_pause", "ORVANE_STAND_IN_STEP_MS", "250", ""},
  {"step_pause_too_long", "ORVANE_STAND_IN_STEP_MS", "10001", "ORVANE_STAND_IN_STEP_MS must be 0 to 10000: '10001'"},
  {"step_pause_with_a_tab", "ORVANE_STAND_IN_STEP_MS", "5\t", "ORVANE_STAND_IN_STEP_MS must be 0 to 10000: '5\\x09'"},
  {"register_pause", "ORVANE_STAND_IN_REGISTER_MS", "250", ""},
  {"register_pause_negative", "ORVANE_STAND_IN_REGISTER_MS", "-1", "ORVANE_STAND_IN_REGISTER_MS must be 0 to 10000"},
  {"api_version", "ORVANE_STAND_IN_API_VERSION", "0.8", ""},
  {"api_version_lowest", "ORVANE_STAND_IN_API_VERSION", "0.3", ""},
  {"api_version_own", "ORVANE_STAND_IN_API_VERSION", "0.9", ""},
  {"api_version_too_old", "ORVANE_STAND_IN_API_VERSION", "0.2",
   "ORVANE_STAND_IN_API_VERSION must be a version from 0.3 to 0.9: '0.2'"},
  {"api_version_newer_than_ours", "ORVANE_STAND_IN_API_VERSION", "1.0", "from 0.3 to 0.9: '1.0'"},
  {"api_version_without_minor", "ORVANE_STAND_IN_API_VERSION", "0", "from 0.3 to 0.9: '0'"},
  {"api_version_with_tail", "ORVANE_STAND_IN_API_VERSION", "0.8x", "from 0.3 to 0.9: '0.8x'"},
  {"api_version_negative", "ORVANE_STAND_IN_API_VERSION", "0.-8", "from 0.3 to 0.9: '0.-8'"},
};

class switches : public testing::TestWithParam<switch_case>
{
};

TEST_P (switches, are_read_or_refused_with_their_value)
{
  const switch_case &c = GetParam ();
  scoped_environment variable (c.variable, c.value);
  stand_in_switches_t read = read_stand_in_switches ();
  // The expected error is empty only for a good value, so a case with an empty text goes on to
  // check the parsed field.
  if (*c.error)
    {
      EXPECT_NE (read.error.find (c.error), std::string::npos) << read.error;
      return;
    }
  EXPECT_EQ (read.error, "");
  std::string variable_name = c.variable;
  if (variable_name == "ORVANE_STAND_IN_FAULT")
    {
      const std::map<std::string, stand_in_fault_t> faults = {
        {"die_in_run", stand_in_fault_t::die_in_run},
        {"fail_first_api_version", stand_in_fault_t::fail_first_api_version},
        {"refuse_first_stop", stand_in_fault_t::refuse_first_stop},
        {"long_answers", stand_in_fault_t::long_answers},
        {"negative_counts", stand_in_fault_t::negative_counts},
      };
      // at throws for a value missing from the map, so every good fault value in the table must
      // also appear here.
      EXPECT_EQ (read.fault, faults.at (c.value));
    }
  else if (variable_name == "ORVANE_STAND_IN_STEP_MS")
    EXPECT_EQ (read.step_pause, std::chrono::milliseconds (250));
  else if (variable_name == "ORVANE_STAND_IN_REGISTER_MS")
    EXPECT_EQ (read.register_pause, std::chrono::milliseconds (250));
  else
    EXPECT_EQ (version_to_text (read.api_version), c.value);
}

INSTANTIATE_TEST_SUITE_P (stand_in, switches, testing::ValuesIn (switch_cases),
                          [] (const auto &info) { return std::string (info.param.name); });

TEST (switches, defaults_to_the_library_api_version)
{
  // With no switch set, the version is the library's own and the register pause is zero.
  stand_in_switches_t read = read_stand_in_switches ();
  EXPECT_TRUE (read.api_version == rmt_api_version ());
  EXPECT_EQ (read.register_pause, std::chrono::milliseconds (0));
}

TEST (switches, refuse_the_first_of_one_request_each)
{
  EXPECT_EQ (once_refused_event (stand_in_fault_t::fail_first_api_version), RMT_EVENT_API_VERSION);
  EXPECT_EQ (once_refused_event (stand_in_fault_t::refuse_first_stop), RMT_EVENT_STOP);
  // -1 marks a fault that refuses no request once, as growing_counts does.
  EXPECT_EQ (once_refused_event (stand_in_fault_t::growing_counts), -1);
}

TEST (switches, an_older_job_knows_no_maximal_rate_densities_or_composition)
{
  const Orvapi_version_t old_job (0, 8), new_job (0, 9);
  for (int32_t id : {RMT_EVENT_GET_SC_DENSITIES_OF_MAX_RATES, RMT_EVENT_GET_COMPOSITION_OF_MAX_RATES})
    {
      EXPECT_FALSE (job_version_knows_event (old_job, id)) << id;
      EXPECT_TRUE (job_version_knows_event (new_job, id)) << id;
    }
  // The loop takes the event ids from RMT_EVENT_GET_WELL_STATUSES to
  // RMT_EVENT_GET_DEFAULT_BHP_LIMITS as one unbroken range; in it, only the two maximal-rate
  // events are unknown to a 0.3 job.
  for (int32_t id = RMT_EVENT_GET_WELL_STATUSES; id <= RMT_EVENT_GET_DEFAULT_BHP_LIMITS; ++id)
    {
      bool since_0_9 = id == RMT_EVENT_GET_SC_DENSITIES_OF_MAX_RATES || id == RMT_EVENT_GET_COMPOSITION_OF_MAX_RATES;
      EXPECT_EQ (job_version_knows_event (Orvapi_version_t (0, 3), id), !since_0_9) << id;
    }
}

}
