/*
 * Maps event ids to names through a table filled at compile time from RMT_EVENT_ID_TABLE. Names
 * map back to ids through a map built from the same table on first use.
 */
#include "protocol/wire/event_ids.h"

#include "protocol/wire/name_value_map.h"

namespace
{

// Indexed by id; unlisted ids hold null.
struct event_name_table_t
{
  const char *names[rmt_event_id_count] = {};

  constexpr event_name_table_t ()
  {
#define RMT_EVENT_NAME_TABLE_ENTRY(id, name) names[id] = #name;
    RMT_EVENT_ID_TABLE (RMT_EVENT_NAME_TABLE_ENTRY)
#undef RMT_EVENT_NAME_TABLE_ENTRY
  }
};

constexpr event_name_table_t event_name_table;

}

const char *rmt_event_name (int32_t id)
{
  if (id < 0 || id >= rmt_event_id_count)
    return "";
  const char *name = event_name_table.names[id];
  return name ? name : "";
}

int32_t rmt_event_id_by_name (std::string_view name)
{
  static const name_value_map_t ids = build_name_value_map (rmt_event_name, 0, rmt_event_id_count);
  // An unknown name returns rmt_event_id_count, and so does an empty one, because empty names are
  // never inserted.
  return ids.find (name, rmt_event_id_count);
}
