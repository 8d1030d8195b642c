#pragma once

#include "events/gui_ext_api_events.h"
#include "protocol/events/event_class_list.h"

// The classes of the external-GUI group (events/gui_ext_api_events.h).

#define RMT_GUI_EXT_API_EVENT_CLASSES(X)                          \
  X (rmt_event_external_start_graphical_document)                 \
  X (rmt_event_external_launch_job_on_cluster_in_remote_gui)      \
  X (rmt_event_external_is_job_on_cluster_in_remote_gui_finished) \
  X (rmt_event_external_stop_job_in_remote_gui)                   \
  X (rmt_event_is_document_closed)                                \
  X (rmt_event_external_ask_to_close)                             \
  X (rmt_event_external_run)                                      \
  X (rmt_event_external_pause)

using rmt_gui_ext_api_event_classes = RMT_EVENT_CLASS_LIST (RMT_GUI_EXT_API_EVENT_CLASSES);
