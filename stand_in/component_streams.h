#pragma once

#include <cstdint>
#include <vector>

#include "stand_in/model.h"

// The hydrocarbon components in the oil and gas streams of a compositional
// tank's wells. The tank itself keeps no composition: a produced stream
// carries the model's OIL= or GAS= mole fractions; an injected gas stream
// carries the well's injected gas (INJECTED_GAS, or the last composition a
// client set), the model's GAS= fractions while none was set; an injected
// oil stream the OIL= fractions. A stream's moles per surface volume are its
// surface density (the well's PVT region) over its mean molecular weight.
// Pure functions, safe from any thread.

// Moles of each hydrocarbon component in a well's oil and gas streams, in
// the order of the model's components (empty for a model without them).
struct component_flows_t
{
  std::vector<double> oil;
  std::vector<double> gas;

  std::vector<double> &of (int32_t phase) { return phase == ORVN_API_PHASE__OIL ? oil : gas; }
  const std::vector<double> &of (int32_t phase) const { return phase == ORVN_API_PHASE__OIL ? oil : gas; }
};

// One mole fraction per component of the oil or gas stream the well moves
// (`injecting`: puts in); zeros for water and for a phase the model lacks.
std::vector<double> stream_fractions (const stand_in_model_t &model, const well_description_t &well, int32_t phase,
                                      bool injecting);

// Moles per surface volume of a stream of these mole fractions of the
// phase (0 when they weigh nothing).
double stream_molar_density (const stand_in_model_t &model, const well_description_t &well, int32_t phase,
                             const std::vector<double> &fractions);

// Moles per day of each component moved by the surface rates of each phase.
component_flows_t component_rates (const stand_in_model_t &model, const well_description_t &well,
                                   const phase_values_t &surface_rates, bool injecting);
