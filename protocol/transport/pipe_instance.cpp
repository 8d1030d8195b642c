/*
 * Finds the pipe loop's instance for a connection id by binary search over the (id, index) pairs,
 * which must stay sorted by id for the search to work.
 */
#include "protocol/transport/pipe_instance.h"

#include <algorithm>

pipe_instance_t *rmt_pipe_instance_table_t::find_instance (int32_t connection_id)
{
  auto entry = std::lower_bound (connections.begin (), connections.end (), connection_id,
                                 [] (const std::pair<int32_t, int32_t> &pair, int32_t id)
                                 { return pair.first < id; });
  if (entry == connections.end () || entry->first != connection_id)
    return nullptr;
  // A stored index outside 0 to instance_count - 1 names no instance and gives null, the same as
  // an unknown id.
  if (entry->second < 0 || entry->second >= instance_count)
    return nullptr;
  return &instances[static_cast<size_t> (entry->second)];
}
