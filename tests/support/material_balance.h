#pragma once

// The stand-in tank's material balance, checked from outside over a table of
// well parameters (one row per well, indexed by Orvapi_well_parameter_t), by
// the stand-in's own tests and by the client tests alike.

#include <algorithm>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "Orvapi.h"
#include "support/example_models.h"

using parameter_table = std::vector<std::vector<double>>;

// Its pressure (WBP9) is the initial pressure moved by the volumes the wells'
// totals put in and took out, p = p0 + sum (B x (injected - produced)) / (c x PV).
inline void check_material_balance (const example_models::model_t &model, const parameter_table &table)
{
  const int produced[] = {ORVN_API_WELL_PARAMETER__ACCUM_WATER_RATE, ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE,
                          ORVN_API_WELL_PARAMETER__ACCUM_GAS_RATE};
  const int injected[] = {ORVN_API_WELL_PARAMETER__ACCUM_WATER_INJ, ORVN_API_WELL_PARAMETER__ACCUM_OIL_INJ,
                          ORVN_API_WELL_PARAMETER__ACCUM_GAS_INJ};
  double net = 0, gross = 0;
  for (const std::vector<double> &well : table)
    for (int phase = 0; phase < 3; phase++)
      {
        const double factor = model.volume_factors[std::size_t (phase)];
        net += factor * (well[std::size_t (injected[phase])] - well[std::size_t (produced[phase])]);
        gross += factor * (well[std::size_t (injected[phase])] + well[std::size_t (produced[phase])]);
      }
  const double storage = model.compressibility * model.pore_volume;
  EXPECT_NEAR (table.at (0).at (ORVN_API_WELL_PARAMETER__WBP9), model.initial_pressure + net / storage,
               1e-9 * std::max (model.initial_pressure, gross / storage))
    << "the tank's pressure does not follow the wells' totals";
}
