#pragma once

// Every event class of the protocol, by the file that declares it, as type
// lists for checks that run over many classes. Header only; no gtest.

#include "events/dispatcher_job_events.h"
#include "events/dispatcher_queue_events.h"
#include "events/gui_ext_api_events.h"
#include "events/ipr_events.h"
#include "events/job_control_events.h"
#include "events/local_queue_events.h"
#include "events/static_data_events.h"
#include "events/well_control_events.h"
#include "events/well_query_events.h"
#include "protocol/base_events.h"

namespace event_classes
{

template <class... E>
struct list
{
};

template <class... L>
struct joined;

template <class... E>
struct joined<list<E...>>
{
  using type = list<E...>;
};

template <class... A, class... B, class... L>
struct joined<list<A...>, list<B...>, L...>
{
  using type = typename joined<list<A..., B...>, L...>::type;
};

// Base events and the actor-type and version handshake.
using base = list<
  rmt_event_error,
  rmt_event_notification,
  rmt_event_api_version,
  rmt_event_orvn_version,
  rmt_event_set_job_id,
  rmt_event_check_api_version,
  rmt_event_register_actor>;

// Job control.
using job_control = list<
  rmt_event_stop,
  rmt_event_run_to_date,
  rmt_event_current_step,
  rmt_event_total_steps,
  rmt_event_get_time_moment,
  rmt_event_state,
  rmt_event_get_objects_count,
  rmt_event_get_objects_names>;

// Well data queries.
using well_query = list<
  rmt_event_get_well_statuses,
  rmt_event_get_well_first_active_statuses,
  rmt_event_get_producer_targets,
  rmt_event_get_producer_enabled_limits,
  rmt_event_get_producer_limit_values,
  rmt_event_get_injector_targets,
  rmt_event_get_injector_phases,
  rmt_event_get_injector_enabled_limits,
  rmt_event_get_injector_limit_values,
  rmt_event_get_well_efficiency_factors,
  rmt_event_get_well_params,
  rmt_event_get_well_params_by_mnemonics,
  rmt_event_get_component_well_params>;

// Well controls.
using well_control = list<
  rmt_event_set_new_well_statuses,
  rmt_event_set_producer_targets,
  rmt_event_enable_producer_limits,
  rmt_event_disable_producer_limits,
  rmt_event_disable_all_limits,
  rmt_event_set_injector_phases,
  rmt_event_set_injector_targets,
  rmt_event_enable_injector_limits,
  rmt_event_disable_injector_limits,
  rmt_event_set_injected_gas_composition,
  rmt_event_set_well_efficiency_factors,
  rmt_event_check_new_controls>;

// IPR, thermal and region queries.
using ipr = list<
  rmt_event_set_number_of_ipr_points,
  rmt_event_get_number_of_ipr_points,
  rmt_event_get_rate_bhp_ipr,
  rmt_event_get_specific_rate_bhp_ipr,
  rmt_event_get_max_rates,
  rmt_event_get_sc_densities_of_max_rates,
  rmt_event_get_composition_of_max_rates,
  rmt_event_set_inj_phases_for_ipr_shut_wells,
  rmt_event_get_injector_set_thermal_parameters,
  rmt_event_get_injector_thermal_parameter_values,
  rmt_event_set_injector_thermal_parameters,
  rmt_event_get_well_pvt_regions,
  rmt_event_get_well_eos_regions>;

// Static model data.
using static_data = list<
  rmt_event_get_math_model_type,
  rmt_event_get_phase_presence,
  rmt_event_get_unit_system,
  rmt_event_get_number_of_pvt_regions,
  rmt_event_black_oil__get_sc_densities,
  rmt_event_compos__get_number_of_water_components,
  rmt_event_compos__get_water_component_names,
  rmt_event_compos__get_number_of_hydrocarbon_components,
  rmt_event_compos__get_hc_component_names,
  rmt_event_compos__get_number_of_eos_regions,
  rmt_event_isotherm_compos__get_eos_types,
  rmt_event_compos__get_component_properties,
  rmt_event_isotherm_compos__get_component_binary_interaction_coefficients,
  rmt_event_compos__is_miscible_option_enabled,
  rmt_event_compos__get_water_sc_densities,
  rmt_event_get_default_bhp_limits>;

// Local queue manager.
using local_queue = list<
  rmt_event_get_local_dispatcher_features,
  rmt_event_get_main_window_actor_id,
  rmt_event_start_gui_window,
  rmt_event_get_local_dispathcer_logs,
  rmt_event_external_get_gui_document_process_id>;

// External GUI.
using gui_ext = list<
  rmt_event_external_start_graphical_document,
  rmt_event_external_launch_job_on_cluster_in_remote_gui,
  rmt_event_external_is_job_on_cluster_in_remote_gui_finished,
  rmt_event_external_stop_job_in_remote_gui,
  rmt_event_is_document_closed,
  rmt_event_external_ask_to_close,
  rmt_event_external_run,
  rmt_event_external_pause>;

// Dispatcher: queues and qstat.
using dispatcher_queue = list<
  rmt_event_get_calc_jobs,
  rmt_event_queue_job_ids,
  rmt_event_qstat_job_name,
  rmt_event_qstat_user_name,
  rmt_event_qstat_mpi_nodes,
  rmt_event_qstat_status,
  rmt_event_qstat_queue,
  rmt_event_get_queues,
  rmt_event_queue_load_listen,
  rmt_event_get_default_gpu_count,
  rmt_event_get_job_manager_type,
  rmt_event_queue_total_nodes_listen,
  rmt_event_get_start_script,
  rmt_event_get_kill_script,
  rmt_event_get_change_queue_script,
  rmt_event_get_default_thread_count,
  rmt_event_get_custom_thread_count_for_queues,
  rmt_event_get_default_node_count,
  rmt_event_get_default_queue,
  rmt_event_qstat_listen,
  rmt_event_get_dispatcher_updates,
  rmt_event_get_self_actor_id>;

// Dispatcher: job start, authentication and versions.
using dispatcher_job = list<
  rmt_event_start_job,
  rmt_event_start_job_get_stdouterr,
  rmt_event_launch_runorvn_sh,
  rmt_event_kill_job,
  rmt_event_change_queue_of_job,
  rmt_event_authenticate,
  rmt_event_authenticate_by_crypted_password,
  rmt_event_get_dispatcher_feature_list,
  rmt_event_get_version_suffix_list,
  rmt_event_get_user_version_suffix_list,
  rmt_event_get_version_ext_info,
  rmt_event_actor_finished>;

using all = joined<base, job_control, well_query, well_control, ipr, static_data, local_queue, gui_ext, dispatcher_queue, dispatcher_job>::type;

}
