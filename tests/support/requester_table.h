/*
 * Gathers every static-data and well-data row into one list and runs it twice in
 * run_every_operation, first with a null request and then with one Orvapi_request_t that all rows
 * reuse. Each row is a lambda that takes a context, calls a requester into guarded arrays and
 * compares the answers with the model_t, and the two macros pass each call's outcome through
 * context::result. Helpers work out the expected numbers: producer_ipr and ipr_line for the oil
 * inflow curve, start_parameter for well parameters before any step, per_well for flat per-well
 * vectors and check_kind_lists for the three pairs of enabled-kind and value lists. Flat answers
 * are read with the well, or the region, as the outermost index.
 */
#pragma once

// Every reading operation of a job's static-data and well-data requesters,
// one table row each, checked against the example models as their files
// write them (example_models.h) at the start of a run. Each row runs
// blocking and again with a request that is waited for; every caller array
// is followed by guard cells that must come back untouched. Used by the
// client tests over TCP and by the internal ones over the local socket.
// Only Orvapi.h, the standard library and gtest.

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvapi.h"
#include "support/example_models.h"

namespace requester_table
{

using namespace example_models;

// A caller's array of `size` cells followed by guard cells. Every cell
// starts at a marker that no answer carries, so a write past the array
// shows as a changed guard cell.
template <class T>
class guarded
{
public:
  // Number of extra cells after the caller's `size`; a stray write is only seen if it lands in one
  // of these four.
  static constexpr size_t guard_cells = 4;

  // Allocates size_ + 4 cells and marks them all, so a size of 0 still gives four guard cells, as
  // happens when a model reports zero components.
  explicit guarded (size_t size_) : cells (new T[size_ + guard_cells]), size (size_)
  {
    for (size_t i = 0; i < size + guard_cells; i++)
      cells[i] = marker ();
  }

  // Handed to the requester as its output array; the pointer spans the array and then the guards.
  T *data () { return cells.get (); }
  const T &operator[] (size_t i) const { return cells[i]; }
  // Copies only the first `size` cells, so comparing with an expected vector leaves the guards
  // out.
  std::vector<T> values () const { return std::vector<T> (cells.get (), cells.get () + size); }
  // Cells of the array itself that still hold the marker (not written).
  size_t unwritten () const
  {
    // Checked both ways: 0 means every cell was filled, and `size` means a refused call wrote
    // nothing.
    size_t count = 0;
    for (size_t i = 0; i < size; i++)
      count += is_marker (cells[i]) ? 1 : 0;
    return count;
  }
  bool guards_intact () const
  {
    // Looks only at the cells past `size`, the ones no call should reach.
    for (size_t i = size; i < size + guard_cells; i++)
      if (!is_marker (cells[i]))
        return false;
    return true;
  }

private:
  std::unique_ptr<T[]> cells;
  size_t size;

  // The marker per type: the text "guard", true for bool, -777.5 for floating types and -777
  // converted to T for the rest, enumerations included. For bool, only a false written into a
  // guard cell shows as a change.
  static T marker ()
  {
    if constexpr (std::is_same_v<T, Orvapi_string>)
      return Orvapi_string ("guard");
    else if constexpr (std::is_same_v<T, bool>)
      return true;
    else if constexpr (std::is_floating_point_v<T>)
      return T (-777.5);
    else
      return T (-777);
  }
  // Strings are compared by their C text; every other type is compared exactly with ==, which
  // works for -777.5 because it is exactly representable.
  static bool is_marker (const T &cell)
  {
    if constexpr (std::is_same_v<T, Orvapi_string>)
      return std::strcmp (cell.c_str (), "guard") == 0;
    else
      return cell == marker ();
  }
};

// What a row works with: the model, the job's requesters and, in the
// second pass, the request every operation is made with.
struct context
{
  // The example model the answers are checked against.
  const model_t &model;
  // The job's static-data requester, fetched again for each row.
  Orvapi_static_data_requester_t *statics;
  // The job's well-data requester, fetched again for each row.
  Orvapi_well_data_requester_t *wells;
  // Null: blocking calls.
  Orvapi_request_t *request;

  // The operation's outcome: its own result, and with a request the wait's.
  Orvapi_error_t result (const Orvapi_error_t &sent) const
  {
    // If the call itself fails, that error is the outcome. A wait only happens when a request was
    // passed and the call was accepted, so a blocking row never waits.
    if (!request || !sent.ok ())
      return sent;
    return request->wait ();
  }
  // Ids 0 to n-1 in model order, e.g. three wells give {0,1,2}; the rows read the answers back in
  // this same order.
  std::vector<int> all_wells () const
  {
    std::vector<int> ids;
    for (size_t i = 0; i < model.wells.size (); i++)
      ids.push_back (int (i));
    return ids;
  }
  // The model's well count as an int, to compare with the count the requester reports.
  int well_count () const { return int (model.wells.size ()); }
};

// Needs a local `c` in scope. ASSERT returns from the row's lambda at the first failure, so later
// checks in that row are skipped, and the stringified call shows which one failed.
#define REQUESTER_TABLE_DONE(call)                                                          \
  do                                                                                        \
    {                                                                                       \
      Orvapi_error_t outcome_ = c.result (call);                                            \
      ASSERT_EQ (outcome_.id (), 0) << #call << ": " << outcome_.description ();            \
    }                                                                                       \
  while (0)

// Checks for a given error id with EXPECT, so the row goes on to look at what the refused call
// left in its arrays.
#define REQUESTER_TABLE_FAILS(code, call)                                                   \
  do                                                                                        \
    {                                                                                       \
      Orvapi_error_t outcome_ = c.result (call);                                            \
      EXPECT_EQ (outcome_.id (), code) << #call << ": " << outcome_.description ();         \
    }                                                                                       \
  while (0)

// Compares the array cells and then checks, separately, that no guard cell was touched.
template <class T>
void expect_guarded (const guarded<T> &array, const std::vector<T> &expected)
{
  EXPECT_EQ (array.values (), expected);
  EXPECT_TRUE (array.guards_intact ());
}

inline void expect_close (double actual, double expected, const std::string &what)
{
  // The tolerance is relative above magnitude 1 and absolute below it: an expected 2500 allows
  // 2.5e-6, and an expected 0.3 allows 1e-9.
  EXPECT_NEAR (actual, expected, 1e-9 * std::max (1.0, std::fabs (expected))) << what;
}

// The producing IPR line of a producer at the start, for one phase: from
// the initial pressure (rate 0) to its BHP limit, the rate growing with PI
// x |BHP - p| x (the phase's saturation) / (its volume factor).
struct ipr_line
{
  // Reservoir pressure at the start, where the rate is 0.
  double pressure;
  // The producer's BHP limit, the far end of the line.
  double limit;
  // Rate per unit of pressure drawdown for this phase.
  double slope;

  // Rate at the BHP limit, e.g. slope 2 with pressure 300 and limit 100 gives 2 × 200 = 400.
  double top () const { return slope * std::fabs (limit - pressure); }
  // The k-th of `points` evenly spaced pressures, from pressure at k=0 to limit at k=points-1.
  // With 300, 100 and 10 points, k=3 gives 300 − 200·3/9 ≈ 233.3.
  double bhp (int k, int points) const { return pressure + (limit - pressure) * k / (points - 1); }
};

inline ipr_line producer_ipr (const model_t &model, const well_t &well, int phase)
{
  // `phase` indexes the model's saturation and volume-factor arrays in the same order as the phase
  // enumeration.
  return {model.initial_pressure, model.producer_bhp (well),
          well.productivity_index * model.saturations[size_t (phase)] / model.volume_factors[size_t (phase)]};
}

// The first producer of the model (every example has one).
inline int first_producer (const model_t &model)
{
  // Returns the first producer in model order, or -1 if there is none. The IPR rows use the result
  // directly as an index.
  for (size_t i = 0; i < model.wells.size (); i++)
    if (model.wells[i].status == ORVN_WELL_STATUS__PRODUCER)
      return int (i);
  return -1;
}

// A model counts as compositional exactly when it lists hydrocarbon components.
inline bool compositional_model (const model_t &model) { return !model.components.empty (); }

struct operation
{
  const char *name;
  // Runs the row's checks; gtest assertions inside it report against the row's SCOPED_TRACE.
  std::function<void (context &)> run;
};

// The static-data rows.
inline std::vector<operation> static_data_operations ()
{
  using C = context &;
  // Each row starts its outputs at values a correct answer cannot carry, so an output the call
  // never wrote fails the comparison.
  return {
    {"get_math_model_type",
     [] (C c) {
       // INVALID as the start value makes an untouched output fail the EXPECT_EQ.
       Orvapi_math_model_type_t type = ORVN_API_MATH_MODEL_TYPE__INVALID;
       REQUESTER_TABLE_DONE (c.statics->get_math_model_type (&type, c.request));
       EXPECT_EQ (type, c.model.type);
     }},
    {"get_phase_presence",
     [] (C c) {
       // Phases 0 to 2 are cast to Orvapi_phase_t, and the model's phases array uses the same
       // indices.
       for (int phase = 0; phase < 3; phase++)
         {
           int present = -1;
           REQUESTER_TABLE_DONE (c.statics->get_phase_presence (Orvapi_phase_t (phase), &present, c.request));
           EXPECT_EQ (present != 0, c.model.phases[size_t (phase)]) << phase;
         }
     }},
    {"unit_system",
     [] (C c) {
       Orvapi_unit_system_t units = ORVN_API_UNIT_SYSTEM__INVALID;
       REQUESTER_TABLE_DONE (c.statics->unit_system (&units, c.request));
       EXPECT_EQ (units, c.model.units);
     }},
    {"pvt regions and their densities",
     [] (C c) {
       int regions = -1;
       REQUESTER_TABLE_DONE (c.statics->get_number_of_pvt_regions (&regions, c.request));
       // ASSERT, because both flat density buffers below are sized from the model's regions and
       // would be wrong if the count differed.
       ASSERT_EQ (regions, int (c.model.pvt_densities.size ()));
       std::vector<double> densities, water;
       // Per region three densities in phase order. Water is element 0 of each region, so two
       // regions give 6 values for the first call and 2 for the second.
       for (const phase_triple &region : c.model.pvt_densities)
         {
           densities.insert (densities.end (), region.begin (), region.end ());
           water.push_back (region[0]);
         }
       guarded<double> all (densities.size ());
       REQUESTER_TABLE_DONE (c.statics->black_oil__get_sc_densities (all.data (), c.request));
       expect_guarded (all, densities);
       guarded<double> water_only (water.size ());
       REQUESTER_TABLE_DONE (c.statics->compos__get_water_sc_densities (water_only.data (), c.request));
       expect_guarded (water_only, water);
     }},
    {"water components",
     [] (C c) {
       int count = -1;
       REQUESTER_TABLE_DONE (c.statics->compos__get_number_of_water_components (&count, c.request));
       ASSERT_EQ (count, int (c.model.water_components.size ()));
       // The count was just checked against the model, so it also sizes the names array.
       guarded<Orvapi_string> names {size_t (count)};
       REQUESTER_TABLE_DONE (c.statics->compos__get_water_component_names (names.data (), c.request));
       // Names are compared by text, one per component index.
       for (int i = 0; i < count; i++)
         EXPECT_STREQ (names[size_t (i)].c_str (), c.model.water_components[size_t (i)].c_str ());
       EXPECT_TRUE (names.guards_intact ());
     }},
    {"hydrocarbon components",
     [] (C c) {
       int count = -1;
       REQUESTER_TABLE_DONE (c.statics->compos__get_number_of_hydrocarbon_components (&count, c.request));
       ASSERT_EQ (count, int (c.model.components.size ()));
       guarded<Orvapi_string> names {size_t (count)};
       REQUESTER_TABLE_DONE (c.statics->compos__get_hc_component_names (names.data (), c.request));
       for (int i = 0; i < count; i++)
         EXPECT_STREQ (names[size_t (i)].c_str (), c.model.components[size_t (i)].name.c_str ());
       EXPECT_TRUE (names.guards_intact ());
     }},
    {"eos regions, types, component properties and interactions",
     [] (C c) {
       int components = -1, regions = -1;
       REQUESTER_TABLE_DONE (c.statics->compos__get_number_of_hydrocarbon_components (&components, c.request));
       REQUESTER_TABLE_DONE (c.statics->compos__get_number_of_eos_regions (&regions, c.request));
       // h components and e EOS regions give the sizes of the flat buffers below.
       const size_t h = c.model.components.size (), e = c.model.eos_types.size ();
       ASSERT_EQ (regions, int (e));
       guarded<Orvapi_eos_type_t> types (e);
       REQUESTER_TABLE_DONE (c.statics->isotherm_compos__get_eos_types (types.data (), c.request));
       expect_guarded (types, c.model.eos_types);

       // Every property, in reverse order of the enumeration: region by
       // region, then property by property, then component by component.
       std::vector<Orvapi_component_property_t> kinds;
       // INVALID marks the end of the enumeration, so kinds runs from INVALID−1 down to 0. Asking
       // in reverse checks that answers follow the order asked for, not the enumeration's order.
       for (int kind = ORVN_API_COMPONENT_PROPERTY__INVALID - 1; kind >= 0; kind--)
         kinds.push_back (Orvapi_component_property_t (kind));
       const size_t m = kinds.size ();
       // One value per region, asked property and component, stored at (r·m + j)·h + i. With e=1,
       // m=3 and h=2, property j=1 of component 0 lands at 2.
       guarded<double> properties (e * m * h);
       REQUESTER_TABLE_DONE (
         c.statics->compos__get_component_properties (kinds.data (), int (m), properties.data (), c.request));
       // Guards are checked before the values so an overrun is reported even when values also
       // differ.
       EXPECT_TRUE (properties.guards_intact ());
       for (size_t r = 0; r < e; r++)
         for (size_t j = 0; j < m; j++)
           for (size_t i = 0; i < h; i++)
             EXPECT_EQ (properties[(r * m + j) * h + i], c.model.components[i].properties[size_t (kinds[j])])
               << r << " " << j << " " << i;

       // A full h × h matrix per region, stored at (r·h + i)·h + k.
       guarded<double> interactions (e * h * h);
       REQUESTER_TABLE_DONE (
         c.statics->isotherm_compos__get_component_binary_interaction_coefficients (interactions.data (), c.request));
       EXPECT_TRUE (interactions.guards_intact ());
       for (size_t r = 0; r < e; r++)
         for (size_t i = 0; i < h; i++)
           for (size_t k = 0; k < h; k++)
             {
               // The model keys each pair once, by 1-based region with the smaller index first, so
               // (i,k) and (k,i) find the same entry. A pair missing from the map, including a
               // diagonal one, is expected to be 0.
               auto found = c.model.interactions.find ({int (r + 1), int (std::min (i, k)), int (std::max (i, k))});
               EXPECT_EQ (interactions[(r * h + i) * h + k], found == c.model.interactions.end () ? 0 : found->second)
                 << r << " " << i << " " << k;
             }
     }},
    {"compos__is_miscible_option_enabled",
     [] (C c) {
       // Any nonzero answer counts as enabled.
       int miscible = -1;
       REQUESTER_TABLE_DONE (c.statics->compos__is_miscible_option_enabled (&miscible, c.request));
       EXPECT_EQ (miscible != 0, c.model.miscible);
     }},
    {"get_default_bhp_limits",
     [] (C c) {
       // Start values of -1 make an untouched output fail the comparison.
       double producers = -1, injectors = -1;
       REQUESTER_TABLE_DONE (c.statics->get_default_bhp_limits (&producers, &injectors, c.request));
       EXPECT_EQ (producers, c.model.default_producer_bhp);
       EXPECT_EQ (injectors, c.model.default_injector_bhp);
     }},
  };
}

// Per-well values of the model as a vector, one per well.
template <class T, class Get>
std::vector<T> per_well (const model_t &model, Get get)
{
  // Each value goes through T(...), so a getter that returns a different type still yields the
  // vector type being compared.
  std::vector<T> values;
  for (const well_t &well : model.wells)
    values.push_back (T (get (well)));
  return values;
}

// A limit or thermal list of every kind for every well, checked against
// the model's map of enabled kinds and their values.
template <class Kind>
void check_kind_lists (context &c, int kinds, std::map<int, double> well_t::*enabled_kinds,
                       Orvapi_error_t (Orvapi_well_data_requester_t::*get_enabled) (const int *, int, const Kind *, int,
                                                                                    bool *, Orvapi_request_t *),
                       Orvapi_error_t (Orvapi_well_data_requester_t::*get_values) (const int *, int, const Kind *, int,
                                                                                   double *, Orvapi_request_t *))
{
  // Asks for every kind from 0 to kinds−1 for every well; both answers are read as row-major, well
  // first, then kind.
  std::vector<int> wells = c.all_wells ();
  const size_t n = wells.size ();
  std::vector<Kind> asked;
  for (int kind = 0; kind < kinds; kind++)
    asked.push_back (Kind (kind));
  guarded<bool> enabled (n * size_t (kinds));
  guarded<double> values (n * size_t (kinds));
  REQUESTER_TABLE_DONE ((c.wells->*get_enabled) (wells.data (), int (n), asked.data (), kinds, enabled.data (),
                                                 c.request));
  REQUESTER_TABLE_DONE ((c.wells->*get_values) (wells.data (), int (n), asked.data (), kinds, values.data (),
                                                c.request));
  EXPECT_TRUE (enabled.guards_intact ());
  EXPECT_TRUE (values.guards_intact ());
  // Every value cell must be written, even for kinds that are not enabled, but only enabled kinds
  // are compared with the model.
  EXPECT_EQ (values.unwritten (), 0u);
  for (size_t i = 0; i < n; i++)
    for (size_t kind = 0; kind < size_t (kinds); kind++)
      {
        const std::map<int, double> &set = c.model.wells[i].*enabled_kinds;
        // A kind counts as enabled if it has an entry in the model's map for that well; the entry
        // holds the expected value.
        const bool on = set.count (int (kind)) > 0;
        EXPECT_EQ (enabled[i * size_t (kinds) + kind], on) << c.model.wells[i].name << " kind " << kind;
        if (on)
          {
            EXPECT_EQ (values[i * size_t (kinds) + kind], set.at (int (kind))) << c.model.wells[i].name << " " << kind;
          }
      }
}

// The expected well parameter of a well before the first step: nothing
// has flowed, the bottom hole holds the tank's pressure.
inline double start_parameter (const model_t &model, const well_t &well, int kind)
{
  // pvt_region is 1-based, so region 1 reads pvt_densities[0].
  const phase_triple &densities = model.pvt_densities[size_t (well.pvt_region - 1)];
  switch (kind)
    {
    case ORVN_API_WELL_PARAMETER__BHP:
    case ORVN_API_WELL_PARAMETER__WBP9:
      // Before the first step nothing has flowed, so both pressures equal the initial pressure.
      return model.initial_pressure;
    case ORVN_API_WELL_PARAMETER__BH_TEMPERATURE:
      return model.temperature;
    case ORVN_API_WELL_PARAMETER__WATER_SC_DENSITY:
    case ORVN_API_WELL_PARAMETER__OIL_SC_DENSITY:
    case ORVN_API_WELL_PARAMETER__GAS_SC_DENSITY:
      // Depends on the three density parameters being consecutive in water, oil, gas order; for
      // OIL_SC_DENSITY the offset is 1, which picks the oil density.
      return densities[size_t (kind - ORVN_API_WELL_PARAMETER__WATER_SC_DENSITY)];
    case ORVN_API_WELL_PARAMETER__PI:
      return well.productivity_index;
    case ORVN_API_WELL_PARAMETER__EFAC:
      return well.efficiency_factor;
    default:
      // Rates, totals and every other parameter are expected to be 0 before the first step.
      return 0;
    }
}

// The well-data rows.
inline std::vector<operation> well_data_operations ()
{
  using C = context &;
  using W = const well_t &;
  return {
    {"well count and names",
     [] (C c) {
       int count = -1;
       REQUESTER_TABLE_DONE (c.wells->get_well_count (&count, c.request));
       ASSERT_EQ (count, c.well_count ());
       guarded<Orvapi_string> names {size_t (count)};
       REQUESTER_TABLE_DONE (c.wells->get_well_names (names.data (), c.request));
       for (int i = 0; i < count; i++)
         EXPECT_STREQ (names[size_t (i)].c_str (), c.model.wells[size_t (i)].name.c_str ());
       EXPECT_TRUE (names.guards_intact ());
     }},
    {"statuses, targets, phases, factors and regions",
     [] (C c) {
       // Eight per-well queries over all wells; each answer is compared with the matching well_t
       // field, in model order.
       std::vector<int> wells = c.all_wells ();
       const size_t n = wells.size ();
       guarded<Orvapi_well_status_t> statuses (n), first (n);
       guarded<Orvapi_producer_limit_t> producer (n);
       guarded<Orvapi_injector_limit_t> injector (n);
       guarded<Orvapi_phase_t> phases (n);
       guarded<double> factors (n);
       guarded<int> pvt (n), eos (n);
       // The same id list and count go to every call below.
       const int *w = wells.data ();
       const int k = int (n);
       REQUESTER_TABLE_DONE (c.wells->get_well_statuses (w, k, statuses.data (), c.request));
       REQUESTER_TABLE_DONE (c.wells->get_well_first_active_statuses (w, k, first.data (), c.request));
       REQUESTER_TABLE_DONE (c.wells->get_producer_targets (w, k, producer.data (), c.request));
       REQUESTER_TABLE_DONE (c.wells->get_injector_targets (w, k, injector.data (), c.request));
       REQUESTER_TABLE_DONE (c.wells->get_injector_phases (w, k, phases.data (), c.request));
       REQUESTER_TABLE_DONE (c.wells->get_well_efficiency_factors (w, k, factors.data (), c.request));
       REQUESTER_TABLE_DONE (c.wells->get_well_pvt_regions (w, k, pvt.data (), c.request));
       REQUESTER_TABLE_DONE (c.wells->get_well_eos_regions (w, k, eos.data (), c.request));
       expect_guarded (statuses, per_well<Orvapi_well_status_t> (c.model, [] (W well) { return well.status; }));
       expect_guarded (first, per_well<Orvapi_well_status_t> (c.model, [] (W well) { return well.first_active; }));
       expect_guarded (producer,
                       per_well<Orvapi_producer_limit_t> (c.model, [] (W well) { return well.producer_target; }));
       expect_guarded (injector,
                       per_well<Orvapi_injector_limit_t> (c.model, [] (W well) { return well.injector_target; }));
       expect_guarded (phases, per_well<Orvapi_phase_t> (c.model, [] (W well) { return well.injection_phase; }));
       expect_guarded (factors, per_well<double> (c.model, [] (W well) { return well.efficiency_factor; }));
       expect_guarded (pvt, per_well<int> (c.model, [] (W well) { return well.pvt_region; }));
       expect_guarded (eos, per_well<int> (c.model, [] (W well) { return well.eos_region; }));
     }},
    {"producer limits",
     [] (C c) {
       // INVALID is passed as the number of kinds, so every valid producer limit is asked for.
       check_kind_lists<Orvapi_producer_limit_t> (c, ORVN_API_PRODUCER_LIMIT__INVALID, &well_t::producer_limits,
                                                  &Orvapi_well_data_requester_t::get_producer_enabled_limits,
                                                  &Orvapi_well_data_requester_t::get_producer_limit_values);
     }},
    {"injector limits",
     [] (C c) {
       // Same check as for producers, over the injector kinds and the model's injector map.
       check_kind_lists<Orvapi_injector_limit_t> (c, ORVN_API_INJECTOR_LIMIT__INVALID, &well_t::injector_limits,
                                                  &Orvapi_well_data_requester_t::get_injector_enabled_limits,
                                                  &Orvapi_well_data_requester_t::get_injector_limit_values);
     }},
    {"thermal injection parameters",
     [] (C c) {
       // Thermal parameters use the same list-and-values pattern as the limits, checked against
       // the model's thermal map.
       check_kind_lists<Orvapi_thermal_injection_parameter_t> (
         c, ORVN_API_THERMAL_INJECTION_PARAMETER__INVALID, &well_t::thermal,
         &Orvapi_well_data_requester_t::get_injector_set_thermal_parameters,
         &Orvapi_well_data_requester_t::get_injector_thermal_parameter_values);
     }},
    {"get_well_params, every parameter",
     [] (C c) {
       std::vector<int> wells = c.all_wells ();
       const size_t n = wells.size ();
       // Every valid parameter, with INVALID used as the count.
       constexpr int kinds = ORVN_API_WELL_PARAMETER__INVALID;
       std::vector<Orvapi_well_parameter_t> asked;
       for (int kind = 0; kind < kinds; kind++)
         asked.push_back (Orvapi_well_parameter_t (kind));
       // Stored as n × kinds values, index i·kinds + kind.
       guarded<double> values (n * kinds);
       REQUESTER_TABLE_DONE (
         c.wells->get_well_params (wells.data (), int (n), asked.data (), kinds, values.data (), c.request));
       EXPECT_TRUE (values.guards_intact ());
       for (size_t i = 0; i < n; i++)
         for (int kind = 0; kind < kinds; kind++)
           EXPECT_EQ (values[i * kinds + size_t (kind)], start_parameter (c.model, c.model.wells[i], kind))
             << c.model.wells[i].name << " " << kind;
     }},
    {"get_well_params_by_mnemonics",
     [] (C c) {
       // Each mnemonic paired with the parameter kind it is expected to return; before the first
       // step the rates and the total resolve to 0 through start_parameter.
       const struct
       {
         const char *mnemonic;
         int kind;
       } mnemonics[] = {
         {"WWPR", ORVN_API_WELL_PARAMETER__WATER_RATE}, {"WOPR", ORVN_API_WELL_PARAMETER__OIL_RATE},
         {"WGIR", ORVN_API_WELL_PARAMETER__GAS_INJ},    {"WGPT", ORVN_API_WELL_PARAMETER__ACCUM_GAS_RATE},
         {"WBHP", ORVN_API_WELL_PARAMETER__BHP},        {"WTHP", ORVN_API_WELL_PARAMETER__THP},
         {"WBP9", ORVN_API_WELL_PARAMETER__WBP9},       {"WPI", ORVN_API_WELL_PARAMETER__PI},
         {"WEFF", ORVN_API_WELL_PARAMETER__EFAC},
       };
       // Mnemonics are passed as Orvapi_string in table order, so answer j belongs to
       // mnemonics[j].
       std::vector<Orvapi_string> asked;
       for (const auto &entry : mnemonics)
         asked.emplace_back (entry.mnemonic);
       std::vector<int> wells = c.all_wells ();
       const size_t n = wells.size (), m = asked.size ();
       guarded<double> values (n * m);
       REQUESTER_TABLE_DONE (c.wells->get_well_params_by_mnemonics (wells.data (), int (n), asked.data (), int (m),
                                                                    values.data (), c.request));
       EXPECT_TRUE (values.guards_intact ());
       for (size_t i = 0; i < n; i++)
         for (size_t j = 0; j < m; j++)
           EXPECT_EQ (values[i * m + j], start_parameter (c.model, c.model.wells[i], mnemonics[j].kind))
             << c.model.wells[i].name << " " << mnemonics[j].mnemonic;
       // One unknown mnemonic is expected to make the whole call fail with id 43 and leave every
       // cell unwritten, including the cells for the valid WOPR.
       const Orvapi_string unknown[] = {Orvapi_string ("WOPR"), Orvapi_string ("FOPR")};
       guarded<double> refused (n * 2);
       REQUESTER_TABLE_FAILS (43, c.wells->get_well_params_by_mnemonics (wells.data (), int (n), unknown, 2,
                                                                         refused.data (), c.request));
       EXPECT_EQ (refused.unwritten (), n * 2);
     }},
    {"get_component_well_params",
     [] (C c) {
       std::vector<int> wells = c.all_wells ();
       const size_t n = wells.size ();
       std::vector<Orvapi_component_well_parameter_t> asked;
       std::vector<int> components;
       // Uses at least one component index, so a model without components still asks for every
       // kind of component 0. For example, 3 components and 2 kinds give m = 6 pairs.
       for (size_t component = 0; component < std::max<size_t> (c.model.components.size (), 1); component++)
         for (int kind = 0; kind < ORVN_API_COMPONENT_WELL_PARAMETER__INVALID; kind++)
           {
             asked.push_back (Orvapi_component_well_parameter_t (kind));
             components.push_back (int (component));
           }
       const size_t m = asked.size ();
       guarded<double> flows (n * m);
       // The outcome is taken without the macros because the expected result depends on whether
       // the model is compositional.
       Orvapi_error_t outcome = c.result (c.wells->get_component_well_params (
         wells.data (), int (n), asked.data (), components.data (), int (m), flows.data (), c.request));
       if (!compositional_model (c.model))
         {
           // Non-compositional models are expected to refuse with id 107 and to write nothing.
           EXPECT_EQ (outcome.id (), 107);
           EXPECT_EQ (flows.unwritten (), n * m);
           return;
         }
       ASSERT_TRUE (outcome.ok ()) << outcome.description ();
       // Before the first step every component flow is expected to be 0.
       expect_guarded (flows, std::vector<double> (n * m, 0.0));
     }},
    {"ipr points, curves, bhp at rates and maximal rates",
     [] (C c) {
       int points = -1;
       REQUESTER_TABLE_DONE (c.wells->get_number_of_ipr_points (&points, c.request));
       // The table expects ten IPR points, and the arrays below are sized to match.
       ASSERT_EQ (points, 10);
       const int well = first_producer (c.model);
       // The expected curve is the first producer's oil line, built from the model.
       const ipr_line line = producer_ipr (c.model, c.model.wells[size_t (well)], ORVN_API_PHASE__OIL);
       const Orvapi_phase_t oil = ORVN_API_PHASE__OIL;
       // Ten cells for the curve's points; maximum holds the single well's single phase.
       guarded<double> rates (10), bhps (10), at_rates (10), maximum (1);
       REQUESTER_TABLE_DONE (c.wells->get_rate_bhp_ipr (&well, 1, &oil, rates.data (), bhps.data (), c.request));
       EXPECT_TRUE (rates.guards_intact () && bhps.guards_intact ());
       std::vector<double> asked;
       for (int k = 0; k < 10; k++)
         {
           expect_close (bhps[size_t (k)], line.bhp (k, 10), "bhp " + std::to_string (k));
           // The rate at each point is slope × |bhp − pressure|, so point 0 gives 0 and point 9
           // gives top().
           expect_close (rates[size_t (k)], line.slope * std::fabs (line.bhp (k, 10) - line.pressure),
                         "rate " + std::to_string (k));
           // The rates asked for below are the curve's own rates, top()·k/9, so the BHPs returned
           // should equal the curve's BHPs.
           asked.push_back (line.top () * k / 9);
         }
       REQUESTER_TABLE_DONE (
         c.wells->get_specific_rate_bhp_ipr (&well, 1, &oil, asked.data (), at_rates.data (), c.request));
       EXPECT_TRUE (at_rates.guards_intact ());
       for (int k = 0; k < 10; k++)
         expect_close (at_rates[size_t (k)], line.bhp (k, 10), "bhp at rate " + std::to_string (k));
       REQUESTER_TABLE_DONE (c.wells->get_max_rates (&well, 1, &oil, maximum.data (), c.request));
       EXPECT_TRUE (maximum.guards_intact ());
       // The maximal oil rate is the rate at the BHP limit.
       expect_close (maximum[0], line.top (), "maximal rate");
     }},
    {"densities and composition of maximal rates",
     [] (C c) {
       const int well = first_producer (c.model);
       const well_t &producer = c.model.wells[size_t (well)];
       const Orvapi_phase_t oil = ORVN_API_PHASE__OIL;
       guarded<double> density (1);
       REQUESTER_TABLE_DONE (c.wells->get_sc_densities_of_max_rates (&well, 1, &oil, density.data (), c.request));
       // pvt_region is 1-based; the expected value is the oil density of the producer's region.
       expect_guarded (density, {c.model.pvt_densities[size_t (producer.pvt_region - 1)][ORVN_API_PHASE__OIL]});

       // With no components h is 0 and composition holds only guard cells.
       const size_t h = c.model.components.size ();
       guarded<double> composition (h);
       Orvapi_error_t outcome
         = c.result (c.wells->get_composition_of_max_rates (&well, 1, &oil, composition.data (), c.request));
       // A non-compositional model is expected to fail this call with 107, and then only the
       // density above was checked.
       if (!compositional_model (c.model))
         {
           EXPECT_EQ (outcome.id (), 107);
           return;
         }
       ASSERT_TRUE (outcome.ok ()) << outcome.description ();
       std::vector<double> expected;
       // The expected composition of the maximal oil rate is each component's oil_fraction, in
       // model order.
       for (const component_t &component : c.model.components)
         expected.push_back (component.oil_fraction);
       expect_guarded (composition, expected);
     }},
  };
}

// Runs every row on a paused job of `model` at the start of its run,
// blocking and then with a request.
inline void run_every_operation (Orvapi_job_t *job, const model_t &model)
{
  // Static rows come first, then the well rows are moved in after them.
  std::vector<operation> rows = static_data_operations ();
  for (operation &row : well_data_operations ())
    rows.push_back (std::move (row));
  // One request object is reused by every row in the second pass.
  Orvapi_request_t request;
  // nullptr first, so the whole table runs blocking before it runs again with the request.
  for (Orvapi_request_t *mode : {static_cast<Orvapi_request_t *> (nullptr), &request})
    for (const operation &row : rows)
      {
        // Labels any failure with the row's name and the mode it ran in.
        SCOPED_TRACE (std::string (row.name) + (mode ? ", with a request" : ", blocking"));
        // Each row gets a new context; the requesters are fetched from the job each time.
        context c {model, job->get_static_data_requester (), job->get_well_data_requester (), mode};
        row.run (c);
      }
}

}
