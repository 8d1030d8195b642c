/*
 * Turns a well's surface oil and gas rates into moles per day of each hydrocarbon component.
 * component_rates takes each hydrocarbon phase in turn. stream_fractions picks that stream's mole
 * fractions, stream_molar_density turns one surface volume of it into moles, and their product
 * scales every fraction into a component flow.
 */
#include "stand_in/component_streams.h"

#include <initializer_list>

std::vector<double> stream_fractions (const stand_in_model_t &model, const well_description_t &well, int32_t phase,
                                      bool injecting)
{
  std::size_t count = model.components.size ();
  bool hydrocarbon = phase == ORVN_API_PHASE__OIL || phase == ORVN_API_PHASE__GAS;
  if (!hydrocarbon || !model.phases[phase])
    return std::vector<double> (count, 0.0);
  // Injected gas is used only when it holds one fraction per model component; a list of any other
  // length falls back to the model's GAS= fractions.
  if (phase == ORVN_API_PHASE__GAS && injecting && well.injected_gas.size () == count)
    return well.injected_gas;
  std::vector<double> fractions;
  fractions.reserve (count);
  for (const hydrocarbon_component_t &component : model.components)
    fractions.push_back (phase == ORVN_API_PHASE__OIL ? component.oil_fraction : component.gas_fraction);
  return fractions;
}

double stream_molar_density (const stand_in_model_t &model, const well_description_t &well, int32_t phase,
                             const std::vector<double> &fractions)
{
  double molecular_weight = 0;
  for (std::size_t i = 0; i < fractions.size () && i < model.components.size (); i++)
    molecular_weight += fractions[i] * model.components[i].properties[ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT];
  // pvt_region counts from 1, so region 1 reads the model's first row of surface densities.
  double density = model.pvt_regions[well.pvt_region - 1][phase];
  // Example: a surface density of 100 over a mean molecular weight of 20 gives 5 moles per surface
  // volume.
  return molecular_weight > 0 ? density / molecular_weight : 0;
}

component_flows_t component_rates (const stand_in_model_t &model, const well_description_t &well,
                                   const phase_values_t &surface_rates, bool injecting)
{
  component_flows_t flows;
  for (int32_t phase : {ORVN_API_PHASE__OIL, ORVN_API_PHASE__GAS})
    {
      std::vector<double> fractions = stream_fractions (model, well, phase, injecting);
      // Example: 1000 per day at 5 moles per volume gives 5000 moles, and fractions 0.6 and 0.4
      // then become flows of 3000 and 2000.
      double moles = surface_rates[phase] * stream_molar_density (model, well, phase, fractions);
      for (double &fraction : fractions)
        fraction *= moles;
      flows.of (phase) = std::move (fractions);
    }
  return flows;
}
