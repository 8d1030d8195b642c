#pragma once

#include <string>

#include <gtest/gtest.h>

#include "stand_in/model_parser.h"

// A small valid black-oil model; tests add or replace lines.
inline const std::string small_black_oil_model = R"(MODEL BLACK_OIL
UNITS METRIC
PHASES WATER OIL GAS
START 2024-01-01
STEPS 10*10
TANK 1.0e6 200 1.0e-4
SATURATIONS 0.3 0.6 0.1
FVF 1.0 1.2 0.005
DEFAULT_BHP 50 300
PVT 1 1000 850 0.8
WELL P1 PRODUCER OPEN PI=20
TARGET P1 ORAT
LIMIT P1 ORAT 400
WELL I1 INJECTOR OPEN PI=10 PHASE=WATER
TARGET I1 RATE
LIMIT I1 RATE 300
)";

inline stand_in_model_t parse_or_fail (const std::string &text)
{
  model_parse_result_t result = parse_model_text (text, "test");
  EXPECT_TRUE (result.error.empty ()) << result.error;
  return result.model ? *result.model : stand_in_model_t ();
}

inline stand_in_model_t load_example (const std::string &name)
{
  model_parse_result_t result = load_model_file (std::string (STAND_IN_EXAMPLES) + "/" + name);
  EXPECT_TRUE (result.error.empty ()) << result.error;
  return result.model ? *result.model : stand_in_model_t ();
}
