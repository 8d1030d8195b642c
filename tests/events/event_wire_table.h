/*
 * Each string joins its pairs with single blanks, as event_test::variable_list does. An empty
 * string stands for a message with no variables, as for ids 2, 98 and 130. The groups test
 * requires every id here exactly once, and the set of ids must equal the ids the four groups
 * create, so an event added to a group needs a row here too. Rows are grouped by area under short
 * comments rather than sorted by id. That test gathers the ids into a set, so their order carries
 * no meaning.
 */
#pragma once

// The variables every event writes, as name=type_name in wire order: for a
// plain class one list (written in both directions), for a flag class the
// request's and the answer's lists.

namespace event_test
{

// One row of the table, kept as plain pointers to string literals so the whole table can be
// constexpr. Every flag class row begins both of its lists with is_answer=bool, matching the
// flag's place first in wire order. A direction that carries nothing else holds only that pair:
// both directions of ids 167 to 169, and the answer of id 164.
struct wire_layout
{
  // The protocol's event id, which the groups test compares with the created ids. It must appear
  // in only one row of the table.
  int id;
  // Variables of the request, or of both directions for a plain class. Type names are the wire's
  // own spellings, such as int, string, orvn_string, std::vector<int>, or
  // std::map<std::string,int> with no blank after the comma. Variable names stand exactly as the
  // events write them, so a row must match what the event writes character for character.
  const char *request;
  // Null for a plain class.
  const char *answer;
};

// Worked example: id 131 is a flag class whose request writes six variables, from is_answer
// through external_job_id, while its answer writes three: is_answer, dispatcher_api_version and
// dispatcher_orvn_version. Id 49 is a plain class, so its one list of result, min_api_version and
// cur_api_version holds for both directions and its answer pointer is null. Records such as
// rmt_start_params, version_record_list_t and enum_bitset<qstat_update_type_t> each appear as a
// single variable, however many fields they hold. Actor ids are typed rmt_actor_id_t, while job
// ids are typed int.
constexpr wire_layout wire_layouts[] = {
  // Base events.
  {0, "error_id=rmt_error_t", nullptr},
  {1, "notification=rmt_notification_type_t", nullptr},
  {12, "version=orvn_api_version_t", nullptr},
  {13, "version=orvn_string", nullptr},
  {18, "cur_job_id=int", nullptr},
  {49, "result=int min_api_version=orvn_api_version_t cur_api_version=orvn_api_version_t", nullptr},
  {131,
   "is_answer=bool actor_type=rmt_actor_type_t self_api_version=orvn_api_version_t self_orvn_version=string "
   "required_dispatcher_api_version=orvn_api_version_t external_job_id=int",
   "is_answer=bool dispatcher_api_version=orvn_api_version_t dispatcher_orvn_version=string"},
  // Job control.
  {2, "", nullptr},
  {11, "date=orvn_api_time_moment_p", nullptr},
  {14, "current_step=int", nullptr},
  {15, "total_steps=int", nullptr},
  {16, "request_type=orvn_api_time_moment_request_type_t tm=orvn_api_time_moment_p", nullptr},
  {17, "state=orvn_state_t", nullptr},
  {20, "object_type=orvn_api_object_type_t objects_count=int", nullptr},
  {21, "object_type=orvn_api_object_type_t object_names=std::vector<orvn_string>", nullptr},
  // Well data queries.
  {74, "well_ids=std::vector<int> well_statues=std::vector<orvn_api_well_status_t>", nullptr},
  {75, "well_ids=std::vector<int> first_active_statues=std::vector<orvn_api_well_status_t>", nullptr},
  {76, "well_ids=std::vector<int> producer_targets=std::vector<orvn_api_producer_limit_t>", nullptr},
  {77, "well_ids=std::vector<int> limits_to_ask=std::vector<orvn_api_producer_limit_t> limits_enabled=bit_array",
   nullptr},
  {78,
   "well_ids=std::vector<int> limits_to_ask=std::vector<orvn_api_producer_limit_t> "
   "limit_values=std::vector<double>",
   nullptr},
  {79, "well_ids=std::vector<int> injector_targets=std::vector<orvn_api_injector_limit_t>", nullptr},
  {80, "well_ids=std::vector<int> injector_phases=std::vector<orvn_api_phase_t>", nullptr},
  {81, "well_ids=std::vector<int> limits_to_ask=std::vector<orvn_api_injector_limit_t> limits_enabled=bit_array",
   nullptr},
  {82,
   "well_ids=std::vector<int> limits_to_ask=std::vector<orvn_api_injector_limit_t> "
   "limit_values=std::vector<double>",
   nullptr},
  {83, "well_ids=std::vector<int> wefac_values=std::vector<double>", nullptr},
  {84,
   "well_ids=std::vector<int> params_to_ask=std::vector<orvn_api_well_parameter_t> "
   "param_values=std::vector<double>",
   nullptr},
  {85, "is_answer=bool well_ids=std::vector<int> params_to_ask=std::vector<orvn_string>",
   "is_answer=bool param_values=std::vector<double>"},
  {86,
   "well_ids=std::vector<int> params_to_ask=std::vector<orvn_api_component_well_parameter_t> "
   "components=std::vector<int> param_values=std::vector<double>",
   nullptr},
  // Well controls.
  {87, "well_ids=std::vector<int> new_well_statuses=std::vector<orvn_api_well_status_t>", nullptr},
  {88, "well_ids=std::vector<int> new_targets=std::vector<orvn_api_producer_limit_t>", nullptr},
  {89,
   "well_ids=std::vector<int> limits=std::vector<orvn_api_producer_limit_t> limit_values=std::vector<double>",
   nullptr},
  {90, "well_ids=std::vector<int> limits=std::vector<orvn_api_producer_limit_t>", nullptr},
  {91, "well_ids=std::vector<int>", nullptr},
  {92, "well_ids=std::vector<int> phases=std::vector<orvn_api_phase_t>", nullptr},
  {93, "well_ids=std::vector<int> new_targets=std::vector<orvn_api_injector_limit_t>", nullptr},
  {94,
   "well_ids=std::vector<int> limits=std::vector<orvn_api_injector_limit_t> limit_values=std::vector<double>",
   nullptr},
  {95, "well_ids=std::vector<int> limits=std::vector<orvn_api_injector_limit_t>", nullptr},
  {96, "well_ids=std::vector<int> component_mole_fractions=std::vector<double>", nullptr},
  {97, "well_ids=std::vector<int> wefac_values=std::vector<double>", nullptr},
  {98, "", nullptr},
  // IPR, thermal and regions.
  {99, "n_points=int", nullptr},
  {100, "n_points=int", nullptr},
  {101,
   "well_ids=std::vector<int> phases=std::vector<orvn_api_phase_t> rates=std::vector<double> "
   "bhps=std::vector<double>",
   nullptr},
  {102,
   "well_ids=std::vector<int> phases=std::vector<orvn_api_phase_t> rates=std::vector<double> "
   "bhps=std::vector<double>",
   nullptr},
  {103, "well_ids=std::vector<int> phases=std::vector<orvn_api_phase_t> rates=std::vector<double>", nullptr},
  {104, "is_answer=bool well_ids=std::vector<int> phases=std::vector<orvn_api_phase_t>",
   "is_answer=bool densities=std::vector<double>"},
  {105, "is_answer=bool well_ids=std::vector<int> phases=std::vector<orvn_api_phase_t>",
   "is_answer=bool composition=std::vector<double>"},
  {106, "well_ids=std::vector<int> inj_phases=std::vector<orvn_api_phase_t>", nullptr},
  {107,
   "well_ids=std::vector<int> parameters=std::vector<orvn_api_thermal_injection_parameter_t> "
   "params_set=bit_array",
   nullptr},
  {108,
   "well_ids=std::vector<int> parameters=std::vector<orvn_api_thermal_injection_parameter_t> "
   "values=std::vector<double>",
   nullptr},
  {109,
   "well_ids=std::vector<int> parameters=std::vector<orvn_api_thermal_injection_parameter_t> "
   "values=std::vector<double>",
   nullptr},
  {110, "well_ids=std::vector<int> pvt_regions=std::vector<int>", nullptr},
  {111, "well_ids=std::vector<int> eos_regions=std::vector<int>", nullptr},
  // Static model data.
  {112, "math_model_type=orvn_api_math_model_type_t", nullptr},
  {113, "phase=orvn_api_phase_t presence=int", nullptr},
  {114, "unit_system=orvn_api_unit_system_t", nullptr},
  {115, "n_pvt_reg=int", nullptr},
  {116, "sc_densities=std::vector<double>", nullptr},
  {117, "n_wat_comps=int", nullptr},
  {118, "wat_component_names=std::vector<orvn_string>", nullptr},
  {119, "n_hc_comps=int", nullptr},
  {120, "hc_component_names=std::vector<orvn_string>", nullptr},
  {121, "n_eos_regs=int", nullptr},
  {122, "eos_types=std::vector<orvn_api_eos_type_t>", nullptr},
  {123, "properties=std::vector<orvn_api_component_property_t> values=std::vector<double>", nullptr},
  {124, "bics=std::vector<double>", nullptr},
  {125, "is_miscible_option_enabled=int", nullptr},
  {126, "water_sc_densities=std::vector<double>", nullptr},
  {127, "default_prod_bhp_limit=double default_inj_bhp_limit=double", nullptr},
  // Local queue manager.
  {70, "is_answer=bool", "is_answer=bool features=std::vector<std::string>"},
  {133, "is_answer=bool", "is_answer=bool actor_id=rmt_actor_id_t"},
  {156,
   "is_answer=bool cmd_args=std::vector<std::string> file_to_open=string folder_for_stdout_files=string",
   "is_answer=bool new_actor_id=rmt_actor_id_t"},
  {157, "is_answer=bool", "is_answer=bool log_file_paths=std::vector<std::string>"},
  {170, "is_answer=bool requested_actor_id=rmt_actor_id_t", "is_answer=bool process_id=int"},
  // External GUI.
  {158, "is_answer=bool start_params=rmt_start_params", "is_answer=bool new_actor_id=rmt_actor_id_t"},
  {159, "is_answer=bool data_file=string", "is_answer=bool new_job_id=int"},
  {162, "is_answer=bool job_id=int", "is_answer=bool is_finished=bool"},
  {164, "is_answer=bool job_id=int", "is_answer=bool"},
  {166, "is_answer=bool document_actor_id=rmt_actor_id_t", "is_answer=bool closed=bool"},
  {167, "is_answer=bool", "is_answer=bool"},
  {168, "is_answer=bool", "is_answer=bool"},
  {169, "is_answer=bool", "is_answer=bool"},
  // Dispatcher: queues and qstat.
  {19, "calc_jobs=std::vector<int>", nullptr},
  {30, "queue_job_ids=std::vector<int>", nullptr},
  {31, "qstat_job_name=orvn_string qstat_job_id=int", nullptr},
  {32, "qstat_user_name=orvn_string qstat_job_id=int", nullptr},
  {33, "qstat_mpi_nodes=int qstat_job_id=int", nullptr},
  {34, "qstat_status=char qstat_job_id=int", nullptr},
  {35, "qstat_queue=string qstat_job_id=int", nullptr},
  {36, "queue_names=std::vector<orvn_string>", nullptr},
  {37,
   "queue_name=string n_waiting_jobs=int n_running_jobs=int n_occupied_nodes=int n_requested_nodes=int", nullptr},
  {38, "is_answer=bool", "is_answer=bool n_gpu_count=std::map<std::string,int> default_gpu_count=int"},
  {39, "is_answer=bool", "is_answer=bool job_manager=job_manager_type"},
  {40, "is_answer=bool queue_name=string", "is_answer=bool n_total_nodes=int"},
  {42, "start_script=orvn_string", nullptr},
  {43, "kill_script=orvn_string", nullptr},
  {44, "change_queue_script=string", nullptr},
  {45, "thread_count=int", nullptr},
  {46, "custom_values=std::map<std::string,int>", nullptr},
  {47, "node_count=int", nullptr},
  {48, "default_queue=orvn_string", nullptr},
  {129, "qstat_update_types=enum_bitset<qstat_update_type_t> qstat_updates=std::vector<qstat_update_t>", nullptr},
  {130, "", nullptr},
  {132, "is_answer=bool", "is_answer=bool actor_id=rmt_actor_id_t"},
  // Dispatcher: job start, authentication and versions.
  {50, "new_job_id=int script_params=rmt_start_params", nullptr},
  {51,
   "new_job_id=int new_job_stderr=orvn_string new_job_stdout=orvn_string script_params=rmt_start_params",
   nullptr},
  {52, "is_answer=bool script_params=std::vector<std::string>", "is_answer=bool stdouterr=string"},
  {53, "job_id_to_kill=int", nullptr},
  {54, "new_queue=string job_id_to_change_queue=int", nullptr},
  {63, "user_name=string password=string", nullptr},
  {64, "user_name=string crypted_password=string", nullptr},
  {69, "feature_list=dispatcher_feature_list", nullptr},
  {71, "version_suffices=version_record_list_t", nullptr},
  {72, "version_suffices=version_record_list_t", nullptr},
  {73, "is_answer=bool requested_version_suffices=std::vector<std::string> user_version_request=bool",
   "is_answer=bool version_infos=std::vector<version_ext_record_t>"},
  {145, "is_answer=bool finished_actor_id=rmt_actor_id_t", "is_answer=bool"},
};

}
