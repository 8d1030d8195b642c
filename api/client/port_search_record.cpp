/*
 * Collects the ports a search could not use as runs of consecutive ports sharing one reason, and
 * renders those runs as a single line.
 */
#include "api/client/port_search_record.h"

#include <fmt/format.h>

void port_search_record_t::add (int32_t port, const std::string &reason)
{
  // A repeated or gapped port, or a changed reason, starts a new run.
  if (!runs.empty () && runs.back ().last + 1 == port && runs.back ().reason == reason)
    runs.back ().last = port;
  else
    runs.push_back ({port, port, reason});
}

std::string port_search_record_t::text () const
{
  std::string told;
  for (const run_t &run : runs)
    {
      if (!told.empty ())
        told += "; ";
      told += run.first == run.last ? fmt::format ("port {}: {}", run.first, run.reason)
                                    : fmt::format ("ports {} to {}: {}", run.first, run.last, run.reason);
    }
  return told;
}
