#pragma once

#include <cstdint>

#include "protocol/events/rmt_event_group.h"

// Creates the events of the GUI-connection group by id: job control, well
// data queries and controls, IPR, thermal and region events, static model
// data and the local queue manager's events (ids 2, 11, 14 to 17, 20, 21,
// 70, 74 to 127, 133, 156, 157, 170): the classes of
// events/gui_con_ext_api_classes.h.
class rmt_gui_con_ext_api_group_t final : public rmt_event_group_t
{
public:
  rmt_event_p create (int32_t id) const override;
};

// Appends one rmt_gui_con_ext_api_group_t to rmt_event_groups ().
void register_gui_con_ext_api_event_group ();
