/*
 * Fills static_data_struct_t from the job in a fixed order and answers indexed reads of the stored
 * tables. load makes the common calls first, then branches on the math model type. Black oil reads
 * one density table; compositional models go through load_compositional, which reads component
 * names, EOS regions, properties and water densities, plus EOS types and binary coefficients for
 * isothermal models. Counts reach members only through ask_count and arrays are sized only through
 * size_values, and each step runs only while every earlier one succeeded. The accessors rebuild
 * flat indices from the stored counts and give 0.0 for any index outside the data.
 */
#include "core/static_data_struct.h"

#include "core/checked_count.h"
#include "core/requester_access.h"

namespace
{
// component_property_name indexes this table directly by its argument, so reordering the entries
// changes which name each index yields.
const char *const property_names[] = {
  "Critical Temperature",
  "Critical Pressure",
  "Molecular Weight",
  "Acentric Factor",
  "Omega_a",
  "Omega_b",
  "Critical Volume",
  "VCrit for Viscosity",
  "Shift",
  "Parachor",
};

// A count answered by the job, checked against its bound.
Orvapi_error_t ask_count (Orvapi_error_t (static_data_access_t::*call) (int *), static_data_access_t *requester,
                          const char *what, int limit, int *count)
{
  // The answer goes into a local so that *count is written only once the check passes; on failure
  // the member keeps its earlier value, such as the -1 it starts with.
  int answered = 0;
  Orvapi_error_t error = (requester->*call) (&answered);
  if (!error.ok ())
    return error;
  error = check_count (what, answered, limit);
  if (error.ok ())
    *count = answered;
  return error;
}

// values resized to the product of the factors (checked) and zeroed.
template <class T>
Orvapi_error_t size_values (const char *what, std::initializer_list<std::int64_t> factors, std::vector<T> *values)
{
  // The vector is replaced only when checked_array_size returns ok; otherwise it keeps its earlier
  // contents. On success every entry starts as T ().
  std::size_t size = 0;
  const Orvapi_error_t error = checked_array_size (what, factors, &size);
  if (error.ok ())
    values->assign (size, T ());
  return error;
}
} // namespace

static_data_struct_t::static_data_struct_t () = default;
static_data_struct_t::~static_data_struct_t () = default;

bool static_data_struct_t::is_compositional () const
{
  // Only these two types take the compositional branch of load; every other value, INVALID
  // included, goes down the black-oil path.
  return math_model_type == ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL
         || math_model_type == ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL;
}

Orvapi_error_t static_data_struct_t::load (Orvapi_static_data_requester_t *requester)
{
  // The adapter only borrows requester and is destroyed when load returns.
  const std::unique_ptr<static_data_access_t> access = make_requester_access (requester);
  return load (access.get ());
}

Orvapi_error_t static_data_struct_t::load (static_data_access_t *requester)
{
  // math_model_type is read first because is_compositional below, and later build_property_kinds,
  // choose from it which calls follow.
  Orvapi_error_t error = requester->get_math_model_type (&math_model_type);
  if (error.ok ())
    error = requester->unit_system (&unit_system);
  if (error.ok ())
    error = ask_count (&static_data_access_t::get_number_of_pvt_regions, requester, "PVT regions", max_region_count,
                       &pvt_region_count);
  if (error.ok ())
    error = requester->get_default_bhp_limits (&default_producer_bhp_limit, &default_injector_bhp_limit);
  if (error.ok ())
    error = requester->get_phase_presence (ORVN_API_PHASE__OIL, &oil_present);
  if (error.ok ())
    error = requester->get_phase_presence (ORVN_API_PHASE__GAS, &gas_present);
  if (error.ok ())
    error = requester->get_phase_presence (ORVN_API_PHASE__WATER, &water_present);
  // Any failure up to here returns before a model-specific call is made.
  if (!error.ok ())
    return error;
  if (is_compositional ())
    return load_compositional (requester);
  // Sized pvt_region_count x 3; for example, 2 regions give 6 values, read back by
  // black_oil_sc_density at 3 x region + phase.
  error = size_values ("surface densities", {pvt_region_count, 3}, &black_oil_sc_densities);
  if (error.ok ())
    error = requester->black_oil__get_sc_densities (black_oil_sc_densities.data ());
  return error;
}

Orvapi_error_t static_data_struct_t::load_component_names (static_data_access_t *requester)
{
  // One local serves both answers, and each member count is set only after its own ask_count
  // succeeds.
  int count = 0;
  Orvapi_error_t error = ask_count (&static_data_access_t::compos__get_number_of_water_components, requester,
                                    "water components", max_component_count, &count);
  if (!error.ok ())
    return error;
  // The count and that many default strings are stored before the names are asked. A failed names
  // call therefore leaves the count set and the names default.
  water_component_count = count;
  water_component_names.assign (static_cast<std::size_t> (count), Orvapi_string ());
  error = requester->compos__get_water_component_names (water_component_names.data ());
  if (error.ok ())
    error = ask_count (&static_data_access_t::compos__get_number_of_hydrocarbon_components, requester,
                       "hydrocarbon components", max_component_count, &count);
  if (!error.ok ())
    return error;
  hydrocarbon_component_count = count;
  hydrocarbon_component_names.assign (static_cast<std::size_t> (count), Orvapi_string ());
  error = requester->compos__get_hc_component_names (hydrocarbon_component_names.data ());
  if (!error.ok ())
    return error;
  // Water names come first, then hydrocarbon names. The list is built only once both lists were
  // read.
  all_component_names = water_component_names;
  all_component_names.insert (all_component_names.end (), hydrocarbon_component_names.begin (),
                              hydrocarbon_component_names.end ());
  return error;
}

Orvapi_error_t static_data_struct_t::load_compositional (static_data_access_t *requester)
{
  // Isothermal models add the EOS types and the binary coefficients; thermal ones skip both.
  const bool isothermal = math_model_type == ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL;
  Orvapi_error_t error = load_component_names (requester);
  if (error.ok ())
    error = ask_count (&static_data_access_t::compos__get_number_of_eos_regions, requester, "EOS regions",
                       max_region_count, &eos_region_count);
  if (error.ok () && isothermal)
    {
      // One entry per EOS region, prefilled with INVALID before the job writes them.
      eos_types.assign (static_cast<std::size_t> (eos_region_count), ORVN_API_EOS_TYPE__INVALID);
      error = requester->isotherm_compos__get_eos_types (eos_types.data ());
    }
  int miscible = 0;
  if (error.ok ())
    error = requester->compos__is_miscible_option_enabled (&miscible);
  if (!error.ok ())
    return error;
  // build_property_kinds reads miscible_option and math_model_type, so it must run after both are
  // set and before the properties are sized.
  miscible_option = miscible != 0;
  build_property_kinds ();
  const int n = hydrocarbon_component_count;
  // Sized eos_region_count x n x property_kind_count; for example, 2 regions, 4 components and 9
  // kinds (isothermal, not miscible) give 72 values.
  error = size_values ("component properties", {eos_region_count, n, property_kind_count}, &component_properties);
  if (error.ok ())
    error = requester->compos__get_component_properties (property_kinds.data (), property_kind_count,
                                                         component_properties.data ());
  if (error.ok () && isothermal)
    {
      // n x n values per EOS region; for example, 2 regions of 4 components give 32.
      error =
        size_values ("binary interaction coefficients", {eos_region_count, n, n}, &binary_interaction_coefficients);
      if (error.ok ())
        error = requester->isotherm_compos__get_component_binary_interaction_coefficients (
          binary_interaction_coefficients.data ());
    }
  if (error.ok ())
    error = size_values ("water surface densities", {pvt_region_count}, &water_sc_densities);
  if (error.ok ())
    error = requester->compos__get_water_sc_densities (water_sc_densities.data ());
  return error;
}

void static_data_struct_t::build_property_kinds ()
{
  // Every compositional model asks these three kinds; isothermal models add six more, and miscible
  // ones add parachor last. The count is thus 3, 4, 9 or 10, and a kind's position differs between
  // models, which is why lookups go through property_kind_position.
  property_kinds = {ORVN_API_COMPONENT_PROPERTY__CRITICAL_TEMPERATURE, ORVN_API_COMPONENT_PROPERTY__CRITICAL_PRESSURE,
                    ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT};
  if (math_model_type == ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL)
    property_kinds.insert (property_kinds.end (),
                           {ORVN_API_COMPONENT_PROPERTY__CRITICAL_VOLUME, ORVN_API_COMPONENT_PROPERTY__EOS_OMEGAA,
                            ORVN_API_COMPONENT_PROPERTY__EOS_OMEGAB, ORVN_API_COMPONENT_PROPERTY__ACENTRIC_FACTOR,
                            ORVN_API_COMPONENT_PROPERTY__CRITICAL_VOLUME_FOR_VISCOSITY,
                            ORVN_API_COMPONENT_PROPERTY__SHIFT});
  if (miscible_option)
    property_kinds.push_back (ORVN_API_COMPONENT_PROPERTY__PARACHOR);
  property_kind_count = static_cast<int> (property_kinds.size ());
}

double static_data_struct_t::property_value (int component, int kind_position, int region) const
{
  // Before a load, or after one that failed before these counts were set, they still hold their
  // starting values of -1 or 0. Every index then falls outside and the result is 0.0.
  const std::int64_t n = hydrocarbon_component_count;
  if (component < 0 || component >= n || kind_position < 0 || kind_position >= property_kind_count || region < 0
      || region >= eos_region_count)
    return 0.0;
  // For example, with n = 4 and 3 kinds, component 1 at kind position 2 in region 1 gives 1 + (3 x
  // 1 + 2) x 4 = 21.
  const std::int64_t at = component + (std::int64_t (property_kind_count) * region + kind_position) * n;
  // This also covers counts that were set while the vector was never sized to them.
  return at < std::int64_t (component_properties.size ()) ? component_properties[std::size_t (at)] : 0.0;
}

double static_data_struct_t::binary_interaction_coefficient (int row, int column, int region) const
{
  const std::int64_t n = hydrocarbon_component_count;
  if (row < 0 || row >= n || column < 0 || column >= n || region < 0 || region >= eos_region_count)
    return 0.0;
  // For example, with n = 4, row 1, column 2 in region 1 gives 2 + (1 + 1 x 4) x 4 = 22. A thermal
  // load never sizes this vector, so every read there gives 0.0.
  const std::int64_t at = column + (row + std::int64_t (region) * n) * n;
  return at < std::int64_t (binary_interaction_coefficients.size ()) ? binary_interaction_coefficients[std::size_t (at)]
                                                                     : 0.0;
}

double static_data_struct_t::black_oil_sc_density (int region, int phase) const
{
  // For example, region 2, phase 1 gives 7. The index is formed before the checks; negative inputs
  // and indices past the table are rejected, and compositional loads leave this table unsized.
  const std::int64_t at = std::int64_t (region) * 3 + phase;
  if (region < 0 || phase < 0 || phase > 2 || at >= std::int64_t (black_oil_sc_densities.size ()))
    return 0.0;
  return black_oil_sc_densities[std::size_t (at)];
}

int static_data_struct_t::property_kind_position (Orvapi_component_property_t kind) const
{
  // A linear search over at most ten kinds; parachor, for instance, is found only when the
  // miscible option was on.
  for (int position = 0; position < property_kind_count; ++position)
    if (property_kinds[std::size_t (position)] == kind)
      return position;
  return -1;
}

QString component_property_name (int kind)
{
  // Any kind outside the table's range yields the empty QString.
  const int count = int (sizeof property_names / sizeof property_names[0]);
  return kind >= 0 && kind < count ? QString (property_names[kind]) : QString ();
}
