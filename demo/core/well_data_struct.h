#pragma once

#include <memory>
#include <vector>

#include "Orvapi.h"
#include "core/well_data_access.h"
#include "core/well_param_item.h"

// Everything the well table can show for the wells of one job, fetched in
// one requester call per quantity group for all wells (at most seven calls a
// refresh). Value layouts: the value of item k for well w is
// <group>_values[w x <group count> + k's value index].
//
// Each group also knows whether its values came from the last refresh:
// a group whose call failed (or was never made) holds no values, and the
// table shows its cells empty rather than zeros or an earlier pause's
// numbers. Counts from the job are checked before anything is sized
// (checked_count.h). Not thread-safe; GUI thread.
class well_data_struct_t
{
public:
  // requester: not owned, outlives the structure. component_names holds
  // component_count names (copied) and is read for compositional models only.
  well_data_struct_t (well_data_access_t *requester, int math_model_type, int component_count,
                      const Orvapi_string *component_names);
  // The same over the job's requester, through an adapter the structure owns.
  well_data_struct_t (Orvapi_well_data_requester_t *requester, int math_model_type, int component_count,
                      const Orvapi_string *component_names);
  virtual ~well_data_struct_t ();

  well_data_struct_t (const well_data_struct_t &) = delete;
  well_data_struct_t &operator= (const well_data_struct_t &) = delete;

  // First fetch: well count (checked), names, item list, array sizes, then
  // one refresh. Returns the first failure.
  Orvapi_error_t load ();
  // Fetches every value again. The well parameter, component and status
  // calls stop it at their first failure (later groups stay empty); a failed
  // mnemonic call only leaves the mnemonic cells empty. Nothing before load.
  Orvapi_error_t refresh ();

  bool is_loaded () const { return loaded; }

  // Value groups: whether the last refresh filled them.
  enum value_group_t : int
  {
    GROUP_PARAMS,
    GROUP_COMPONENTS,
    GROUP_MNEMONICS,
    GROUP_STATUSES,
    GROUP_PHASES,
    GROUP_PVT_REGIONS,
    GROUP_EOS_REGIONS,
    GROUP_COUNT
  };
  bool has_values (value_group_t group) const { return filled[group]; }

  well_data_access_t *requester = nullptr;
  int well_count = 0;
  std::vector<double> param_values;
  std::vector<double> component_values;
  std::vector<double> mnemonic_values;
  std::vector<int> well_statuses;
  std::vector<int> well_injector_phases;
  std::vector<Orvapi_string> well_names;
  std::vector<int> pvt_regions;
  std::vector<int> eos_regions;
  int math_model_type = ORVN_API_MATH_MODEL_TYPE__INVALID;
  // Components of a compositional model; -1 for other models.
  int component_count = -1;
  std::vector<Orvapi_string> component_names;
  std::vector<well_param_item> items;
  int item_count = 0;
  int param_count = 0;
  int component_item_count = 0;
  int mnemonic_count = 0;

private:
  Orvapi_error_t size_arrays ();
  Orvapi_error_t refresh_values ();
  std::vector<int> all_wells () const;
  void clear_groups ();

  std::unique_ptr<well_data_access_t> owned_access;
  bool loaded = false;
  bool filled[GROUP_COUNT] = {};
};
