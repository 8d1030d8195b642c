#pragma once

#include <cstdint>
#include <string>

// The words the stand-in's texts use for values of the API enumerations,
// as a user reads them: "gas", "producer", "steam quality"; limits and
// targets keep the model file's short names ("ORAT", "THP"). A value
// outside its enumeration is written as its number. Pure functions, safe
// from any thread.

std::string phase_word (int32_t phase);
std::string well_status_word (int32_t status);
std::string producer_limit_word (int32_t limit);
std::string injector_limit_word (int32_t limit);
std::string thermal_parameter_word (int32_t parameter);
