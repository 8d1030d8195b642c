/*
 * Explicitly instantiates rmt_event_class for each of the twelve well-control classes, with the
 * template's default remaining arguments. The members defined in the included implementation
 * header are therefore compiled here for these types.
 */
#include "events/well_control_events.h"

#include "protocol/event_class_impl.h"

template class rmt_event_class<rmt_event_set_new_well_statuses>;
template class rmt_event_class<rmt_event_set_producer_targets>;
template class rmt_event_class<rmt_event_enable_producer_limits>;
template class rmt_event_class<rmt_event_disable_producer_limits>;
template class rmt_event_class<rmt_event_disable_all_limits>;
template class rmt_event_class<rmt_event_set_injector_phases>;
template class rmt_event_class<rmt_event_set_injector_targets>;
template class rmt_event_class<rmt_event_enable_injector_limits>;
template class rmt_event_class<rmt_event_disable_injector_limits>;
template class rmt_event_class<rmt_event_set_injected_gas_composition>;
template class rmt_event_class<rmt_event_set_well_efficiency_factors>;
template class rmt_event_class<rmt_event_check_new_controls>;
