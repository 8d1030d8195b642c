#pragma once

// The library's event class lists under short names, for checks that run
// over many classes: one list per header that declares classes, and all of
// them. Header only; no gtest.

#include "events/dispatcher_classes.h"
#include "events/gui_con_ext_api_classes.h"
#include "events/gui_ext_api_classes.h"
#include "protocol/events/base_event_classes.h"

namespace event_classes
{

template <class... E>
using list = rmt_event_class_list<E...>;

// joined<L...>::type: the classes of the lists, one after another.
template <class... L>
using joined = rmt_joined_event_class_lists<L...>;

using base = rmt_base_event_classes;
using job_control = rmt_job_control_event_classes;
using well_query = rmt_well_query_event_classes;
using well_control = rmt_well_control_event_classes;
using ipr = rmt_ipr_event_classes;
using static_data = rmt_static_data_event_classes;
using local_queue = rmt_local_queue_event_classes;
using gui_ext = rmt_gui_ext_api_event_classes;
using dispatcher_queue = rmt_dispatcher_queue_event_classes;
using dispatcher_job = rmt_dispatcher_job_event_classes;

using all = rmt_joined_event_class_lists_t<base, job_control, well_query, well_control, ipr, static_data, local_queue,
                                           gui_ext, dispatcher_queue, dispatcher_job>;

}
