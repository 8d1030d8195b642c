#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Orvapi.h"

// The record behind the parameters is seen through launches (see the
// manager tests); here: ownership of the record under ASan.

TEST (Orvapi_start_params_t, copies_assignments_and_self_assignment_own_their_records)
{
  const std::string long_path (80, 'm');
  auto source = std::make_unique<Orvapi_start_params_t> (long_path.c_str ());
  const char *params[] = {"--one", nullptr, "three"};
  source->add_additional_params (params, 3);
  source->set_cluster_queue ("queue");
  source->set_node_count (0);
  source->set_open_mode (Orvapi_GUI_OPEN_MODE__VIEW_GRAPHS);

  Orvapi_start_params_t copy (*source);
  Orvapi_start_params_t assigned (nullptr);
  assigned = *source;
  Orvapi_start_params_t &same = assigned;
  assigned = same;
  source.reset ();
  copy.set_model_path (nullptr);
  assigned.add_additional_params (params, 1);
  assigned.add_additional_params (nullptr, 5);
  assigned.add_additional_params (params, 0);
}
