#include <gtest/gtest.h>

#include "events/static_data_events.h"
#include "events/well_control_events.h"
#include "events/well_query_events.h"
#include "protocol/rmt_error_codes.h"
#include "stand_in/job_answers.h"
#include "stand_in_test_support.h"

namespace
{

TEST (job_answers, a_change_of_several_wells_fails_whole_and_changes_nothing)
{
  tank_simulation_t simulation (parse_or_fail (small_black_oil_model));
  rmt_event_set_new_well_statuses shut;
  shut.well_ids = {0, 2};
  shut.new_well_statuses = {ORVN_WELL_STATUS__SHUT, ORVN_WELL_STATUS__SHUT};
  EXPECT_EQ (answer_job_request (simulation, shut).code, RMT_ERROR_WRONG_WELL_ID);
  EXPECT_EQ (simulation.well (0).controls.status, ORVN_WELL_STATUS__PRODUCER);

  // A bad limit of the second well leaves the first one's limit alone.
  rmt_event_enable_producer_limits limits;
  limits.well_ids = {0, 1};
  limits.limits = {ORVN_API_PRODUCER_LIMIT__WRAT};
  limits.limit_values = {100, -5};
  EXPECT_FALSE (answer_job_request (simulation, limits).ok ());
  EXPECT_FALSE (simulation.well (0).controls.producer_limits.enabled[ORVN_API_PRODUCER_LIMIT__WRAT]);

  limits.limit_values = {100};
  EXPECT_EQ (answer_job_request (simulation, limits).code, RMT_ERROR_ARRAY_LENGHT_MISMATCH);
}

TEST (job_answers, values_per_well_and_item_go_well_by_well)
{
  tank_simulation_t simulation (parse_or_fail (small_black_oil_model));
  rmt_event_get_producer_limit_values values;
  values.well_ids = {1, 0};
  values.limits_to_ask = {ORVN_API_PRODUCER_LIMIT__ORAT, ORVN_API_PRODUCER_LIMIT__BHP};
  ASSERT_TRUE (answer_job_request (simulation, values).ok ());
  EXPECT_EQ (values.limit_values, (std::vector<double> {0, 0, 400, 0}));

  rmt_event_get_injector_enabled_limits enabled;
  enabled.well_ids = {0, 1};
  enabled.limits_to_ask = {ORVN_API_INJECTOR_LIMIT__RATE};
  ASSERT_TRUE (answer_job_request (simulation, enabled).ok ());
  ASSERT_EQ (enabled.limits_enabled.size (), 2u);
  EXPECT_FALSE (enabled.limits_enabled.test (0));
  EXPECT_TRUE (enabled.limits_enabled.test (1));
}

TEST (job_answers, component_properties_by_region_property_and_component)
{
  stand_in_model_t model = load_example ("compositional.data");
  ASSERT_FALSE (model.components.empty ());
  tank_simulation_t simulation (model);
  rmt_event_compos__get_component_properties properties;
  properties.properties = {ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT};
  ASSERT_TRUE (answer_job_request (simulation, properties).ok ());
  std::size_t components = model.components.size ();
  ASSERT_EQ (properties.values.size (), model.eos_regions.size () * components);
  for (std::size_t i = 0; i < components; ++i)
    EXPECT_EQ (properties.values[i], model.components[i].properties[ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT]);

  // A black-oil model has no components.
  tank_simulation_t black_oil (parse_or_fail (small_black_oil_model));
  rmt_event_compos__get_number_of_hydrocarbon_components count;
  ASSERT_TRUE (answer_job_request (black_oil, count).ok ());
  EXPECT_EQ (count.n_hc_comps, 0);
}

}
