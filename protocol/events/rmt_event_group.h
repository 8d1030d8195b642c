#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "protocol/events/rmt_event.h"

// A factory for the events of a set of ids. Each id belongs to at most one
// group.
class rmt_event_group_t
{
public:
  virtual ~rmt_event_group_t () = default;
  // A new event of the class of that id, built with its defaults; null when
  // the id is not the group's.
  virtual rmt_event_p create (int32_t id) const = 0;
};

// The process-wide ordered list of registered groups. Filled during the
// library's initialisation, before any connection thread exists; read
// without a lock afterwards. Created on first use (thread-safe) and
// destroyed, with every group in it, at process exit.
class rmt_event_group_registry_t
{
public:
  // Appends the group; a group registered twice is kept twice (lookup still
  // takes the first group that knows an id).
  void append (std::unique_ptr<rmt_event_group_t> group);
  // Asks the groups in registration order and returns the first event
  // created; null when no group knows the id (the caller reports
  // RMT_ERROR_UNSUPPORTED_EVENT).
  rmt_event_p create (int32_t id) const;
  size_t size () const { return groups.size (); }

private:
  std::vector<std::unique_ptr<rmt_event_group_t>> groups;
};

rmt_event_group_registry_t &rmt_event_groups ();

// rmt_event_groups ().create (id).
rmt_event_p create_event_by_id (int32_t id);
