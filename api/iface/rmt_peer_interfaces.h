/*
 * Groups a client's requests by the actor that receives them: one simulation job, one graphical
 * document, the main window, the local and the remote queue manager, and the dispatcher. Each
 * class passes its sender and a peer id to rmt_peer_link_t, and its methods send through that
 * base. The job and document interfaces make the base's api_version, orvn_version and state
 * public, the dispatcher interface only orvn_version, and the other three none. Answers arrive
 * through bound output pointers or arrays, a callback where one is taken, and the handle.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "api/iface/rmt_peer_link.h"
#include "events/dispatcher_job_events.h"
#include "events/dispatcher_queue_events.h"
#include "events/gui_ext_api_events.h"
#include "events/ipr_events.h"
#include "events/job_control_events.h"
#include "events/local_queue_events.h"
#include "events/start_params.h"
#include "events/static_data_events.h"
#include "foundation/time_moment.h"
#include "protocol/wire/api_enumerations.h"

// The six peer interfaces of a client: each turns a request method into the
// one event of the same name (rmt_event_<method>) for its peer, through the
// road of rmt_request_path.h. Contract of every method: rmt_peer_link_t.
//
// Argument shapes: an input list is rmt_in<T> {pointer, count}, an output
// list rmt_out<T> {pointer, capacity}; a count may be given as a product
// ({n, m}: n wells and m kinds, well by well). Enumeration outputs are
// int32_t arrays and values. Request values are taken in the order the
// method lists them, answer values are written in that order too.

// To a simulation job. The peer id is the job id; job 0 is -2 (0 names the
// dispatcher), a negative job id -1.
class rmt_iface_to_job_for_external_client_t final : public rmt_peer_link_t
{
public:
  // The job id given here is the only peer this object reaches, since the shared base offers no
  // setter; address another job with another object.
  rmt_iface_to_job_for_external_client_t (rmt_request_sender_t *client, int32_t job_id);

  using wells_t = rmt_in<int32_t>;
  using handle_t = rmt_request_handle_t *;

  using rmt_peer_link_t::api_version;
  using rmt_peer_link_t::orvn_version;
  using rmt_peer_link_t::state;

  // Job control.
  rmt_error_t check_api_version (Orvapi_version_t min_api_version, Orvapi_version_t cur_api_version,
                                 int32_t *result, handle_t handle);
  // A single int32_t answer, written through current_step; a null pointer still sends the request
  // but leaves the value uncopied.
  rmt_error_t current_step (int32_t *current_step, handle_t handle);
  // Sent as a request of its own, apart from current_step, so the two values come from different
  // answers.
  rmt_error_t total_steps (int32_t *total_steps, handle_t handle);
  // request_type goes out as the one request value; the moment is written through tm when the
  // answer is applied.
  rmt_error_t get_time_moment (orvn_api_time_moment_request_type_t request_type, orvn_api_time_moment_p *tm,
                               handle_t handle);
  // The date is copied into the event before this returns, so the caller may change or free it
  // afterwards.
  rmt_error_t run_to_date (const orvn_api_time_moment_p &date, handle_t handle);
  // A stop asked of a job launched through this client before it has
  // registered is kept until it does (send_request_once_started).
  rmt_error_t stop (rmt_event_stop::answer_callback_t callback, handle_t handle);
  // object_type is the one request value; the callback is attached to the event before it reaches
  // the sender.
  rmt_error_t get_objects_count (orvn_api_object_type_t object_type, int32_t *objects_count,
                                 rmt_event_get_objects_count::answer_callback_t callback, handle_t handle);
  // The array's capacity caps the answer: a longer list of names fails with 97 rather than writing
  // past it, so get_objects_count can size the array first.
  rmt_error_t get_objects_names (orvn_api_object_type_t object_type, rmt_out<Orvapi_string> object_names,
                                 rmt_event_get_objects_names::answer_callback_t callback, handle_t handle);

  // Well data.
  rmt_error_t get_well_statuses (wells_t well_ids, rmt_out<int32_t> well_statues, handle_t handle);
  // Enumeration outputs bind as int32_t; rmt_enum_output turns an array of an exported enumeration
  // with int underlying type into that storage.
  rmt_error_t get_well_first_active_statuses (wells_t well_ids, rmt_out<int32_t> first_active_statues,
                                              handle_t handle);
  // Same shape as get_well_statuses: one wells list in, one int32_t array out, bound by its
  // capacity.
  rmt_error_t get_producer_targets (wells_t well_ids, rmt_out<int32_t> producer_targets, handle_t handle);
  // For n wells and m limits the capacity can be written as the product {n, m}; it is multiplied
  // in 64 bits and refused with 46 if above the largest int.
  rmt_error_t get_producer_enabled_limits (wells_t well_ids, rmt_in<orvn_api_producer_limit_t> limits_to_ask,
                                           rmt_out<bool> limits_enabled, handle_t handle);
  // Like get_producer_enabled_limits, with double values in place of flags.
  rmt_error_t get_producer_limit_values (wells_t well_ids, rmt_in<orvn_api_producer_limit_t> limits_to_ask,
                                         rmt_out<double> limit_values, handle_t handle);
  rmt_error_t get_injector_targets (wells_t well_ids, rmt_out<int32_t> injector_targets, handle_t handle);
  rmt_error_t get_injector_phases (wells_t well_ids, rmt_out<int32_t> injector_phases, handle_t handle);
  // Mirrors get_producer_enabled_limits with the injector limit enumeration.
  rmt_error_t get_injector_enabled_limits (wells_t well_ids, rmt_in<orvn_api_injector_limit_t> limits_to_ask,
                                           rmt_out<bool> limits_enabled, handle_t handle);
  rmt_error_t get_injector_limit_values (wells_t well_ids, rmt_in<orvn_api_injector_limit_t> limits_to_ask,
                                         rmt_out<double> limit_values, handle_t handle);
  // A double array out; a null pointer with a valid capacity is allowed, and the answer's values
  // are then not copied.
  rmt_error_t get_well_efficiency_factors (wells_t well_ids, rmt_out<double> wefac_values, handle_t handle);
  // Two input lists, wells and parameter kinds; the output capacity can be the product {wells,
  // params}.
  rmt_error_t get_well_params (wells_t well_ids, rmt_in<orvn_api_well_parameter_t> params_to_ask,
                               rmt_out<double> param_values, handle_t handle);
  // Where the event stores orvn_string, each mnemonic is converted from its c_str text; each
  // counts as its length plus five bytes toward the size check made before copying.
  rmt_error_t get_well_params_by_mnemonics (wells_t well_ids, rmt_in<Orvapi_string> params_to_ask,
                                            rmt_out<double> param_values, handle_t handle);
  // Three input lists; a capacity of {wells, params, components} uses all three factors an element
  // count may hold.
  rmt_error_t get_component_well_params (wells_t well_ids,
                                         rmt_in<orvn_api_component_well_parameter_t> params_to_ask,
                                         rmt_in<int32_t> components, rmt_out<double> param_values,
                                         handle_t handle);
  rmt_error_t get_well_pvt_regions (wells_t well_ids, rmt_out<int32_t> pvt_regions, handle_t handle);
  rmt_error_t get_well_eos_regions (wells_t well_ids, rmt_out<int32_t> eos_regions, handle_t handle);

  // Well controls.
  rmt_error_t set_new_well_statuses (wells_t well_ids, rmt_in<orvn_api_well_status_t> new_well_statuses,
                                     handle_t handle);
  // Each enumeration input is copied element by element and, when the event stores another
  // enumeration type, converted by static_cast.
  rmt_error_t set_producer_targets (wells_t well_ids, rmt_in<orvn_api_producer_limit_t> new_targets,
                                    handle_t handle);
  // limits and limit_values are two separate lists, each checked on its own: a null one with a
  // count above 0 fails with 46.
  rmt_error_t enable_producer_limits (wells_t well_ids, rmt_in<orvn_api_producer_limit_t> limits,
                                      rmt_in<double> limit_values, handle_t handle);
  // Only the limit kinds are sent; disabling needs no values.
  rmt_error_t disable_producer_limits (wells_t well_ids, rmt_in<orvn_api_producer_limit_t> limits,
                                       handle_t handle);
  rmt_error_t disable_all_limits (wells_t well_ids, handle_t handle);
  // phases is a list of orvn_api_phase_t, the same type the IPR and maximal-rate requests take.
  rmt_error_t set_injector_phases (wells_t well_ids, rmt_in<orvn_api_phase_t> phases, handle_t handle);
  rmt_error_t set_injector_targets (wells_t well_ids, rmt_in<orvn_api_injector_limit_t> new_targets,
                                    handle_t handle);
  rmt_error_t enable_injector_limits (wells_t well_ids, rmt_in<orvn_api_injector_limit_t> limits,
                                      rmt_in<double> limit_values, handle_t handle);
  rmt_error_t disable_injector_limits (wells_t well_ids, rmt_in<orvn_api_injector_limit_t> limits,
                                       handle_t handle);
  // The mole fractions go out as one double list whose count may be written as a product of up to
  // three factors.
  rmt_error_t set_injected_gas_composition (wells_t well_ids, rmt_in<double> component_mole_fractions,
                                            handle_t handle);
  rmt_error_t set_well_efficiency_factors (wells_t well_ids, rmt_in<double> wefac_values, handle_t handle);
  // Carries no values: only the event, the peer and the handle reach the sender.
  rmt_error_t check_new_controls (handle_t handle);

  // IPR curves, maximal rates, thermal injection.
  rmt_error_t set_number_of_ipr_points (int32_t n_points, handle_t handle);
  // Two overloads: this one attaches no callback, the next one attaches one before the event is
  // sent.
  rmt_error_t get_number_of_ipr_points (int32_t *n_points, handle_t handle);
  rmt_error_t get_number_of_ipr_points (int32_t *n_points,
                                        rmt_event_get_number_of_ipr_points::answer_callback_t callback,
                                        handle_t handle);
  // Two output arrays, each bound by its own capacity; either may be null to leave that answer
  // value uncopied.
  rmt_error_t get_rate_bhp_ipr (wells_t well_ids, rmt_in<orvn_api_phase_t> phases, rmt_out<double> rates,
                                rmt_out<double> bhps, handle_t handle);
  // Unlike get_rate_bhp_ipr, rates is an input list here and only bhps is written.
  rmt_error_t get_specific_rate_bhp_ipr (wells_t well_ids, rmt_in<orvn_api_phase_t> phases, rmt_in<double> rates,
                                         rmt_out<double> bhps, handle_t handle);
  rmt_error_t get_max_rates (wells_t well_ids, rmt_in<orvn_api_phase_t> phases, rmt_out<double> rates,
                             handle_t handle);
  rmt_error_t get_sc_densities_of_max_rates (wells_t well_ids, rmt_in<orvn_api_phase_t> phases,
                                             rmt_out<double> densities, handle_t handle);
  // Composition values come back as one double array; its capacity may be given as a product of up
  // to three factors.
  rmt_error_t get_composition_of_max_rates (wells_t well_ids, rmt_in<orvn_api_phase_t> phases,
                                            rmt_out<double> composition, handle_t handle);
  rmt_error_t set_inj_phases_for_ipr_shut_wells (wells_t well_ids, rmt_in<orvn_api_phase_t> inj_phases,
                                                 handle_t handle);
  rmt_error_t get_injector_set_thermal_parameters (wells_t well_ids,
                                                   rmt_in<orvn_api_thermal_injection_parameter_t> parameters,
                                                   rmt_out<bool> params_set, handle_t handle);
  rmt_error_t get_injector_thermal_parameter_values (wells_t well_ids,
                                                     rmt_in<orvn_api_thermal_injection_parameter_t> parameters,
                                                     rmt_out<double> values, handle_t handle);
  // parameters and values are two input lists, each count-checked as it is copied; the first
  // failure stops the rest and nothing is sent.
  rmt_error_t set_injector_thermal_parameters (wells_t well_ids,
                                               rmt_in<orvn_api_thermal_injection_parameter_t> parameters,
                                               rmt_in<double> values, handle_t handle);

  // Static model data.
  rmt_error_t get_math_model_type (int32_t *math_model_type, handle_t handle);
  // One enumeration value in, one int32_t out.
  rmt_error_t get_phase_presence (orvn_api_phase_t phase, int32_t *presence, handle_t handle);
  rmt_error_t get_unit_system (int32_t *unit_system, handle_t handle);
  // Same overload pair as get_number_of_ipr_points: without and with an answer callback.
  rmt_error_t get_number_of_pvt_regions (int32_t *n_pvt_reg, handle_t handle);
  rmt_error_t get_number_of_pvt_regions (int32_t *n_pvt_reg,
                                         rmt_event_get_number_of_pvt_regions::answer_callback_t callback,
                                         handle_t handle);
  rmt_error_t black_oil__get_sc_densities (rmt_out<double> sc_densities, handle_t handle);
  rmt_error_t compos__get_number_of_water_components (
    int32_t *n_wat_comps, rmt_event_compos__get_number_of_water_components::answer_callback_t callback,
    handle_t handle);
  // Names arrive as Orvapi_string elements in a caller array; a capacity below the answer's length
  // fails with 97.
  rmt_error_t compos__get_water_component_names (
    rmt_out<Orvapi_string> wat_component_names,
    rmt_event_compos__get_water_component_names::answer_callback_t callback, handle_t handle);
  rmt_error_t compos__get_number_of_hydrocarbon_components (
    int32_t *n_hc_comps, rmt_event_compos__get_number_of_hydrocarbon_components::answer_callback_t callback,
    handle_t handle);
  rmt_error_t compos__get_hc_component_names (
    rmt_out<Orvapi_string> hc_component_names,
    rmt_event_compos__get_hc_component_names::answer_callback_t callback, handle_t handle);
  rmt_error_t compos__get_number_of_eos_regions (int32_t *n_eos_regs, handle_t handle);
  rmt_error_t compos__get_number_of_eos_regions (
    int32_t *n_eos_regs, rmt_event_compos__get_number_of_eos_regions::answer_callback_t callback, handle_t handle);
  rmt_error_t isotherm_compos__get_eos_types (rmt_out<int32_t> eos_types, handle_t handle);
  rmt_error_t compos__get_component_properties (rmt_in<orvn_api_component_property_t> properties,
                                                rmt_out<double> values, handle_t handle);
  rmt_error_t isotherm_compos__get_component_binary_interaction_coefficients (rmt_out<double> bics,
                                                                              handle_t handle);
  // The flag answers as int32_t, not bool.
  rmt_error_t compos__is_miscible_option_enabled (int32_t *is_miscible_option_enabled, handle_t handle);
  rmt_error_t compos__get_water_sc_densities (rmt_out<double> water_sc_densities, handle_t handle);
  // Two single outputs; either pointer may be null, and that value is then not copied.
  rmt_error_t get_default_bhp_limits (double *default_prod_bhp_limit, double *default_inj_bhp_limit,
                                      handle_t handle);
};

// To a graphical document, by its actor id.
class rmt_iface_to_viz_document_for_external_client_t final : public rmt_peer_link_t
{
public:
  rmt_iface_to_viz_document_for_external_client_t (rmt_request_sender_t *client, rmt_actor_id_t document_actor_id);

  using rmt_peer_link_t::api_version;
  using rmt_peer_link_t::orvn_version;
  using rmt_peer_link_t::state;

  // These three send no values, only the event, the peer and the handle.
  rmt_error_t external_ask_to_close (rmt_request_handle_t *handle);
  rmt_error_t external_run (rmt_request_handle_t *handle);
  rmt_error_t external_pause (rmt_request_handle_t *handle);
};

// To the simulator's main window (-3).
class rmt_iface_to_main_window_for_external_client_t final : public rmt_peer_link_t
{
public:
  explicit rmt_iface_to_main_window_for_external_client_t (rmt_request_sender_t *client);

  // start_params is copied into the event; the new document's id comes back through new_actor_id,
  // of the type the document interface's constructor takes.
  rmt_error_t external_start_graphical_document (
    const rmt_start_params &start_params, rmt_actor_id_t *new_actor_id,
    rmt_event_external_start_graphical_document::answer_callback_t callback, rmt_request_handle_t *handle);
  // Takes the document's actor id as a value, so no document interface object is needed to ask.
  rmt_error_t is_document_closed (rmt_actor_id_t document_actor_id, bool *closed, rmt_request_handle_t *handle);
};

// To the dispatcher's local queue manager (0).
class rmt_iface_to_local_queue_manager_for_external_client_t final : public rmt_peer_link_t
{
public:
  explicit rmt_iface_to_local_queue_manager_for_external_client_t (rmt_request_sender_t *client);

  // requested_actor_id is a request value; the process id comes back as int32_t through
  // process_id.
  rmt_error_t external_get_gui_document_process_id (
    rmt_actor_id_t requested_actor_id, int32_t *process_id,
    rmt_event_external_get_gui_document_process_id::answer_callback_t callback, rmt_request_handle_t *handle);
};

// To the dispatcher's queue manager (0), local or on a cluster.
class rmt_iface_to_remote_queue_manager_for_external_client_t final : public rmt_peer_link_t
{
public:
  explicit rmt_iface_to_remote_queue_manager_for_external_client_t (rmt_request_sender_t *client);

  rmt_error_t get_default_queue (orvn_string *default_queue,
                                 rmt_event_get_default_queue::answer_callback_t callback,
                                 rmt_request_handle_t *handle);
  // Queue names fill a caller array of Orvapi_string bound by its capacity.
  rmt_error_t get_queues (rmt_out<Orvapi_string> queue_names, rmt_event_get_queues::answer_callback_t callback,
                          rmt_request_handle_t *handle);
  // Three single outputs, job id, stderr text and stdout text, each written only if its pointer is
  // non-null.
  rmt_error_t start_job_get_stdouterr (const rmt_start_params &script_params, int32_t *new_job_id,
                                       orvn_string *new_job_stderr, orvn_string *new_job_stdout,
                                       rmt_event_start_job_get_stdouterr::answer_callback_t callback,
                                       rmt_request_handle_t *handle);
  // The ids of the jobs the dispatcher's queue system holds: queued,
  // starting or running.
  rmt_error_t queue_job_ids (std::vector<int32_t> *ids, rmt_request_handle_t *handle);
  // Ends a job the dispatcher started, whether or not it has registered.
  rmt_error_t kill_job (int32_t job_id, rmt_request_handle_t *handle);
};

// To the dispatcher itself (0).
class rmt_iface_to_rmt_server_for_external_client_t final : public rmt_peer_link_t
{
public:
  explicit rmt_iface_to_rmt_server_for_external_client_t (rmt_request_sender_t *client);

  using rmt_peer_link_t::orvn_version;
  // The ids of the jobs connected to the dispatcher.
  rmt_error_t get_calc_jobs (std::vector<int32_t> *ids, rmt_request_handle_t *handle);
};
