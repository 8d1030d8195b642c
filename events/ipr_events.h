/*
 * Declares the IPR, thermal-injection and region events: setting and reading the IPR point count,
 * querying curves, maximum rates and the densities and compositions of those rates, choosing
 * injection phases for shut wells, reading and setting thermal parameters, and reading wells' PVT
 * and EOS regions. Each class fixes its id and role bit and lists in fields () its request members
 * and its answers by text name. An answer pairs a stored vector or scalar with an output member.
 * The density and composition queries alone name rmt_answer_flag_event_t as base, and only the
 * point-count read adds rmt_with_callback.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bit_array.h"
#include "protocol/wire/api_enumerations.h"
#include "protocol/events/event_class.h"
#include "protocol/wire/event_ids.h"

// IPR curves, thermal injection parameters and the PVT and EOS regions of
// wells. n is the number of well ids, m the number of entries of the second
// list, p the number of IPR points in force. Curve lists hold the p points
// of the first (well, phase) pair, then those of the next (entry i x p + k is
// point k of pair i); compositions hold c values per pair. Role bit 14
// (IPR) for 99 to 106, 13 (well data) for 107 to 111.

class rmt_event_set_number_of_ipr_points final : public rmt_event_class<rmt_event_set_number_of_ipr_points>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_SET_NUMBER_OF_IPR_POINTS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({14});

  // Request only, with no answer: the point count, which the header comment calls p for the curve
  // events.
  int32_t n_points = 0;

  static constexpr auto fields () { return std::tuple (request ("n_points", &self::n_points)); }
};

class rmt_event_get_number_of_ipr_points final
  : public rmt_event_class<rmt_event_get_number_of_ipr_points, rmt_event_t, rmt_with_callback>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_NUMBER_OF_IPR_POINTS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({14});

  int32_t *n_points_out = nullptr;
  int32_t n_points = 0;

  // The one scalar answer in this file, stored in n_points and pointed to by n_points_out.
  static constexpr auto fields () { return std::tuple (answer ("n_points", &self::n_points, &self::n_points_out)); }
};

// Rate/BHP curves: n x p rates and n x p BHPs, parallel.
class rmt_event_get_rate_bhp_ipr final : public rmt_event_class<rmt_event_get_rate_bhp_ipr>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_RATE_BHP_IPR;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({14});

  std::vector<int32_t> well_ids;
  std::vector<orvn_api_phase_t> phases;
  rmt_output_array<double> rates_out;
  std::vector<double> rates;
  rmt_output_array<double> bhps_out;
  std::vector<double> bhps;

  static constexpr auto fields ()
  {
    // The two answers are parallel: with 2 wells and p = 3 each has 6 entries, and rates[4] and
    // bhps[4] are point 1 of pair 1, since 1 x 3 + 1 = 4.
    return std::tuple (request ("well_ids", &self::well_ids), request ("phases", &self::phases),
                       answer ("rates", &self::rates, &self::rates_out),
                       answer ("bhps", &self::bhps, &self::bhps_out));
  }
};

// The BHP at n x p given rates.
class rmt_event_get_specific_rate_bhp_ipr final : public rmt_event_class<rmt_event_get_specific_rate_bhp_ipr>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_SPECIFIC_RATE_BHP_IPR;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({14});

  std::vector<int32_t> well_ids;
  std::vector<orvn_api_phase_t> phases;
  std::vector<double> rates;
  rmt_output_array<double> bhps_out;
  std::vector<double> bhps;

  static constexpr auto fields ()
  {
    // Here rates is a request, not an answer: the caller gives n x p rates in the curve layout and
    // bhps comes back parallel, bhps[k] being the BHP at rates[k].
    return std::tuple (request ("well_ids", &self::well_ids), request ("phases", &self::phases),
                       request ("rates", &self::rates), answer ("bhps", &self::bhps, &self::bhps_out));
  }
};

class rmt_event_get_max_rates final : public rmt_event_class<rmt_event_get_max_rates>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_MAX_RATES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({14});

  std::vector<int32_t> well_ids;
  std::vector<orvn_api_phase_t> phases;
  rmt_output_array<double> rates_out;
  std::vector<double> rates;

  static constexpr auto fields ()
  {
    // Same requests as the curve query but a single answer list, with no BHP list beside it.
    return std::tuple (request ("well_ids", &self::well_ids), request ("phases", &self::phases),
                       answer ("rates", &self::rates, &self::rates_out));
  }
};

class rmt_event_get_sc_densities_of_max_rates final
  : public rmt_event_class<rmt_event_get_sc_densities_of_max_rates, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_SC_DENSITIES_OF_MAX_RATES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({14});

  std::vector<int32_t> well_ids;
  std::vector<orvn_api_phase_t> phases;
  rmt_output_array<double> densities_out;
  std::vector<double> densities;

  static constexpr auto fields ()
  {
    return std::tuple (request ("well_ids", &self::well_ids), request ("phases", &self::phases),
                       answer ("densities", &self::densities, &self::densities_out));
  }
};

class rmt_event_get_composition_of_max_rates final
  : public rmt_event_class<rmt_event_get_composition_of_max_rates, rmt_answer_flag_event_t>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_COMPOSITION_OF_MAX_RATES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({14});

  std::vector<int32_t> well_ids;
  std::vector<orvn_api_phase_t> phases;
  rmt_output_array<double> composition_out;
  std::vector<double> composition;

  static constexpr auto fields ()
  {
    // Compositions hold c values per pair, as the header comment states, so 2 pairs with 3
    // components give 6 values.
    return std::tuple (request ("well_ids", &self::well_ids), request ("phases", &self::phases),
                       answer ("composition", &self::composition, &self::composition_out));
  }
};

class rmt_event_set_inj_phases_for_ipr_shut_wells final
  : public rmt_event_class<rmt_event_set_inj_phases_for_ipr_shut_wells>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_SET_INJ_PHASES_FOR_IPR_SHUT_WELLS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({14});

  std::vector<int32_t> well_ids;
  std::vector<orvn_api_phase_t> inj_phases;

  static constexpr auto fields ()
  {
    // Request only, like the point-count setter: two lists and no answer.
    return std::tuple (request ("well_ids", &self::well_ids), request ("inj_phases", &self::inj_phases));
  }
};

// One bit per (well, parameter) pair.
class rmt_event_get_injector_set_thermal_parameters final
  : public rmt_event_class<rmt_event_get_injector_set_thermal_parameters>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_INJECTOR_SET_THERMAL_PARAMETERS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  std::vector<orvn_api_thermal_injection_parameter_t> parameters;
  rmt_output_array<bool> params_set_out;
  bit_array params_set;

  static constexpr auto fields ()
  {
    // The answer is held in a bit_array with an rmt_output_array<bool> as its output member,
    // unlike the double and int32 answers elsewhere in this file, which keep the same element type
    // on both sides.
    return std::tuple (request ("well_ids", &self::well_ids), request ("parameters", &self::parameters),
                       answer ("params_set", &self::params_set, &self::params_set_out));
  }
};

class rmt_event_get_injector_thermal_parameter_values final
  : public rmt_event_class<rmt_event_get_injector_thermal_parameter_values>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_INJECTOR_THERMAL_PARAMETER_VALUES;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  std::vector<orvn_api_thermal_injection_parameter_t> parameters;
  rmt_output_array<double> values_out;
  std::vector<double> values;

  static constexpr auto fields ()
  {
    // Same requests as the query above, with doubles in place of the bits.
    return std::tuple (request ("well_ids", &self::well_ids), request ("parameters", &self::parameters),
                       answer ("values", &self::values, &self::values_out));
  }
};

class rmt_event_set_injector_thermal_parameters final
  : public rmt_event_class<rmt_event_set_injector_thermal_parameters>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_SET_INJECTOR_THERMAL_PARAMETERS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  std::vector<orvn_api_thermal_injection_parameter_t> parameters;
  std::vector<double> values;

  static constexpr auto fields ()
  {
    // All three lists are requests and there is no answer; values holds doubles, as in the query
    // above.
    return std::tuple (request ("well_ids", &self::well_ids), request ("parameters", &self::parameters),
                       request ("values", &self::values));
  }
};

class rmt_event_get_well_pvt_regions final : public rmt_event_class<rmt_event_get_well_pvt_regions>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_WELL_PVT_REGIONS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  rmt_output_array<int32_t> pvt_regions_out;
  std::vector<int32_t> pvt_regions;

  static constexpr auto fields ()
  {
    // One list in and one int32 list out.
    return std::tuple (request ("well_ids", &self::well_ids),
                       answer ("pvt_regions", &self::pvt_regions, &self::pvt_regions_out));
  }
};

class rmt_event_get_well_eos_regions final : public rmt_event_class<rmt_event_get_well_eos_regions>
{
public:
  static constexpr int32_t event_id = RMT_EVENT_GET_WELL_EOS_REGIONS;
  static constexpr rmt_role_bits_t event_role_bits = rmt_role_bits ({13});

  std::vector<int32_t> well_ids;
  rmt_output_array<int32_t> eos_regions_out;
  std::vector<int32_t> eos_regions;

  static constexpr auto fields ()
  {
    // Same shape as the PVT query above, with EOS regions in the answer.
    return std::tuple (request ("well_ids", &self::well_ids),
                       answer ("eos_regions", &self::eos_regions, &self::eos_regions_out));
  }
};
