// The line a port search tells of the ports it could not use.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "api/client/port_search_record.h"

namespace
{

TEST (port_search_record, tells_runs_of_ports_in_a_row_with_the_same_reason)
{
  const std::string taken = "Address already in use", denied = "Permission denied";
  const struct
  {
    std::vector<std::pair<int32_t, std::string>> ports;
    const char *told;
  } cases[] = {
    {{}, ""},
    {{{65535, taken}}, "port 65535: Address already in use"},
    {{{5555, taken}, {5556, taken}, {5557, taken}}, "ports 5555 to 5557: Address already in use"},
    {{{1022, denied}, {1023, denied}, {1024, taken}, {1025, taken}, {1026, denied}},
     "ports 1022 to 1023: Permission denied; ports 1024 to 1025: Address already in use; port 1026: Permission "
     "denied"},
    // Not in a row (a search never skips one, but the record does not
    // join them): runs of their own.
    {{{7000, taken}, {7002, taken}}, "port 7000: Address already in use; port 7002: Address already in use"},
  };
  for (const auto &c : cases)
    {
      port_search_record_t record;
      for (const auto &[port, reason] : c.ports)
        record.add (port, reason);
      EXPECT_EQ (record.text (), c.told);
      EXPECT_EQ (record.empty (), c.ports.empty ()) << c.told;
    }
}

}
