#pragma once

#include "events/ipr_events.h"
#include "events/job_control_events.h"
#include "events/local_queue_events.h"
#include "events/static_data_events.h"
#include "events/well_control_events.h"
#include "events/well_query_events.h"
#include "protocol/events/event_class_list.h"

// The classes of the GUI-connection group (events/gui_con_ext_api_group.h),
// by the header that declares them.

// Job control.
#define RMT_JOB_CONTROL_EVENT_CLASSES(X) \
  X (rmt_event_stop)                     \
  X (rmt_event_run_to_date)              \
  X (rmt_event_current_step)             \
  X (rmt_event_total_steps)              \
  X (rmt_event_get_time_moment)          \
  X (rmt_event_state)                    \
  X (rmt_event_get_objects_count)        \
  X (rmt_event_get_objects_names)

using rmt_job_control_event_classes = RMT_EVENT_CLASS_LIST (RMT_JOB_CONTROL_EVENT_CLASSES);

// Well data queries.
#define RMT_WELL_QUERY_EVENT_CLASSES(X)        \
  X (rmt_event_get_well_statuses)              \
  X (rmt_event_get_well_first_active_statuses) \
  X (rmt_event_get_producer_targets)           \
  X (rmt_event_get_producer_enabled_limits)    \
  X (rmt_event_get_producer_limit_values)      \
  X (rmt_event_get_injector_targets)           \
  X (rmt_event_get_injector_phases)            \
  X (rmt_event_get_injector_enabled_limits)    \
  X (rmt_event_get_injector_limit_values)      \
  X (rmt_event_get_well_efficiency_factors)    \
  X (rmt_event_get_well_params)                \
  X (rmt_event_get_well_params_by_mnemonics)   \
  X (rmt_event_get_component_well_params)

using rmt_well_query_event_classes = RMT_EVENT_CLASS_LIST (RMT_WELL_QUERY_EVENT_CLASSES);

// Well controls.
#define RMT_WELL_CONTROL_EVENT_CLASSES(X)    \
  X (rmt_event_set_new_well_statuses)        \
  X (rmt_event_set_producer_targets)         \
  X (rmt_event_enable_producer_limits)       \
  X (rmt_event_disable_producer_limits)      \
  X (rmt_event_disable_all_limits)           \
  X (rmt_event_set_injector_phases)          \
  X (rmt_event_set_injector_targets)         \
  X (rmt_event_enable_injector_limits)       \
  X (rmt_event_disable_injector_limits)      \
  X (rmt_event_set_injected_gas_composition) \
  X (rmt_event_set_well_efficiency_factors)  \
  X (rmt_event_check_new_controls)

using rmt_well_control_event_classes = RMT_EVENT_CLASS_LIST (RMT_WELL_CONTROL_EVENT_CLASSES);

// IPR, thermal and region queries.
#define RMT_IPR_EVENT_CLASSES(X)                      \
  X (rmt_event_set_number_of_ipr_points)              \
  X (rmt_event_get_number_of_ipr_points)              \
  X (rmt_event_get_rate_bhp_ipr)                      \
  X (rmt_event_get_specific_rate_bhp_ipr)             \
  X (rmt_event_get_max_rates)                         \
  X (rmt_event_get_sc_densities_of_max_rates)         \
  X (rmt_event_get_composition_of_max_rates)          \
  X (rmt_event_set_inj_phases_for_ipr_shut_wells)     \
  X (rmt_event_get_injector_set_thermal_parameters)   \
  X (rmt_event_get_injector_thermal_parameter_values) \
  X (rmt_event_set_injector_thermal_parameters)       \
  X (rmt_event_get_well_pvt_regions)                  \
  X (rmt_event_get_well_eos_regions)

using rmt_ipr_event_classes = RMT_EVENT_CLASS_LIST (RMT_IPR_EVENT_CLASSES);

// Static model data.
#define RMT_STATIC_DATA_EVENT_CLASSES(X)                                       \
  X (rmt_event_get_math_model_type)                                            \
  X (rmt_event_get_phase_presence)                                             \
  X (rmt_event_get_unit_system)                                                \
  X (rmt_event_get_number_of_pvt_regions)                                      \
  X (rmt_event_black_oil__get_sc_densities)                                    \
  X (rmt_event_compos__get_number_of_water_components)                         \
  X (rmt_event_compos__get_water_component_names)                              \
  X (rmt_event_compos__get_number_of_hydrocarbon_components)                   \
  X (rmt_event_compos__get_hc_component_names)                                 \
  X (rmt_event_compos__get_number_of_eos_regions)                              \
  X (rmt_event_isotherm_compos__get_eos_types)                                 \
  X (rmt_event_compos__get_component_properties)                               \
  X (rmt_event_isotherm_compos__get_component_binary_interaction_coefficients) \
  X (rmt_event_compos__is_miscible_option_enabled)                             \
  X (rmt_event_compos__get_water_sc_densities)                                 \
  X (rmt_event_get_default_bhp_limits)

using rmt_static_data_event_classes = RMT_EVENT_CLASS_LIST (RMT_STATIC_DATA_EVENT_CLASSES);

// The local queue manager.
#define RMT_LOCAL_QUEUE_EVENT_CLASSES(X)      \
  X (rmt_event_get_local_dispatcher_features) \
  X (rmt_event_get_main_window_actor_id)      \
  X (rmt_event_start_gui_window)              \
  X (rmt_event_get_local_dispathcer_logs)     \
  X (rmt_event_external_get_gui_document_process_id)

using rmt_local_queue_event_classes = RMT_EVENT_CLASS_LIST (RMT_LOCAL_QUEUE_EVENT_CLASSES);

using rmt_gui_con_ext_api_event_classes =
  rmt_joined_event_class_lists_t<rmt_job_control_event_classes, rmt_well_query_event_classes,
                                 rmt_well_control_event_classes, rmt_ipr_event_classes, rmt_static_data_event_classes,
                                 rmt_local_queue_event_classes>;
