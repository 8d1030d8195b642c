/*
 * Holds the well table's values for one job. load asks for the well count and names, builds the
 * item list for the model type and sizes one flat array per value group. refresh_values then fills
 * every group for all wells, with one requester call per group. A filled flag per group is cleared
 * before each fetch and set after that group's call succeeds, which tells the table which groups
 * came from the last refresh. load must run once before refresh; refresh then repeats only the
 * value fetch.
 */
#include "core/well_data_struct.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "core/checked_count.h"
#include "core/requester_access.h"

well_data_struct_t::well_data_struct_t (well_data_access_t *requester_, int math_model_type_, int component_count_,
                                        const Orvapi_string *component_names_)
  : requester (requester_), math_model_type (math_model_type_)
{
  // For models that are not compositional, component_count keeps its default of -1 and no names
  // are kept, so build_well_items adds no component items.
  if (!is_compositional_model (math_model_type))
    return;
  component_count = component_count_;
  // A count out of bounds is refused by load; no name is copied for it.
  if (check_count ("components", component_count, max_component_count).ok ())
    {
      if (component_names_ != nullptr)
        component_names.assign (component_names_, component_names_ + component_count);
      else
        component_names.resize (static_cast<std::size_t> (component_count));
    }
}

well_data_struct_t::well_data_struct_t (Orvapi_well_data_requester_t *requester_, int math_model_type_,
                                        int component_count_, const Orvapi_string *component_names_)
  : well_data_struct_t (static_cast<well_data_access_t *> (nullptr), math_model_type_, component_count_,
                        component_names_)
{
  owned_access = make_requester_access (requester_);
  requester = owned_access.get ();
}

well_data_struct_t::~well_data_struct_t () = default;

Orvapi_error_t well_data_struct_t::load ()
{
  // These are cleared first, so a load that fails part-way leaves the structure unloaded and every
  // group empty rather than showing an earlier job's values.
  loaded = false;
  clear_groups ();
  if (is_compositional_model (math_model_type))
    {
      const Orvapi_error_t refused = check_count ("components", component_count, max_component_count);
      if (!refused.ok ())
        return refused;
    }
  int count = 0;
  Orvapi_error_t error = requester->get_well_count (&count);
  if (!error.ok ())
    return error;
  // The count is checked before it sizes the names vector, which get_well_names fills with exactly
  // that many entries.
  error = check_count ("wells", count, max_well_count);
  if (!error.ok ())
    return error;
  std::vector<Orvapi_string> names (static_cast<std::size_t> (count));
  error = requester->get_well_names (names.data ());
  if (!error.ok ())
    return error;
  // well_count and well_names change only after both calls have succeeded.
  well_count = count;
  well_names = std::move (names);

  well_item_list_t list = build_well_items (math_model_type, component_count);
  items = std::move (list.items);
  item_count = static_cast<int> (items.size ());
  param_count = list.param_count;
  component_item_count = list.component_item_count;
  mnemonic_count = list.mnemonic_count;
  error = size_arrays ();
  if (!error.ok ())
    return error;
  // loaded is set before the first refresh, so a load whose value fetch fails still counts as
  // loaded and a later refresh can retry it.
  loaded = true;
  return refresh_values ();
}

Orvapi_error_t well_data_struct_t::size_arrays ()
{
  std::size_t params = 0, components = 0, mnemonics = 0;
  // Each table holds well_count × group size values; 10 wells and 24 parameters give 240 entries.
  // All three sizes are checked before any vector is resized, so a refusal leaves every array
  // untouched.
  Orvapi_error_t error = checked_array_size ("well parameter table", {well_count, param_count}, &params);
  if (error.ok ())
    error = checked_array_size ("component parameter table", {well_count, component_item_count}, &components);
  if (error.ok ())
    error = checked_array_size ("mnemonic table", {well_count, mnemonic_count}, &mnemonics);
  if (!error.ok ())
    return error;
  param_values.assign (params, 0.0);
  component_values.assign (components, 0.0);
  mnemonic_values.assign (mnemonics, 0.0);
  const std::size_t wells = static_cast<std::size_t> (well_count);
  well_statuses.assign (wells, ORVN_WELL_STATUS__INVALID);
  well_injector_phases.assign (wells, ORVN_API_PHASE__INVALID);
  pvt_regions.assign (wells, -1);
  eos_regions.assign (wells, -1);
  return Orvapi_error_t ();
}

Orvapi_error_t well_data_struct_t::refresh ()
{
  if (!loaded)
    return Orvapi_error_t (demo_error_code, "the well table is not loaded");
  return refresh_values ();
}

void well_data_struct_t::clear_groups ()
{
  std::fill (std::begin (filled), std::end (filled), false);
}

std::vector<int> well_data_struct_t::all_wells () const
{
  std::vector<int> wells (static_cast<std::size_t> (well_count));
  std::iota (wells.begin (), wells.end (), 0);
  return wells;
}

Orvapi_error_t well_data_struct_t::refresh_values ()
{
  // Any group whose call fails, or is not reached, keeps its flag false and stays reported empty.
  clear_groups ();
  std::fill (param_values.begin (), param_values.end (), 0.0);
  const std::vector<int> wells = all_wells ();
  const int n = well_count;

  std::vector<Orvapi_well_parameter_t> params;
  std::vector<Orvapi_component_well_parameter_t> component_params;
  std::vector<int> components;
  std::vector<Orvapi_string> mnemonics;
  // The request arrays are built in item order, and build_well_items numbers value_index in that
  // same order within each group. The k-th requested parameter therefore lands at position k of
  // each well's block.
  for (const well_param_item &item : items)
    {
      if (item.type == WELL_ITEM_WELL_PARAMETER)
        params.push_back (item.well_parameter);
      else if (item.type == WELL_ITEM_COMPONENT_PARAMETER)
        {
          component_params.push_back (item.component_parameter);
          components.push_back (item.component_index);
        }
      else if (item.type == WELL_ITEM_MNEMONIC)
        mnemonics.push_back (item.mnemonic);
    }

  Orvapi_error_t error =
    requester->get_well_params (wells.data (), n, params.data (), param_count, param_values.data ());
  if (!error.ok ())
    return error;
  filled[GROUP_PARAMS] = true;

  if (is_compositional_model (math_model_type))
    {
      error = requester->get_component_well_params (wells.data (), n, component_params.data (), components.data (),
                                                    component_item_count, component_values.data ());
      if (!error.ok ())
        return error;
      filled[GROUP_COMPONENTS] = true;
    }

  // A failed mnemonic call only leaves its flag false and does not end the refresh. With no
  // mnemonics the call is skipped.
  if (mnemonic_count > 0)
    filled[GROUP_MNEMONICS] =
      requester
        ->get_well_params_by_mnemonics (wells.data (), n, mnemonics.data (), mnemonic_count, mnemonic_values.data ())
        .ok ();

  // These are reset before fetching, so a call that fails below does not leave an earlier
  // refresh's statuses, phases or regions on show.
  std::fill (well_statuses.begin (), well_statuses.end (), ORVN_WELL_STATUS__INVALID);
  std::fill (well_injector_phases.begin (), well_injector_phases.end (), ORVN_API_PHASE__INVALID);
  std::fill (pvt_regions.begin (), pvt_regions.end (), -1);
  std::fill (eos_regions.begin (), eos_regions.end (), -1);

  // The requester writes Orvapi_well_status_t values while well_statuses holds int, so they go
  // through a typed temporary that is copied only on success; phases below are handled the same
  // way.
  std::vector<Orvapi_well_status_t> statuses (static_cast<std::size_t> (n), ORVN_WELL_STATUS__INVALID);
  error = requester->get_well_statuses (wells.data (), n, statuses.data ());
  if (!error.ok ())
    return error;
  std::copy (statuses.begin (), statuses.end (), well_statuses.begin ());
  filled[GROUP_STATUSES] = true;

  std::vector<Orvapi_phase_t> phases (static_cast<std::size_t> (n), ORVN_API_PHASE__INVALID);
  error = requester->get_injector_phases (wells.data (), n, phases.data ());
  if (!error.ok ())
    return error;
  std::copy (phases.begin (), phases.end (), well_injector_phases.begin ());
  filled[GROUP_PHASES] = true;

  error = requester->get_well_pvt_regions (wells.data (), n, pvt_regions.data ());
  if (!error.ok ())
    return error;
  filled[GROUP_PVT_REGIONS] = true;

  // EOS regions are fetched for compositional models only; for other models eos_regions stays -1
  // and its group stays unfilled.
  if (is_compositional_model (math_model_type))
    {
      error = requester->get_well_eos_regions (wells.data (), n, eos_regions.data ());
      if (!error.ok ())
        return error;
      filled[GROUP_EOS_REGIONS] = true;
    }
  return Orvapi_error_t ();
}
