#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a search for a free port met on the ports it could not use, told in
// one line of the log whose name the caller gave, instead of a log file of
// each port: the ports in ascending order, each with its reason, told as
// runs of ports in a row with the same reason. A value type.
class port_search_record_t
{
public:
  // A port past the last one added, with the system's reason ("Address
  // already in use").
  void add (int32_t port, const std::string &reason);
  bool empty () const { return runs.empty (); }
  // "ports 5555 to 5556: Address already in use; port 5557: Permission
  // denied"; empty for no port.
  std::string text () const;

private:
  struct run_t
  {
    int32_t first;
    int32_t last;
    std::string reason;
  };
  std::vector<run_t> runs;
};
