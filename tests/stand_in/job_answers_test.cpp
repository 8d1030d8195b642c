#include <gtest/gtest.h>

#include <initializer_list>
#include <thread>

#include "events/ipr_events.h"
#include "events/static_data_events.h"
#include "events/well_control_events.h"
#include "events/well_query_events.h"
#include "foundation/floating_point_mode.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "size_bound_cases.h"
#include "stand_in/job_answers.h"
#include "stand_in/request_size.h"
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
  // Well 0 is a valid id and is still a producer, so the ids were checked before any status was
  // set.
  EXPECT_EQ (simulation.well (0).controls.status, ORVN_WELL_STATUS__PRODUCER);

  // A bad limit of the second well leaves the first one's limit alone.
  rmt_event_enable_producer_limits limits;
  limits.well_ids = {0, 1};
  limits.limits = {ORVN_API_PRODUCER_LIMIT__WRAT};
  limits.limit_values = {100, -5};
  EXPECT_FALSE (answer_job_request (simulation, limits).ok ());
  EXPECT_FALSE (simulation.well (0).controls.producer_limits.enabled[ORVN_API_PRODUCER_LIMIT__WRAT]);

  // One value for two wells is refused as a length mismatch; it is not applied to well 0 alone.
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
  // Output runs well by well in the order of well_ids, and by limit within each well. Well 1 comes
  // first, giving {0, 0}; well 0 follows at indexes 2 and 3, with ORAT 400 and BHP 0.
  EXPECT_EQ (values.limit_values, (std::vector<double> {0, 0, 400, 0}));

  rmt_event_get_injector_enabled_limits enabled;
  enabled.well_ids = {0, 1};
  enabled.limits_to_ask = {ORVN_API_INJECTOR_LIMIT__RATE};
  ASSERT_TRUE (answer_job_request (simulation, enabled).ok ());
  // There is one bit per well and asked limit: 2 wells times 1 limit gives 2 bits, with bit 0 for
  // well 0 and bit 1 for well 1.
  ASSERT_EQ (enabled.limits_enabled.size (), 2u);
  EXPECT_FALSE (enabled.limits_enabled.test (0));
  EXPECT_TRUE (enabled.limits_enabled.test (1));
}

TEST (job_answers, bhp_at_rates_answers_each_rate_whatever_the_number_of_ipr_points)
{
  tank_simulation_t simulation (parse_or_fail (small_black_oil_model));
  // The model has 10 IPR points, yet the request below sends 5 rates a well. The rate count only
  // has to divide evenly among the wells.
  ASSERT_EQ (simulation.ipr_points (), 10);
  // Five rates a well (a client whose new number of points was refused
  // still sends its own number); one BHP each.
  rmt_event_get_specific_rate_bhp_ipr request;
  request.well_ids = {0, 1};
  request.phases = {ORVN_API_PHASE__OIL, ORVN_API_PHASE__WATER};
  request.rates = {0, 10, 20, 30, 40, 0, 5, 10, 15, 20};
  ASSERT_TRUE (answer_job_request (simulation, request).ok ());
  ASSERT_EQ (request.bhps.size (), 10u);
  // Index 0 is well 0 at rate 0, which equals the tank pressure. Indexes 5 to 9 belong to well 1.
  EXPECT_DOUBLE_EQ (request.bhps[0], simulation.pressure ());
  EXPECT_LT (request.bhps[4], request.bhps[1]);
  EXPECT_GT (request.bhps[9], request.bhps[6]);

  // Nine rates for two wells do not divide evenly, so the request is a length mismatch.
  request.rates.pop_back ();
  EXPECT_EQ (answer_job_request (simulation, request).code, RMT_ERROR_ARRAY_LENGHT_MISMATCH);
  // Rates with no wells are also a mismatch. Once the rates are empty too, the request is answered
  // with no BHPs.
  request.well_ids.clear ();
  request.phases.clear ();
  EXPECT_EQ (answer_job_request (simulation, request).code, RMT_ERROR_ARRAY_LENGHT_MISMATCH);
  request.rates.clear ();
  ASSERT_TRUE (answer_job_request (simulation, request).ok ());
  EXPECT_TRUE (request.bhps.empty ());
}

class request_size_bound : public testing::TestWithParam<size_bound_cases::size_case>
{
};

// Just under the bound the request is answered in full; just over it, it
// is refused with the count before anything is computed or changed.
TEST_P (request_size_bound, answers_under_it_and_refuses_over_it_untouched)
{
  const size_bound_cases::size_case &c = GetParam ();
  tank_simulation_t simulation (load_example (c.example));
  if (c.ipr_points > 0)
    {
      ASSERT_TRUE (simulation.set_ipr_points (c.ipr_points).ok ());
    }
  // This copy keeps the well state from before the refused request, for the comparison below.
  const tank_simulation_t before = simulation;

  rmt_event_p over = c.request (c.over);
  const rmt_error_t refused = answer_job_request (simulation, *over);
  EXPECT_EQ (refused.code, RMT_ERROR_INVALID_SIZE);
  // The refusal's description must name the count that went over the bound.
  EXPECT_NE (std::string (refused.description ()).find (std::to_string (c.over_count)), std::string::npos)
    << refused.description ();
  // A refused request fills none of its output lists.
  EXPECT_EQ (c.answered (*over), 0u);
  EXPECT_EQ (simulation.well (0).controls.producer_limits.enabled, before.well (0).controls.producer_limits.enabled);

  rmt_event_p under = c.request (c.under);
  const rmt_error_t answered = answer_job_request (simulation, *under);
  ASSERT_TRUE (answered.ok ()) << answered.description ();
  EXPECT_EQ (c.answered (*under), c.under_answered);
  // Even the answered request carries no more list values than the bound allows.
  EXPECT_LE (carried_list_values (*under), size_bound_cases::bound);
}

INSTANTIATE_TEST_SUITE_P (stand_in, request_size_bound, testing::ValuesIn (size_bound_cases::cases ()),
                          [] (const auto &info) { return size_bound_cases::case_name (info.param); });

TEST (job_answers, component_properties_by_region_property_and_component)
{
  stand_in_model_t model = load_example ("compositional.data");
  ASSERT_FALSE (model.components.empty ());
  tank_simulation_t simulation (model);
  rmt_event_compos__get_component_properties properties;
  properties.properties = {ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT};
  ASSERT_TRUE (answer_job_request (simulation, properties).ok ());
  std::size_t components = model.components.size ();
  // Values come per EOS region and component, so the first `components` entries belong to the
  // first region.
  ASSERT_EQ (properties.values.size (), model.eos_regions.size () * components);
  for (std::size_t i = 0; i < components; ++i)
    EXPECT_EQ (properties.values[i], model.components[i].properties[ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT]);

  // A black-oil model has no components.
  tank_simulation_t black_oil (parse_or_fail (small_black_oil_model));
  rmt_event_compos__get_number_of_hydrocarbon_components count;
  ASSERT_TRUE (answer_job_request (black_oil, count).ok ());
  // Black-oil requests for the component count succeed and report zero.
  EXPECT_EQ (count.n_hc_comps, 0);
}

}

namespace
{

// On a thread that treats subnormal numbers as 0 and traps (as the
// library's own threads run), a value below 1e-30 in size that is not 0
// is still refused, of either sign, in every field that takes 0 or 1e-30
// to 1e30 (an efficiency factor 1e-30 to 1). Wells of well_controls_si:
// PROD1 0, WINJ 1, GINJ 2.
TEST (job_answers, subnormal_values_are_refused_on_a_thread_that_flushes_them)
{
  const stand_in_model_t model = load_example ("well_controls_si.data");
  // set_fpu_exceptions is called on this thread, so the simulation is built and the requests are
  // answered inside it, under that mode.
  std::thread flushing ([&model] {
    (void) set_fpu_exceptions (true);
    // These are subnormal doubles of each sign, including the smallest of each sign.
    for (double value : {1e-310, -1e-310, 4.9e-324, -4.9e-324})
      {
        SCOPED_TRACE (value);
        tank_simulation_t simulation (model);
        rmt_event_enable_producer_limits producer;
        producer.well_ids = {0};
        producer.limits = {ORVN_API_PRODUCER_LIMIT__ORAT};
        producer.limit_values = {value};
        rmt_event_enable_injector_limits injector;
        injector.well_ids = {1};
        injector.limits = {ORVN_API_INJECTOR_LIMIT__RESV};
        injector.limit_values = {value};
        rmt_event_set_well_efficiency_factors factor;
        factor.well_ids = {0};
        factor.wefac_values = {value};
        rmt_event_set_injector_thermal_parameters thermal;
        thermal.well_ids = {1};
        thermal.parameters = {ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE};
        thermal.values = {value};
        rmt_event_set_injected_gas_composition gas;
        gas.well_ids = {2};
        // Only the middle mole fraction is subnormal, so that entry alone must cause the refusal.
        gas.component_mole_fractions = {0.5, value, 0.5};
        // All five requests are answered in turn on the same simulation. The event id tells which
        // one failed.
        for (rmt_event_t *request : std::initializer_list<rmt_event_t *> {&producer, &injector, &factor, &thermal, &gas})
          EXPECT_EQ (answer_job_request (simulation, *request).code, RMT_ERROR_WRONG_REQUEST_DATA) << request->id;
      }
    (void) set_fpu_exceptions (false);
  });
  // Joining makes the thread's EXPECT failures land inside this test.
  flushing.join ();
}

}
