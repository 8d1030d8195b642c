/*
 * Turns enumeration values into words for messages: each public function passes its name function
 * and count to word. Phases, well statuses and thermal parameters become lower-case words, while
 * producer and injector limits keep the model file's spelling.
 */
#include "stand_in/user_words.h"

#include <algorithm>
#include <cctype>

#include "protocol/wire/api_enumerations.h"
#include "stand_in/enumeration_names.h"
#include "stand_in/model.h"

namespace
{

enum class spelling_t
{
  as_in_model_file,
  lower_case_words,
};

std::string word (enumeration_name_function_t name_of, int32_t count, int32_t value, spelling_t spelling)
{
  // An out-of-range value prints as its number, so a message never indexes past the names.
  if (value < 0 || value >= count)
    return std::to_string (value);
  std::string text (short_enumeration_name (name_of, value));
  if (spelling == spelling_t::lower_case_words)
    std::transform (text.begin (), text.end (), text.begin (),
                    [] (unsigned char c) { return c == '_' ? ' ' : static_cast<char> (std::tolower (c)); });
  return text;
}

}

std::string phase_word (int32_t phase)
{
  return word (orvn_api_phase_name, phase_count, phase, spelling_t::lower_case_words);
}

std::string well_status_word (int32_t status)
{
  // INVALID serves as the count, so INVALID itself and any larger value print as numbers.
  return word (orvn_api_well_status_name, ORVN_WELL_STATUS__INVALID, status, spelling_t::lower_case_words);
}

std::string producer_limit_word (int32_t limit)
{
  return word (orvn_api_producer_limit_name, producer_limit_count, limit, spelling_t::as_in_model_file);
}

std::string injector_limit_word (int32_t limit)
{
  return word (orvn_api_injector_limit_name, injector_limit_count, limit, spelling_t::as_in_model_file);
}

std::string thermal_parameter_word (int32_t parameter)
{
  return word (orvn_api_thermal_injection_parameter_name, thermal_parameter_count, parameter,
               spelling_t::lower_case_words);
}
