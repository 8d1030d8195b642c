/*
 * Checks that the event groups share out the ids without overlap and agree with the wire table and
 * the class lists, then that the registered groups build events by id. The first test puts every
 * group's created ids into one set, where a failed insert marks an id claimed twice. It then
 * compares that set with the table's ids and with the listed classes' ids. The second test
 * registers the groups and looks ids up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "event_class_checks.h"
#include "events/dispatcher_group.h"
#include "events/gui_con_ext_api_group.h"
#include "events/gui_ext_api_events.h"
#include "protocol/events/base_events.h"
#include "support/event_class_lists.h"

TEST (event_groups, every_id_has_at_most_one_class_one_layout_and_one_listed_class)
{
  std::vector<std::unique_ptr<rmt_event_group_t>> groups;
  groups.push_back (std::make_unique<rmt_gui_ext_api_group_t> ());
  groups.push_back (std::make_unique<rmt_dispatcher_group_t> ());
  groups.push_back (std::make_unique<rmt_gui_con_ext_api_group_t> ());
  groups.push_back (std::make_unique<rmt_base_group_t> ());

  std::set<int> created;
  for (const auto &group : groups)
    for (int id : event_test::created_ids (*group))
      EXPECT_TRUE (created.insert (id).second) << "id " << id << " in two groups";
  // The four groups together create 116 distinct ids. Adding an event means raising this count
  // along with adding a wire table row and a class list entry, or the comparisons below fail.
  EXPECT_EQ (created.size (), 116u);

  std::set<int> laid_out;
  for (const event_test::wire_layout &layout : event_test::wire_layouts)
    EXPECT_TRUE (laid_out.insert (layout.id).second) << layout.id;
  EXPECT_EQ (laid_out, created);

  // The class lists that the pattern checks run over hold every class once.
  std::set<int> listed;
  event_test::for_each_class (event_classes::all {}, [&]<class E> () {
    EXPECT_TRUE (listed.insert (E::event_id).second) << rmt_event_name (E::event_id);
  });
  EXPECT_EQ (listed, created);
}

// The library's initialisation order; lookup takes the first group that knows
// an id.
TEST (event_groups, registered_groups_create_incoming_events_by_id)
{
  register_gui_ext_api_event_group ();
  register_dispatcher_event_group ();
  register_gui_con_ext_api_event_group ();
  register_base_event_group ();

  struct lookup_case
  {
    int id;
    bool known;
  };
  // Unknown ids include gaps between known ones, ids past the highest, and -1. For a known id, the
  // created event must also carry that same id.
  const lookup_case cases[] = {
    {0, true},    {2, true},    {19, true},   {49, true},   {70, true},   {84, true},  {131, true},
    {145, true},  {158, true},  {170, true},  {3, false},   {41, false},  {57, false}, {134, false},
    {160, false}, {165, false}, {189, false}, {190, false}, {-1, false},
  };
  for (const lookup_case &c : cases)
    {
      SCOPED_TRACE (c.id);
      rmt_event_p event = create_event_by_id (c.id);
      EXPECT_EQ (event != nullptr, c.known);
      if (event)
        {
          EXPECT_EQ (event->id, c.id);
        }
    }
}
