/*
 * Turns the text of a model file into a stand_in_model_t, one line at a time. parse splits the
 * text at newlines and gives each line to parse_line. parse_line strips a '#' comment, splits the
 * rest into words and looks the first word up in the keywords table. It checks that MODEL comes
 * first, that once-only keywords appear once and that the word count fits, then calls the
 * keyword's handler. Handlers fill the model and the parser's side tables, and they fail by
 * throwing line_error_t, which parse turns into a message with the source and line. After the last
 * line, finish checks the whole model and builds the interaction matrices; only then is the model
 * handed out.
 */
#include "stand_in/model_parser.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <map>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "stand_in/calendar.h"
#include "stand_in/enumeration_names.h"
#include "stand_in/well_controls.h"

namespace
{

namespace limits = model_file_limits;

constexpr double sum_tolerance = 1e-6;

using words_t = std::vector<std::string_view>;

// A failed line: the message without its place.
struct line_error_t
{
  std::string text;
};

// Declared ahead so that handler_t can name a member function of the parser.
class model_parser_t;
using handler_t = void (model_parser_t::*) (const words_t &);

// One row of the keywords table: the keyword, how many words may follow it and the member that
// handles them.
struct keyword_t
{
  std::string_view name;
  // Words after the keyword.
  std::size_t min_words;
  std::size_t max_words;
  handler_t handle;
  // May appear only once.
  bool once;
};

// Every check throws, and parse catches only line_error_t, so a handler can stop in the middle of
// a line. The partly filled model is then dropped, because result.model is set only on success.
[[noreturn]] void fail (std::string text)
{
  throw line_error_t{std::move (text)};
}

// A number of the model: 0 or between smallest_model_value and
// largest_model_value in size, so that no sum, product or quotient of the
// tank's arithmetic leaves the finite doubles (a subnormal volume factor
// would make every volume infinite).
double number (std::string_view word)
{
  double value = 0;
  // from_chars reads the word without any locale and takes no leading '+', so "+5" is not a
  // number. A magnitude it cannot hold, such as "1e400" or "1e-400", is reported as out of range.
  auto [end, error] = std::from_chars (word.data (), word.data () + word.size (), value);
  if (error == std::errc::result_out_of_range)
    fail (fmt::format ("'{}' is out of range: a number is 0 or between {:g} and {:g} in size", word,
                       smallest_model_value, largest_model_value));
  // The whole word must be consumed: "12abc" stops at 'a' and fails. from_chars also reads "inf"
  // and "nan", which isfinite rejects here.
  if (error != std::errc () || end != word.data () + word.size () || !std::isfinite (value))
    fail (fmt::format ("'{}' is not a number", word));
  // A finite word can still be out of bounds: "1e-35" lies below smallest_model_value and fails,
  // while "-0" passes as 0.
  if (!model_value_in_range (value))
    fail (fmt::format ("'{}' is out of range: a number is 0 or between {:g} and {:g} in size", word,
                       smallest_model_value, largest_model_value));
  return value;
}

double number_at_least (std::string_view word, double low, std::string_view what)
{
  // number runs first, so an out-of-range word gets the range message before the lower bound is
  // checked. For example a saturation of "-0.1" fails against a low of 0.
  double value = number (word);
  if (value < low)
    fail (fmt::format ("{} must be {} or more, not {}", what, low, word));
  return value;
}

double positive (std::string_view word, std::string_view what)
{
  double value = number (word);
  // Rejects 0 and anything negative, "-0" included, since -0 <= 0.
  if (value <= 0)
    fail (fmt::format ("{} must be above 0, not {}", what, word));
  return value;
}

int integer (std::string_view word, int low, int high, std::string_view what)
{
  int value = 0;
  // Bounds are inclusive. "3.5" stops at '.', and a word beyond int fails with the same message.
  auto [end, error] = std::from_chars (word.data (), word.data () + word.size (), value);
  if (error != std::errc () || end != word.data () + word.size () || value < low || value > high)
    fail (fmt::format ("{} must be a whole number from {} to {}, not '{}'", what, low, high, word));
  return value;
}

template <typename enumeration_t>
enumeration_t named_value (enumeration_name_function_t name_of, int32_t count, std::string_view word,
                           std::string_view what)
{
  // On an unknown word, the message lists the short name of every value that has a non-empty one,
  // separated by spaces; fail never returns, so no value follows.
  if (std::optional<int32_t> value = enumeration_value (name_of, count, word))
    return static_cast<enumeration_t> (*value);
  std::string known;
  for (int32_t value = 0; value < count; value++)
    if (std::string_view name = short_enumeration_name (name_of, value); !name.empty ())
      known += fmt::format ("{}{}", known.empty () ? "" : " ", name);
  fail (fmt::format ("unknown {} '{}' (known: {})", what, word, known));
}

orvn_api_phase_t phase_value (std::string_view word)
{
  return named_value<orvn_api_phase_t> (orvn_api_phase_name, phase_count, word, "phase");
}

std::string name_word (std::string_view word)
{
  // Only the first 16 bytes of an over-long name are shown in the message.
  if (word.size () > limits::name_bytes)
    fail (fmt::format ("the name '{}...' is longer than {} bytes", word.substr (0, 16), limits::name_bytes));
  return std::string (word);
}

// "KEY=value" split at its first "=".
std::pair<std::string_view, std::string_view> key_value (std::string_view word)
{
  std::size_t equals = word.find ('=');
  // "=5" has no key and fails. "PI=" gives an empty value, which number then rejects. "A=B=C"
  // gives key "A" and value "B=C".
  if (equals == std::string_view::npos || equals == 0)
    fail (fmt::format ("'{}' is not KEY=value", word));
  return {word.substr (0, equals), word.substr (equals + 1)};
}

// "YYYY-MM-DD" and an optional "HH:MM:SS".
time_moment_record date_value (const words_t &words)
{
  time_moment_record moment;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string date (words[0]);
  char tail = 0;
  // A count of exactly 3 means the trailing %c matched nothing, so any character after the day
  // makes the count 4 and the word fails.
  if (std::sscanf (date.c_str (), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3)
    fail (fmt::format ("'{}' is not a date YYYY-MM-DD", words[0]));
  if (words.size () > 1)
    {
      std::string time (words[1]);
      if (std::sscanf (time.c_str (), "%2d:%2d:%2d%c", &hour, &minute, &second, &tail) != 3)
        fail (fmt::format ("'{}' is not a time HH:MM:SS", words[1]));
    }
  // The record counts years from 1900, months from 0 and days from 0: 2020-01-15 becomes year 120,
  // month 0, day 14.
  moment.year = year - 1900;
  moment.month = month - 1;
  moment.day = day - 1;
  moment.hour = hour;
  moment.minute = minute;
  moment.second = second;
  // A date whose fields parse but that time_moment_check refuses fails here without a place in the
  // calendar.
  if (time_moment_check (moment) != 0)
    fail ("the start date does not exist");
  return moment;
}

// A fresh parser is built for each text (parse_model_text), since none of its state is reset.
class model_parser_t
{
public:
  model_parse_result_t parse (std::string_view text, std::string_view source);

private:
  void parse_line (std::string_view line);
  void finish ();

  void model_line (const words_t &words);
  void units_line (const words_t &words);
  void phases_line (const words_t &words);
  void start_line (const words_t &words);
  void steps_line (const words_t &words);
  void tank_line (const words_t &words);
  void saturations_line (const words_t &words);
  void volume_factors_line (const words_t &words);
  void temperature_line (const words_t &words);
  void default_bhp_line (const words_t &words);
  void pvt_line (const words_t &words);
  void eos_line (const words_t &words);
  void miscible_line (const words_t &words);
  void water_component_line (const words_t &words);
  void component_line (const words_t &words);
  void interaction_line (const words_t &words);
  void well_line (const words_t &words);
  void target_line (const words_t &words);
  void limit_line (const words_t &words);
  void thermal_line (const words_t &words);
  void injected_gas_line (const words_t &words);

  void need_compositional (std::string_view keyword) const;
  int region_number (std::string_view word, std::size_t count, std::string_view what) const;
  well_description_t &well_named (std::string_view name);
  int component_index (std::string_view name) const;
  void add_step (double days);

  static const keyword_t keywords[];

  stand_in_model_t model;
  // Keys are views of the names in the keywords table, not of the line's text, so they stay valid
  // after the line is gone. An empty map means no keyword line has been seen yet.
  std::map<std::string_view, int> seen; // keyword -> first line
  // Well name to its index in model.wells.
  std::map<std::string, int> well_index;
  // First line that used the component list; no component may follow it.
  int components_used_line = 0;
  // (region, component, component) -> coefficient
  std::map<std::tuple<int, int, int>, double> interactions;
  // Sum of the step lengths so far, in days.
  double run_days = 0;
  // 0 once all lines are read, so errors found by finish carry no line.
  int line_number = 0;
};

// Word counts exclude the keyword. COMPONENT may take its name, every property, OIL= and GAS=.
// INJECTED_GAS takes a well and up to one fraction per allowed component.
const keyword_t model_parser_t::keywords[] = {
  {"MODEL", 1, 1, &model_parser_t::model_line, true},
  {"UNITS", 1, 1, &model_parser_t::units_line, true},
  {"PHASES", 1, 3, &model_parser_t::phases_line, true},
  {"START", 1, 2, &model_parser_t::start_line, true},
  {"STEPS", 1, limits::words_per_line, &model_parser_t::steps_line, false},
  {"TANK", 3, 3, &model_parser_t::tank_line, true},
  {"SATURATIONS", 3, 3, &model_parser_t::saturations_line, true},
  {"FVF", 3, 3, &model_parser_t::volume_factors_line, true},
  {"TEMPERATURE", 1, 1, &model_parser_t::temperature_line, true},
  {"DEFAULT_BHP", 2, 2, &model_parser_t::default_bhp_line, true},
  {"PVT", 4, 4, &model_parser_t::pvt_line, false},
  {"EOS", 2, 2, &model_parser_t::eos_line, false},
  {"MISCIBLE", 1, 1, &model_parser_t::miscible_line, true},
  {"WATER_COMPONENT", 1, 1, &model_parser_t::water_component_line, false},
  {"COMPONENT", 1, 1 + component_property_count + 2, &model_parser_t::component_line, false},
  {"BIC", 4, 4, &model_parser_t::interaction_line, false},
  {"WELL", 3, 8, &model_parser_t::well_line, false},
  {"TARGET", 2, 2, &model_parser_t::target_line, false},
  {"LIMIT", 3, 3, &model_parser_t::limit_line, false},
  {"THERMAL", 3, 3, &model_parser_t::thermal_line, false},
  {"INJECTED_GAS", 2, 1 + limits::components, &model_parser_t::injected_gas_line, false},
};

model_parse_result_t model_parser_t::parse (std::string_view text, std::string_view source)
{
  model_parse_result_t result;
  try
    {
      while (!text.empty ())
        {
          line_number++;
          std::size_t end = text.find ('\n');
          std::string_view line = text.substr (0, end);
          // A last line without '\n' is taken whole. A text that ends in '\n' gives no extra empty
          // line.
          text.remove_prefix (end == std::string_view::npos ? text.size () : end + 1);
          parse_line (line);
        }
      line_number = 0;
      finish ();
      // Moved only after finish, so on any failure result.model stays empty and result.error is
      // set.
      result.model = std::move (model);
    }
  catch (const line_error_t &error)
    {
      // For example "model.txt:12: unknown keyword 'TNK'" for a line, or "model.txt: the model has
      // no TANK line" from finish.
      result.error = line_number > 0 ? fmt::format ("{}:{}: {}", source, line_number, error.text)
                                     : fmt::format ("{}: {}", source, error.text);
    }
  return result;
}

void model_parser_t::parse_line (std::string_view line)
{
  // Checked before the comment is cut, so an over-long comment line also fails.
  if (line.size () > limits::line_bytes)
    fail (fmt::format ("the line is longer than {} bytes", limits::line_bytes));
  // '#' ends the line wherever it stands, even inside a word.
  line = line.substr (0, line.find ('#'));
  words_t words;
  while (true)
    {
      // Carriage returns count as blanks, so lines ending in "\r\n" split the same as lines ending
      // in "\n".
      std::size_t begin = line.find_first_not_of (" \t\r");
      if (begin == std::string_view::npos)
        break;
      line.remove_prefix (begin);
      std::size_t end = line.find_first_of (" \t\r");
      words.push_back (line.substr (0, end));
      line.remove_prefix (end == std::string_view::npos ? line.size () : end);
      // The words counted include the keyword, hence the +1. The check runs while splitting, so a
      // very long line stops as soon as it has one word too many.
      if (words.size () > limits::words_per_line + 1)
        fail (fmt::format ("the line has more than {} words", limits::words_per_line));
    }
  // Blank and comment-only lines are skipped.
  if (words.empty ())
    return;
  std::string_view name = words[0];
  words.erase (words.begin ());
  // Keywords match case-sensitively.
  for (const keyword_t &keyword : keywords)
    {
      if (keyword.name != name)
        continue;
      // MODEL must come first because later handlers (need_compositional, thermal_line) read
      // model.model_type.
      if (seen.empty () && name != "MODEL")
        fail (fmt::format ("the first keyword must be MODEL, not {}", name));
      // emplace keeps the first line a keyword was seen on. For repeatable keywords it only
      // records that the keyword appeared, for finish.
      auto [first, inserted] = seen.emplace (keyword.name, line_number);
      if (keyword.once && !inserted)
        fail (fmt::format ("{} was already given on line {}", name, first->second));
      // Counted after the once check, so a repeated keyword is reported as repeated even when its
      // word count is also wrong.
      if (words.size () < keyword.min_words || words.size () > keyword.max_words)
        fail (keyword.min_words == keyword.max_words
                ? fmt::format ("{} takes {} words, not {}", name, keyword.min_words, words.size ())
                : fmt::format ("{} takes {} to {} words, not {}", name, keyword.min_words, keyword.max_words,
                               words.size ()));
      (this->*keyword.handle) (words);
      return;
    }
  fail (fmt::format ("unknown keyword '{}'", name));
}

void model_parser_t::model_line (const words_t &words)
{
  model.model_type = named_value<orvn_api_math_model_type_t> (
    orvn_api_math_model_type_name, ORVN_API_MATH_MODEL_TYPE__INVALID, words[0], "model type");
}

void model_parser_t::units_line (const words_t &words)
{
  model.unit_system = named_value<orvn_api_unit_system_t> (orvn_api_unit_system_name,
                                                           ORVN_API_UNIT_SYSTEM__INVALID, words[0], "unit system");
}

void model_parser_t::phases_line (const words_t &words)
{
  for (std::string_view word : words)
    {
      orvn_api_phase_t phase = phase_value (word);
      // A repeated phase fails; phases not listed stay false.
      if (model.phases[phase])
        fail (fmt::format ("phase {} is listed twice", word));
      model.phases[phase] = true;
    }
}

void model_parser_t::start_line (const words_t &words)
{
  model.start = date_value (words);
}

void model_parser_t::add_step (double days)
{
  // Checked step by step, so "N*D" with a large N fails at the first step past a limit.
  if (model.step_days.size () >= limits::steps)
    fail (fmt::format ("more than {} time steps", limits::steps));
  const std::int64_t step_start = elapsed_seconds (run_days);
  run_days += days;
  if (run_days > limits::run_days)
    fail (fmt::format ("the steps add up to more than {} days", limits::run_days));
  // Dates are whole seconds: a step that ends on the second it began would
  // leave the date where it was, and a run to the next date would never
  // get past it.
  if (elapsed_seconds (run_days) <= step_start)
    fail (fmt::format ("step {} of {} days does not reach the next second: a step must move the date by at "
                       "least a second",
                       model.step_days.size () + 1, days));
  model.step_days.push_back (days);
}

// Step lengths in days; "N*D" stands for N steps of D days.
void model_parser_t::steps_line (const words_t &words)
{
  for (std::string_view word : words)
    {
      // For example "3*10 5" gives four steps: 10, 10, 10 and 5 days. "0*10" and "*10" fail as
      // step counts.
      std::size_t star = word.find ('*');
      int repeat = 1;
      if (star != std::string_view::npos)
        {
          repeat = integer (word.substr (0, star), 1, static_cast<int> (limits::steps), "a step count");
          word.remove_prefix (star + 1);
        }
      // The length is read once per word and then added repeat times.
      double days = positive (word, "a step length");
      for (int i = 0; i < repeat; i++)
        add_step (days);
    }
}

void model_parser_t::tank_line (const words_t &words)
{
  model.tank.pore_volume = positive (words[0], "the pore volume");
  model.tank.initial_pressure = positive (words[1], "the initial pressure");
  model.tank.compressibility = positive (words[2], "the compressibility");
}

void model_parser_t::saturations_line (const words_t &words)
{
  // A saturation may be 0. Their sum and their match with PHASES are checked in finish, since
  // PHASES may come later in the file.
  for (int phase = 0; phase < phase_count; phase++)
    model.tank.saturations[phase] = number_at_least (words[phase], 0, "a saturation");
}

void model_parser_t::volume_factors_line (const words_t &words)
{
  for (int phase = 0; phase < phase_count; phase++)
    model.tank.volume_factors[phase] = positive (words[phase], "a volume factor");
}

void model_parser_t::temperature_line (const words_t &words)
{
  // Any number within the model bounds is taken, 0 and negatives included.
  model.tank.temperature = number (words[0]);
}

void model_parser_t::default_bhp_line (const words_t &words)
{
  // Both limits may be 0.
  model.default_producer_bhp = number_at_least (words[0], 0, "the producers' BHP limit");
  model.default_injector_bhp = number_at_least (words[1], 0, "the injectors' BHP limit");
}

int model_parser_t::region_number (std::string_view word, std::size_t count, std::string_view what) const
{
  // The range is 1 to count, so with count 0 every number fails. For example "PVT=1" on a well
  // before any PVT line fails, and "PVT=2" fails with one region defined.
  return integer (word, 1, static_cast<int> (count), what);
}

// Surface densities of water, oil and gas in one PVT region.
void model_parser_t::pvt_line (const words_t &words)
{
  std::size_t next = model.pvt_regions.size () + 1;
  if (next > limits::regions)
    fail (fmt::format ("more than {} PVT regions", limits::regions));
  // Regions must come in order 1, 2, 3 and so on. With region 1 given, next is 2: "PVT 1" is then
  // reported as already given, and "PVT 3" fails as outside 1 to 2.
  if (static_cast<std::size_t> (region_number (words[0], next, "the PVT region")) != next)
    fail (fmt::format ("PVT region {} is already given; the next is {}", words[0], next));
  phase_values_t densities;
  for (int phase = 0; phase < phase_count; phase++)
    densities[phase] = positive (words[1 + phase], "a surface density");
  model.pvt_regions.push_back (densities);
}

void model_parser_t::need_compositional (std::string_view keyword) const
{
  if (!model.compositional ())
    fail (fmt::format ("{} needs a compositional model", keyword));
}

void model_parser_t::eos_line (const words_t &words)
{
  // Relies on MODEL having come first, so the model type is already known.
  need_compositional ("EOS");
  std::size_t next = model.eos_regions.size () + 1;
  if (next > limits::regions)
    fail (fmt::format ("more than {} EOS regions", limits::regions));
  // Same ordering rule as for PVT regions.
  if (static_cast<std::size_t> (region_number (words[0], next, "the EOS region")) != next)
    fail (fmt::format ("EOS region {} is already given; the next is {}", words[0], next));
  eos_region_t region;
  region.eos_type = named_value<orvn_api_eos_type_t> (orvn_api_eos_type_name, ORVN_API_EOS_TYPE__INVALID, words[1],
                                                      "equation of state");
  model.eos_regions.push_back (region);
}

void model_parser_t::miscible_line (const words_t &words)
{
  need_compositional ("MISCIBLE");
  // Only the exact words ON and OFF are taken.
  if (words[0] != "ON" && words[0] != "OFF")
    fail (fmt::format ("MISCIBLE takes ON or OFF, not '{}'", words[0]));
  model.miscible = words[0] == "ON";
}

void model_parser_t::water_component_line (const words_t &words)
{
  need_compositional ("WATER_COMPONENT");
  if (model.water_components.size () >= limits::water_components)
    fail (fmt::format ("more than {} water components", limits::water_components));
  model.water_components.push_back (name_word (words[0]));
}

// A name, then OIL= and GAS= (mole fractions in the produced streams) and
// the component properties by their names, e.g. MOLECULAR_WEIGHT=16.04.
void model_parser_t::component_line (const words_t &words)
{
  need_compositional ("COMPONENT");
  // BIC and INJECTED_GAS lines work against the component list as it stands on their line;
  // INJECTED_GAS keeps one fraction per component counted then. So no component may be added once
  // either has been used.
  if (components_used_line > 0)
    fail (fmt::format ("a component cannot follow line {}, which used the component list", components_used_line));
  if (model.components.size () >= limits::components)
    fail (fmt::format ("more than {} components", limits::components));
  hydrocarbon_component_t component;
  component.name = name_word (words[0]);
  if (component_index (component.name) >= 0)
    fail (fmt::format ("component {} is already given", component.name));
  for (std::size_t i = 1; i < words.size (); i++)
    {
      // Keys may come in any order, and a repeated key overwrites the earlier value.
      auto [key, value] = key_value (words[i]);
      if (key == "OIL")
        component.oil_fraction = number_at_least (value, 0, "a mole fraction");
      else if (key == "GAS")
        component.gas_fraction = number_at_least (value, 0, "a mole fraction");
      else
        component.properties[named_value<orvn_api_component_property_t> (
          orvn_api_component_property_name, component_property_count, key, "component property")]
          = number (value);
    }
  // Properties not given stay 0, so MOLECULAR_WEIGHT has to be given.
  if (component.properties[ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT] <= 0)
    fail (fmt::format ("component {} needs MOLECULAR_WEIGHT above 0", component.name));
  model.components.push_back (std::move (component));
}

int model_parser_t::component_index (std::string_view name) const
{
  for (std::size_t i = 0; i < model.components.size (); i++)
    if (model.components[i].name == name)
      return static_cast<int> (i);
  return -1;
}

// EOS region, two component names, the coefficient of the pair.
void model_parser_t::interaction_line (const words_t &words)
{
  need_compositional ("BIC");
  // The EOS region and both components must already be defined by earlier lines.
  int region = region_number (words[0], model.eos_regions.size (), "the EOS region");
  int first = component_index (words[1]);
  int second = component_index (words[2]);
  if (first < 0 || second < 0)
    fail (fmt::format ("unknown component '{}'", first < 0 ? words[1] : words[2]));
  if (first == second)
    fail ("a coefficient needs two different components");
  if (!components_used_line)
    components_used_line = line_number;
  // The smaller index comes first, so "BIC 1 C1 C2" and "BIC 1 C2 C1" share one key and the later
  // line overwrites the earlier.
  interactions[{region, std::min (first, second), std::max (first, second)}] = number (words[3]);
}

well_description_t &model_parser_t::well_named (std::string_view name)
{
  // Wells must be defined by a WELL line before TARGET, LIMIT, THERMAL or INJECTED_GAS name them.
  // The reference returned points into model.wells and is used only within the calling handler.
  auto found = well_index.find (std::string (name));
  if (found == well_index.end ())
    fail (fmt::format ("unknown well '{}'", name));
  return model.wells[found->second];
}

// Name, PRODUCER or INJECTOR, OPEN, SHUT or STOP, then PI= (required),
// PHASE= (injectors), EFAC=, PVT= and EOS=.
void model_parser_t::well_line (const words_t &words)
{
  if (model.wells.size () >= limits::wells)
    fail (fmt::format ("more than {} wells", limits::wells));
  well_description_t well;
  well.name = name_word (words[0]);
  if (well_index.count (well.name))
    fail (fmt::format ("well {} is already given", well.name));
  if (words[1] == "PRODUCER")
    well.kind = ORVN_WELL_STATUS__PRODUCER;
  else if (words[1] == "INJECTOR")
    well.kind = ORVN_WELL_STATUS__INJECTOR;
  else
    fail (fmt::format ("a well is PRODUCER or INJECTOR, not '{}'", words[1]));
  // OPEN gives the well the status of its kind.
  if (words[2] == "OPEN")
    well.status = well.kind;
  else if (words[2] == "SHUT")
    well.status = ORVN_WELL_STATUS__SHUT;
  else if (words[2] == "STOP")
    well.status = ORVN_WELL_STATUS__STOP;
  else
    fail (fmt::format ("a well is OPEN, SHUT or STOP, not '{}'", words[2]));
  bool has_index = false;
  for (std::size_t i = 3; i < words.size (); i++)
    {
      auto [key, value] = key_value (words[i]);
      if (key == "PI")
        {
          // PI may be 0; it only has to be present.
          well.productivity_index = number_at_least (value, 0, "the productivity index");
          has_index = true;
        }
      else if (key == "EFAC")
        {
          well.efficiency_factor = positive (value, "the efficiency factor");
          if (well.efficiency_factor > 1)
            fail ("the efficiency factor must not be above 1");
        }
      else if (key == "PHASE")
        well.injection_phase = phase_value (value);
      else if (key == "PVT")
        well.pvt_region = region_number (value, model.pvt_regions.size (), "the PVT region");
      else if (key == "EOS")
        {
          need_compositional ("EOS=");
          well.eos_region = region_number (value, model.eos_regions.size (), "the EOS region");
        }
      else
        fail (fmt::format ("unknown well key '{}'", key));
    }
  if (!has_index)
    fail (fmt::format ("well {} needs PI=", well.name));
  // A producer may also carry PHASE=; whichever kind sets it, the phase must be one the model
  // lists.
  if (well.injection_phase != ORVN_API_PHASE__INVALID && !model.phases[well.injection_phase])
    fail (fmt::format ("the model has no phase {}", short_enumeration_name (orvn_api_phase_name, well.injection_phase)));
  if (well.kind == ORVN_WELL_STATUS__INJECTOR && well.injection_phase == ORVN_API_PHASE__INVALID)
    fail (fmt::format ("injector {} needs PHASE=", well.name));
  well_index[well.name] = static_cast<int> (model.wells.size ());
  model.wells.push_back (std::move (well));
}

void model_parser_t::target_line (const words_t &words)
{
  well_description_t &well = well_named (words[0]);
  // The well's kind decides which names are read: a producer takes producer targets, any other
  // well injector targets.
  if (well.kind == ORVN_WELL_STATUS__PRODUCER)
    {
      auto target = named_value<orvn_api_producer_limit_t> (orvn_api_producer_limit_name, producer_limit_count,
                                                            words[1], "producer target");
      if (!producer_target_supported (target))
        fail (fmt::format ("producer target {} is not supported", words[1]));
      well.producer_target = target;
    }
  else
    {
      auto target = named_value<orvn_api_injector_limit_t> (orvn_api_injector_limit_name, injector_limit_count,
                                                            words[1], "injector target");
      if (!injector_target_supported (target))
        fail (fmt::format ("injector target {} is not supported", words[1]));
      well.injector_target = target;
    }
}

void model_parser_t::limit_line (const words_t &words)
{
  well_description_t &well = well_named (words[0]);
  // The value is read first, so a bad number fails before the limit name is looked up.
  double value = number_at_least (words[2], 0, "a limit");
  if (well.kind == ORVN_WELL_STATUS__PRODUCER)
    well.producer_limits.enable (named_value<orvn_api_producer_limit_t> (
                                   orvn_api_producer_limit_name, producer_limit_count, words[1], "producer limit"),
                                 value);
  else
    well.injector_limits.enable (named_value<orvn_api_injector_limit_t> (
                                   orvn_api_injector_limit_name, injector_limit_count, words[1], "injector limit"),
                                 value);
}

void model_parser_t::thermal_line (const words_t &words)
{
  if (!model.thermal ())
    fail ("THERMAL needs a thermal model");
  well_description_t &well = well_named (words[0]);
  auto parameter = named_value<orvn_api_thermal_injection_parameter_t> (
    orvn_api_thermal_injection_parameter_name, thermal_parameter_count, words[1], "thermal parameter");
  double value = number (words[2]);
  // thermal_value_problem returns an empty text when the value is acceptable.
  if (std::string problem = thermal_value_problem (parameter, value); !problem.empty ())
    fail (problem);
  well.thermal_parameters.enable (parameter, value);
}

// A well name and one mole fraction per component.
void model_parser_t::injected_gas_line (const words_t &words)
{
  need_compositional ("INJECTED_GAS");
  well_description_t &well = well_named (words[0]);
  // Exactly one fraction per component, so 3 components need 4 words.
  if (words.size () - 1 != model.components.size ())
    fail (fmt::format ("{} mole fractions for {} components", words.size () - 1, model.components.size ()));
  if (!components_used_line)
    components_used_line = line_number;
  // A repeated INJECTED_GAS line for the same well replaces the earlier fractions.
  well.injected_gas.clear ();
  double sum = 0;
  for (std::size_t i = 1; i < words.size (); i++)
    {
      well.injected_gas.push_back (number_at_least (words[i], 0, "a mole fraction"));
      sum += well.injected_gas.back ();
    }
  if (std::fabs (sum - 1) > sum_tolerance)
    fail (fmt::format ("the mole fractions add up to {}, not 1", sum));
}

// Checks of the whole model, after the last line.
void model_parser_t::finish ()
{
  // FVF, TEMPERATURE and the compositional keywords are optional; volume factors then stay 1 and
  // the temperature 0.
  for (std::string_view required : {"MODEL", "UNITS", "PHASES", "START", "STEPS", "TANK", "SATURATIONS",
                                    "DEFAULT_BHP", "PVT"})
    if (!seen.count (required))
      fail (fmt::format ("the model has no {} line", required));
  double saturation_sum = 0;
  for (int phase = 0; phase < phase_count; phase++)
    {
      // A phase PHASES does not list must have a saturation of 0.
      if (!model.phases[phase] && model.tank.saturations[phase] > 0)
        fail (fmt::format ("SATURATIONS gives phase {}, which PHASES does not list",
                           short_enumeration_name (orvn_api_phase_name, phase)));
      saturation_sum += model.tank.saturations[phase];
    }
  if (std::fabs (saturation_sum - 1) > sum_tolerance)
    fail (fmt::format ("the saturations add up to {}, not 1", saturation_sum));
  if (model.compositional ())
    {
      if (model.components.empty () || model.eos_regions.empty ())
        fail ("a compositional model needs COMPONENT and EOS lines");
      std::size_t count = model.components.size ();
      // Each region gets a count x count matrix of zeros. Pairs no BIC line names stay 0.
      for (eos_region_t &region : model.eos_regions)
        region.interaction_coefficients.assign (count * count, 0);
      for (const auto &[key, value] : interactions)
        {
          auto [region, first, second] = key;
          std::vector<double> &matrix = model.eos_regions[region - 1].interaction_coefficients;
          // Written both ways so the matrix is symmetric. With 3 components, the pair (0, 2) fills
          // entries 2 and 6.
          matrix[first * count + second] = matrix[second * count + first] = value;
        }
      for (int phase : {ORVN_API_PHASE__OIL, ORVN_API_PHASE__GAS})
        {
          double sum = 0;
          for (const hydrocarbon_component_t &component : model.components)
            sum += phase == ORVN_API_PHASE__OIL ? component.oil_fraction : component.gas_fraction;
          // Only the phases the model lists must have their fractions add up to 1.
          if (model.phases[phase] && std::fabs (sum - 1) > sum_tolerance)
            fail (fmt::format ("the {} mole fractions of the components add up to {}, not 1",
                               phase == ORVN_API_PHASE__OIL ? "OIL" : "GAS", sum));
        }
    }
  for (const well_description_t &well : model.wells)
    {
      // Each well is checked as if open, so a SHUT or STOP well's controls must also hold for when
      // it is opened.
      well_description_t as_open = well;
      as_open.status = well.kind;
      if (rmt_error_t error = check_well_controls (as_open, model); !error.ok ())
        fail (error.description ());
    }
}

}

model_parse_result_t parse_model_text (std::string_view text, std::string_view source)
{
  // The size is checked before any line is read, so this error has no line.
  if (text.size () > model_file_limits::file_bytes)
    return {std::nullopt, fmt::format ("{}: the file is larger than {} bytes", source, model_file_limits::file_bytes)};
  return model_parser_t ().parse (text, source);
}

model_parse_result_t load_model_file (const std::string &path)
{
  std::ifstream file (path, std::ios::binary);
  if (!file)
    return {std::nullopt, fmt::format ("{}: cannot open the model file", path)};
  // At most file_bytes + 1 bytes are read, enough to tell a file that is too large without reading
  // all of it.
  std::string text (model_file_limits::file_bytes + 1, '\0');
  file.read (text.data (), static_cast<std::streamsize> (text.size ()));
  text.resize (static_cast<std::size_t> (file.gcount ()));
  // Hitting the end of the file sets failbit but not badbit, so only a read error fails here.
  // gcount has already cut the text to the bytes actually read.
  if (file.bad ())
    return {std::nullopt, fmt::format ("{}: cannot read the model file", path)};
  return parse_model_text (text, path);
}
