#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/error_record.h"
#include "stand_in/tank_simulation.h"

// What the client reads about one well of a running tank: its parameters
// (by enumeration value, by mnemonic, per component), its inflow
// performance (IPR) and maximal rates. Every function takes a valid well
// index and returns an error record with RMT_ERROR_* code and text for a
// request it cannot answer. Pure functions of the simulation's state.
//
// IPR: a producer's curve of phase X runs from the tank pressure (rate 0)
// down to its BHP limit; the rate of X at bottom-hole pressure b is
// PI x (p - b) x (share of X in the tank) / (volume factor of X). An
// injector, or a well that is not open and was given an IPR injection phase,
// gets an injection curve from p up to its injector BHP limit with rate
// PI x (b - p) / (volume factor of X). Rate limits do not cut the curve;
// the maximal rate is the rate at the BHP limit.

// Rates and totals by phase, BHP, THP (no tubing: 0), bottom-hole
// temperature (the tank's), surface densities of the well's PVT region,
// WBP9 (the tank pressure), PI and efficiency factor.
rmt_error_t well_parameter (const tank_simulation_t &simulation, int well, int32_t parameter, double &value);

// The mnemonics the stand-in knows: WWPR WOPR WGPR WLPR WWIR WOIR WGIR WWPT
// WOPT WGPT WLPT WWIT WOIT WGIT WBHP WTHP WBP9 WPI WEFF.
rmt_error_t well_parameter_by_mnemonic (const tank_simulation_t &simulation, int well,
                                        std::string_view mnemonic, double &value);

// Molar rates and totals of one component in the oil and gas streams the
// well moved: mole fraction x surface rate x surface density / mean
// molecular weight of the stream. Components are counted as the client's
// well table counts them: the water components first (0 in both streams),
// then the hydrocarbon components. Compositional models only.
rmt_error_t component_well_parameter (const tank_simulation_t &simulation, int well, int32_t parameter,
                                      int component, double &value);

// Appends the simulation's number of IPR points to each list.
rmt_error_t ipr_curve (const tank_simulation_t &simulation, int well, int32_t phase, std::vector<double> &rates,
                       std::vector<double> &bhps);
// The bottom-hole pressure at which the well's curve of the phase has the
// rate; the straight line goes on past the BHP limit, up to the largest
// model number (model.h) away from the tank's pressure. A rate that would
// take it farther, or any rate but 0 on a curve of rate 0, cannot be
// computed. The rate must be a finite number.
rmt_error_t bhp_at_rate (const tank_simulation_t &simulation, int well, int32_t phase, double rate,
                         double &bhp);
rmt_error_t max_rate (const tank_simulation_t &simulation, int well, int32_t phase, double &rate);
// Surface density of the phase in the well's PVT region.
rmt_error_t max_rate_density (const tank_simulation_t &simulation, int well, int32_t phase, double &density);
// Appends one mole fraction per hydrocarbon component: the oil or gas
// stream's (an injection of gas: the injected gas when one was set), zeros
// for water. Compositional models only.
rmt_error_t max_rate_composition (const tank_simulation_t &simulation, int well, int32_t phase,
                                  std::vector<double> &fractions);
