#pragma once

#include <tuple>
#include <type_traits>

#include "events/dispatcher_classes.h"
#include "events/gui_con_ext_api_classes.h"
#include "events/gui_ext_api_classes.h"
#include "protocol/events/base_event_classes.h"

// A request seen as its own event class, for the checks that walk every
// variable of a request (request_numbers.h, request_size.h). Header only.

// The classes of the event groups the stand-in registers.
using stand_in_event_classes
  = rmt_joined_event_class_lists_t<rmt_gui_con_ext_api_event_classes, rmt_gui_ext_api_event_classes,
                                   rmt_dispatcher_event_classes, rmt_base_event_classes>;

namespace stand_in_listed_detail
{

template <class... E, class Visit>
bool visit_listed (rmt_event_class_list<E...>, const rmt_event_t &request, Visit &visit)
{
  bool visited = false;
  auto try_class = [&] (auto *type) {
    using event_t = std::remove_pointer_t<decltype (type)>;
    if (request.id != event_t::event_id)
      return false;
    if (const auto *event = dynamic_cast<const event_t *> (&request))
      {
        visit (*event);
        visited = true;
      }
    return true;
  };
  (void) (try_class (static_cast<E *> (nullptr)) || ...);
  return visited;
}

}

// Calls visit (the request as its own class) when it is of one of those
// classes and returns true; false, with nothing called, for any other.
template <class Visit>
bool visit_as_listed_class (const rmt_event_t &request, Visit &&visit)
{
  return stand_in_listed_detail::visit_listed (stand_in_event_classes (), request, visit);
}

// Calls visit (event, field) for each variable of the class in wire order,
// request and answer values alike, until one returns false; whether every
// call returned true.
template <class Event, class Visit>
bool for_each_variable (const Event &event, Visit &&visit)
{
  return std::apply ([&] (const auto &...field) { return (visit (event, field) && ...); }, Event::fields ());
}
