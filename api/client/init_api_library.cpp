/*
 * Runs the library's one-time set-up under std::call_once: network start, then the four
 * event-group registrations in lookup order.
 */
#include "api/client/init_api_library.h"

#include <mutex>

#include "events/dispatcher_group.h"
#include "events/gui_con_ext_api_group.h"
#include "events/gui_ext_api_events.h"
#include "protocol/events/base_events.h"
#include "protocol/transport/network_init.h"

void init_api_library ()
{
  static std::once_flag once;
  std::call_once (once, [] {
    init_network ();
    register_gui_ext_api_event_group ();
    register_dispatcher_event_group ();
    register_gui_con_ext_api_event_group ();
    register_base_event_group ();
  });
}
