/*
 * Tests the two-way table between event ids and names. Ids without a name give the empty text,
 * never null. Unknown names give rmt_event_id_count. Exactly 181 ids below that count are named,
 * and lookups from several threads agree.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "protocol/wire/event_ids.h"

namespace
{

struct event_case
{
  int32_t id;
  const char *name;
};

// Names that are easy to get wrong: misspellings, double underscores, the
// ends of the table and ids next to gaps.
const event_case named_events[] = {
  {0, "RMT_EVENT_ERROR"},
  {9, "RMT_EVENT_GET_MAIN_WINDOW_SETTINGS"},
  {11, "RMT_EVENT_RUN_TO_DATE"},
  {54, "RMT_EVENT_CHANGE_QUEUE_OF_JOB"},
  {57, "RMT_EVENT_GET_PYTHONLIB_CONFIG"},
  {62, "RMT_EVENT_OPEN_DOCUMENT"},
  {84, "RMT_EVENT_GET_WELL_PARAMS"},
  {116, "RMT_EVENT_BLACK_OIL__GET_SC_DENSITIES"},
  {124, "RMT_EVENT_ISOTHERM_COMPOS__GET_COMPONENT_BINARY_INTERACTION_COEFFICIENTS"},
  {131, "RMT_EVENT_REGISTER_ACTOR"},
  {157, "RMT_EVENT_GET_LOCAL_DISPATHCER_LOGS"},
  {179, "RMT_EVENT_CLOSE_VX_PROJECT_FOR_HM"},
  {181, "RMT_EVENT_HMP_OPENED_FROM_VX__IS_CLOSED__HM_MW"},
  {188, "RMT_EVENT_RELOAD_VX_FOR_HMP__MW_VX"},
};

}

TEST (event_ids, names_of_listed_ids)
{
  for (const event_case &c : named_events)
    {
      SCOPED_TRACE (c.id);
      EXPECT_STREQ (rmt_event_name (c.id), c.name);
      EXPECT_EQ (rmt_event_id_by_name (c.name), c.id);
    }
  EXPECT_EQ (RMT_EVENT_GET_LOCAL_DISPATHCER_LOGS, 157);
  EXPECT_EQ (RMT_EVENT_MODEL_PATH, 22);
}

TEST (event_ids, ids_without_a_name_give_the_empty_text)
{
  // Negative ids, ids in gaps of the table and ids past its end all return a non-null empty
  // string.
  for (int32_t id : {-1, -190, 10, 55, 56, 58, 59, 60, 61, 180, 189, 190, 191, 1000})
    {
      SCOPED_TRACE (id);
      const char *name = rmt_event_name (id);
      ASSERT_NE (name, nullptr);
      EXPECT_STREQ (name, "");
    }
}

TEST (event_ids, every_name_leads_back_to_its_id)
{
  int named = 0;
  // Walks every id below the count, skips unnamed ones, and checks that each name leads back to
  // its own id.
  for (int32_t id = 0; id < rmt_event_id_count; id++)
    {
      std::string name = rmt_event_name (id);
      if (name.empty ())
        continue;
      named++;
      EXPECT_EQ (rmt_event_id_by_name (name), id) << name;
    }
  EXPECT_EQ (named, 181);
}

TEST (event_ids, unknown_names_give_the_count)
{
  // Matching is exact: case, leading or trailing blanks and a bare prefix all fail. "DISPATCHER"
  // differs from the listed spelling "DISPATHCER" and so finds nothing.
  for (const char *name : {"", "rmt_event_error", "RMT_EVENT_ERROR ", " RMT_EVENT_ERROR",
                           "RMT_EVENT_GET_LOCAL_DISPATCHER_LOGS", "RMT_EVENT"})
    EXPECT_EQ (rmt_event_id_by_name (name), rmt_event_id_count) << '"' << name << '"';
  // A name followed by a NUL is another name.
  EXPECT_EQ (rmt_event_id_by_name (std::string_view ("RMT_EVENT_STOP\0", 15)), rmt_event_id_count);
}

TEST (event_ids, concurrent_lookups_agree)
{
  std::vector<std::thread> threads;
  // Each of the eight threads writes only its own slot, and every slot must end up holding 84.
  std::vector<int32_t> found (8, -1);
  for (size_t i = 0; i < found.size (); i++)
    threads.emplace_back ([&found, i] { found[i] = rmt_event_id_by_name ("RMT_EVENT_GET_WELL_PARAMS"); });
  for (std::thread &t : threads)
    t.join ();
  for (int32_t id : found)
    EXPECT_EQ (id, 84);
}
