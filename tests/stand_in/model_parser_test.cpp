/*
 * Checks that model files are read into the fields the tank uses, and that bad files are refused
 * with a message naming the source and line. Example files from the examples folder must all
 * parse, and some fields of three examples are compared with known values. Bad input is built by
 * with_line, which swaps or appends one line of the small black-oil model text; each case is fed
 * through parse_model_text under the source name "test" and must yield no model and an error
 * containing the expected text. Further tests cover the compositional checks, the size limits, a
 * missing file and the generator script behind many_wells.data.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "stand_in/model_parser.h"
#include "support/temp_folder.h"

#include "stand_in_test_support.h"

namespace
{

// Parses every file ending in .data in the examples folder and requires an empty error for each
// one.
TEST (model_parser, every_example_reads)
{
  int count = 0;
  for (const auto &entry : std::filesystem::directory_iterator (STAND_IN_EXAMPLES))
    {
      // Other files in the folder, such as scripts, are skipped and not counted.
      if (entry.path ().extension () != ".data")
        continue;
      // A failure then reports which example file it came from.
      SCOPED_TRACE (entry.path ().string ());
      model_parse_result_t result = load_model_file (entry.path ().string ());
      EXPECT_TRUE (result.error.empty ()) << result.error;
      count++;
    }
  // With no .data files found, the loop would pass without checking anything; requiring two
  // catches a wrong or empty folder.
  EXPECT_GE (count, 2);
}

TEST (model_parser, black_oil_example_fields)
{
  stand_in_model_t model = load_example ("black_oil.data");
  EXPECT_EQ (model.model_type, ORVN_API_MATH_MODEL_TYPE__BLACK_OIL);
  EXPECT_EQ (model.unit_system, ORVN_API_UNIT_SYSTEM__METRIC);
  EXPECT_EQ (model.start.year, 124);
  ASSERT_EQ (model.step_days.size (), 16u);
  EXPECT_DOUBLE_EQ (model.step_days[0], 30.5);
  EXPECT_DOUBLE_EQ (model.step_days[15], 91.25);
  ASSERT_EQ (model.pvt_regions.size (), 2u);
  // Regions are stored from index 0, so index 1 is the file's region 2.
  EXPECT_DOUBLE_EQ (model.pvt_regions[1][ORVN_API_PHASE__OIL], 865);
  ASSERT_EQ (model.wells.size (), 4u);
  // Wells keep the order of the file, so index 1 is the second WELL line.
  const well_description_t &p2 = model.wells[1];
  EXPECT_EQ (p2.name, "P2");
  EXPECT_EQ (p2.producer_target, ORVN_API_PRODUCER_LIMIT__LRAT);
  EXPECT_TRUE (p2.producer_limits.enabled[ORVN_API_PRODUCER_LIMIT__WRAT]);
  EXPECT_DOUBLE_EQ (p2.producer_limits.values[ORVN_API_PRODUCER_LIMIT__WRAT], 300);
  EXPECT_DOUBLE_EQ (p2.efficiency_factor, 0.9);
  // Unlike the vector index, the well's region number stays 1-based, as written in the file.
  EXPECT_EQ (p2.pvt_region, 2);
  EXPECT_EQ (model.wells[2].injection_phase, ORVN_API_PHASE__WATER);
  // A shut well keeps its kind apart from its status.
  EXPECT_EQ (model.wells[3].status, ORVN_WELL_STATUS__SHUT);
  EXPECT_EQ (model.wells[3].kind, ORVN_WELL_STATUS__PRODUCER);
}

TEST (model_parser, compositional_example_fields)
{
  stand_in_model_t model = load_example ("compositional.data");
  EXPECT_TRUE (model.compositional ());
  EXPECT_EQ (model.start.hour, 6);
  ASSERT_EQ (model.components.size (), 4u);
  EXPECT_EQ (model.components[3].name, "C10+");
  EXPECT_DOUBLE_EQ (model.components[2].properties[ORVN_API_COMPONENT_PROPERTY__CRITICAL_PRESSURE], 30.1);
  ASSERT_EQ (model.eos_regions.size (), 2u);
  EXPECT_EQ (model.eos_regions[1].eos_type, ORVN_API_EOS_TYPE__SRK);
  // Symmetric, row by row, zero where no line gives a pair.
  const std::vector<double> &region_2 = model.eos_regions[1].interaction_coefficients;
  // One entry per pair of the 4 components, row by row: 4 × 4 = 16.
  ASSERT_EQ (region_2.size (), 16u);
  // Index 0*4+3 = 3 is row C1, column C10+; index 12 is the mirrored entry and must hold the same
  // value.
  EXPECT_DOUBLE_EQ (region_2[0 * 4 + 3], 0.045);
  EXPECT_DOUBLE_EQ (region_2[3 * 4 + 0], 0.045);
  // No line gives this pair, so it stays 0.
  EXPECT_DOUBLE_EQ (region_2[0 * 4 + 2], 0);
  EXPECT_TRUE (model.miscible);
  EXPECT_EQ (model.water_components, std::vector<std::string>{"H2O"});
  // The injected gas has one mole fraction per component, in component order.
  EXPECT_EQ (model.wells[1].injected_gas, (std::vector<double>{0.95, 0.05, 0, 0}));
  EXPECT_EQ (model.wells[1].eos_region, 2);
}

// One refused variant of the small model. Its name also becomes the name of the generated test.
struct bad_model_case
{
  const char *name;
  // Replaces the line of the small model that starts with the same
  // keyword, or is added at the end when no line does.
  std::string line;
  // Expected in the message.
  std::string error;
};

// The small model with one line replaced or added.
std::string with_line (const std::string &line)
{
  // The keyword is the text before the first space, plus a space so that it cannot match a longer
  // keyword. Example: "TANK 1 2" gives "TANK ". A line with no space, such as "DEFAULT_BHP", is
  // taken whole and gives "DEFAULT_BHP ".
  std::string keyword = line.substr (0, line.find (' ')) + " ";
  std::string text = small_black_oil_model;
  // A match must follow a newline, so the first line of the text is never replaced. With rfind,
  // the last line that starts with the keyword is the one chosen.
  std::size_t at = text.rfind ("\n" + keyword);
  // WELL, LIMIT and PVT lines are always appended, so a case such as well_twice or pvt_again adds
  // a repeat instead of replacing an existing line.
  if (at == std::string::npos || keyword == "WELL " || keyword == "LIMIT " || keyword == "PVT ")
    return text + line + "\n";
  std::size_t end = text.find ('\n', at + 1);
  // The line is replaced from the character after its newline up to its end. Example: at = 40 and
  // end = 60 replace the 19 characters from 41 to 59. When the line has no trailing newline, end
  // is npos, and replace clamps the count to the rest of the text.
  return text.replace (at + 1, end - at - 1, line);
}

const bad_model_case bad_models[] = {
  {"unknown_keyword", "FOO 1", "test:17: unknown keyword 'FOO'"},
  {"keyword_twice", "TEMPERATURE 1\nTEMPERATURE 2", "test:18: TEMPERATURE was already given on line 17"},
  {"word_count", "TANK 1 2", "test:6: TANK takes 3 words, not 2"},
  {"not_a_number", "TANK 1.0e6 high 1e-4", "test:6: 'high' is not a number"},
  {"number_with_tail", "TANK 1.0e6 200x 1e-4", "'200x' is not a number"},
  {"not_finite", "TANK 1.0e6 inf 1e-4", "'inf' is not a number"},
  {"negative_pore_volume", "TANK -1 200 1e-4", "test:6: the pore volume must be above 0"},
  {"unknown_phase", "PHASES WATER OIL STEAM", "test:3: unknown phase 'STEAM' (known: WATER OIL GAS)"},
  {"phase_twice", "PHASES OIL OIL", "phase OIL is listed twice"},
  {"date_missing_day", "START 2024-01", "'2024-01' is not a date"},
  {"date_that_does_not_exist", "START 2023-02-29", "test:4: the start date does not exist"},
  {"step_count_zero", "STEPS 0*10", "a step count must be a whole number"},
  {"step_length_zero", "STEPS 10*0", "a step length must be above 0"},
  {"run_too_long", "STEPS 2000*366", "the steps add up to more than"},
  // Dates are whole seconds: a step that would not move the date is
  // refused, and a run to the next date always gets there.
  {"step_under_a_second", "STEPS 1e-6", "test:5: step 1 of 1e-06 days does not reach the next second"},
  {"later_step_under_a_second", "STEPS 10 2*7e-6",
   "test:5: step 3 of 7e-06 days does not reach the next second: a step must move the date by at least a second"},
  {"pvt_out_of_order", "PVT 3 1000 800 1", "test:17: the PVT region must be a whole number from 1 to 2"},
  {"pvt_again", "PVT 1 1000 800 1", "PVT region 1 is already given; the next is 2"},
  {"component_in_black_oil", "COMPONENT C1 MOLECULAR_WEIGHT=16", "test:17: COMPONENT needs a compositional model"},
  {"eos_in_black_oil", "EOS 1 PR", "EOS needs a compositional model"},
  {"well_twice", "WELL P1 PRODUCER OPEN PI=1", "well P1 is already given"},
  {"well_kind", "WELL P9 OBSERVER OPEN PI=1", "a well is PRODUCER or INJECTOR, not 'OBSERVER'"},
  {"well_without_index", "WELL P9 PRODUCER OPEN", "well P9 needs PI="},
  {"well_unknown_key", "WELL P9 PRODUCER OPEN PI=1 DEPTH=3", "unknown well key 'DEPTH'"},
  {"injector_without_phase", "WELL I9 INJECTOR OPEN PI=1", "injector I9 needs PHASE="},
  {"efficiency_above_one", "WELL P9 PRODUCER OPEN PI=1 EFAC=1.5", "must not be above 1"},
  {"pvt_region_missing", "WELL P9 PRODUCER OPEN PI=1 PVT=2", "the PVT region must be a whole number from 1 to 1"},
  {"limit_of_unknown_well", "LIMIT P7 ORAT 5", "test:17: unknown well 'P7'"},
  {"unknown_limit", "LIMIT P1 FOO 5", "unknown producer limit 'FOO'"},
  {"injector_limit_on_producer", "LIMIT P1 RATE 5", "unknown producer limit 'RATE'"},
  {"unsupported_target", "TARGET P1 THP", "producer target THP is not supported"},
  {"target_without_limit", "TARGET P1 WRAT", "test: well 'P1': target WRAT has no enabled limit"},
  {"saturations_sum", "SATURATIONS 0.3 0.6 0.3", "the saturations add up to 1.2, not 1"},
  {"saturation_of_missing_phase", "PHASES WATER OIL", "SATURATIONS gives phase GAS, which PHASES does not list"},
  {"missing_default_bhp", "DEFAULT_BHP", "DEFAULT_BHP takes 2 words, not 0"},
  {"long_name", "WELL " + std::string (65, 'W') + " PRODUCER OPEN PI=1", "is longer than 64 bytes"},
  {"long_line", "STEPS " + std::string (5000, '1'), "test:5: the line is longer than 4096 bytes"},
  // Values that would make the tank's arithmetic leave the finite numbers:
  // subnormal divisors, sizes past 1e30, numbers a double cannot hold.
  {"subnormal_volume_factor", "FVF 1.0 1.2 1e-320", "test:8: '1e-320' is out of range: a number is 0 or between"},
  {"subnormal_pore_volume", "TANK 1e-320 200 1e-4", "test:6: '1e-320' is out of range"},
  {"subnormal_compressibility", "TANK 1.0e6 200 4.9e-324", "test:6: '4.9e-324' is out of range"},
  {"underflowing_compressibility", "TANK 1.0e6 200 1e-400", "test:6: '1e-400' is out of range"},
  {"huge_pressure", "TANK 1.0e6 1e308 1e-4", "test:6: '1e308' is out of range"},
  {"overflowing_pressure", "TANK 1.0e6 1e400 1e-4", "'1e400' is out of range"},
  {"subnormal_productivity_index", "WELL P9 PRODUCER OPEN PI=1e-310", "test:17: '1e-310' is out of range"},
  {"subnormal_efficiency_factor", "WELL P9 PRODUCER OPEN PI=1 EFAC=1e-320", "'1e-320' is out of range"},
  {"huge_limit", "LIMIT P1 BHP 1e300", "test:17: '1e300' is out of range"},
  {"subnormal_density", "PVT 2 1000 850 1e-315", "'1e-315' is out of range"},
  {"subnormal_step", "STEPS 1e-320", "test:5: '1e-320' is out of range"},
  {"not_a_number_saturation", "SATURATIONS nan 0.6 0.1", "'nan' is not a number"},
};

// The fixture is empty; it exists only to carry bad_model_case as the test parameter.
class bad_model : public testing::TestWithParam<bad_model_case>
{
};

TEST_P (bad_model, is_refused_with_its_place)
{
  // "test" is the source name that begins every expected "test:N:" message.
  model_parse_result_t result = parse_model_text (with_line (GetParam ().line), "test");
  EXPECT_FALSE (result.model.has_value ());
  // Only a substring is required, so a case may leave out the line prefix. The full message is
  // printed on failure.
  EXPECT_NE (result.error.find (GetParam ().error), std::string::npos) << result.error;
}

// Each case's name becomes the test name, so names must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P (model_parser, bad_model, testing::ValuesIn (bad_models),
                          [] (const auto &info) { return std::string (info.param.name); });

TEST (model_parser, model_must_come_first)
{
  model_parse_result_t result = parse_model_text ("# header\n\nUNITS SI\nMODEL BLACK_OIL\n", "m");
  EXPECT_EQ (result.error, "m:3: the first keyword must be MODEL, not UNITS");
}

TEST (model_parser, missing_required_line)
{
  std::string text = small_black_oil_model;
  // Removes the "PVT 1" line together with its newline (the +1).
  text.erase (text.find ("PVT 1"), text.find ('\n', text.find ("PVT 1")) - text.find ("PVT 1") + 1);
  // Cutting at the first WELL drops every line from there on, so no line is left that refers to a
  // PVT region. The only fault then is that no PVT line exists, reported without a line number.
  text = text.substr (0, text.find ("WELL"));
  EXPECT_EQ (parse_model_text (text, "m").error, "m: the model has no PVT line");
}

TEST (model_parser, compositional_checks)
{
  const std::string head = "MODEL ISOTHERMAL_COMPOSITIONAL\nUNITS SI\nPHASES OIL GAS\nSTART 2024-01-01\nSTEPS 1\n"
                           "TANK 1 1 1\nSATURATIONS 0 0.5 0.5\nDEFAULT_BHP 1 2\nPVT 1 1 1 1\nEOS 1 PR\n";
  // The two components together sum to 1 in each phase: OIL 0.4 + 0.6 and GAS 0.9 + 0.1.
  const std::string c1 = "COMPONENT C1 OIL=0.4 GAS=0.9 MOLECULAR_WEIGHT=16\n";
  const std::string c2 = "COMPONENT C2 OIL=0.6 GAS=0.1 MOLECULAR_WEIGHT=30\n";
  EXPECT_TRUE (parse_model_text (head + c1 + c2, "m").error.empty ());

  struct
  {
    std::string text;
    std::string error;
  } cases[] = {
    {head, "a compositional model needs COMPONENT and EOS lines"},
    {head + c1, "the OIL mole fractions of the components add up to 0.4, not 1"},
    {head + "COMPONENT C1 OIL=1 GAS=1\n", "m:11: component C1 needs MOLECULAR_WEIGHT above 0"},
    {head + "COMPONENT C1 OIL=1 GAS=1 MOLECULAR_WEIGHT=1 COLOUR=2\n", "unknown component property 'COLOUR'"},
    {head + c1 + c1, "m:12: component C1 is already given"},
    {head + c1 + "BIC 1 C1 C1 0.1\n", "m:12: a coefficient needs two different components"},
    {head + c1 + "BIC 2 C1 C2 0.1\n", "the EOS region must be a whole number from 1 to 1"},
    {head + c1 + "BIC 1 C1 C9 0.1\n", "unknown component 'C9'"},
    {head + c1 + c2 + "BIC 1 C1 C2 0.1\nCOMPONENT C3 MOLECULAR_WEIGHT=5\n",
     "m:14: a component cannot follow line 13, which used the component list"},
    {head + c1 + c2 + "WELL G PRODUCER OPEN PI=1\nINJECTED_GAS G 0.5\n", "m:14: 1 mole fractions for 2 components"},
    {head + c1 + c2 + "WELL G PRODUCER OPEN PI=1\nINJECTED_GAS G 0.5 0.6\n", "add up to 1.1, not 1"},
    {head + c1 + c2 + "WELL G PRODUCER OPEN PI=1 EOS=2\n", "the EOS region must be a whole number from 1 to 1"},
    {head + "MISCIBLE MAYBE\n", "MISCIBLE takes ON or OFF, not 'MAYBE'"},
    {head + "COMPONENT C1 OIL=1 GAS=1 MOLECULAR_WEIGHT=1e-320\n", "m:11: '1e-320' is out of range"},
    {head + c1 + c2 + "WELL G PRODUCER OPEN PI=1\nINJECTED_GAS G 1 1e-320\n", "m:14: '1e-320' is out of range"},
  };
  // Each case needs only a substring of the message, printed in full on failure.
  for (const auto &[text, error] : cases)
    {
      std::string message = parse_model_text (text, "m").error;
      EXPECT_NE (message.find (error), std::string::npos) << message;
    }
}

TEST (model_parser, hard_limits)
{
  std::string wells = small_black_oil_model;
  // The small model already has wells, so adding model_file_limits::wells more puts the total over
  // the limit.
  for (std::size_t i = 0; i < model_file_limits::wells; i++)
    wells += "WELL X" + std::to_string (i) + " PRODUCER SHUT PI=1\n";
  EXPECT_NE (parse_model_text (wells, "m").error.find (fmt::format ("more than {} wells", model_file_limits::wells)),
             std::string::npos);

  std::string steps = small_black_oil_model + "STEPS 99990*0.001\nSTEPS 11*0.001\n";
  EXPECT_NE (parse_model_text (steps, "m").error.find ("m:18: more than 100000 time steps"), std::string::npos);

  // One byte over the file size limit. It is all '#', so only the size can cause the refusal.
  std::string big (model_file_limits::file_bytes + 1, '#');
  EXPECT_NE (parse_model_text (big, "m").error.find ("larger than"), std::string::npos);

  // 300 numbers after STEPS exceed the 256-word limit for one line; the text has no final newline.
  std::string words = small_black_oil_model + "STEPS";
  for (int i = 0; i < 300; i++)
    words += " 1";
  EXPECT_NE (parse_model_text (words, "m").error.find ("more than 256 words"), std::string::npos);
}

TEST (model_parser, missing_file)
{
  // The folder is new and empty, so none.data does not exist.
  temp_folder folder;
  model_parse_result_t result = load_model_file (folder / "none.data");
  EXPECT_FALSE (result.model.has_value ());
  EXPECT_NE (result.error.find ("cannot open the model file"), std::string::npos);
}

}

namespace
{

// Runs a shell command and returns everything it writes to standard output. If popen fails, the
// result is an empty string and no failure is recorded.
std::string command_output (const std::string &command)
{
  std::string output;
  if (FILE *pipe = popen (command.c_str (), "r"))
    {
      char buffer[65536];
      // Reads in 64 KiB blocks until fread returns 0, at end of output or on a read error.
      while (std::size_t read = std::fread (buffer, 1, sizeof buffer, pipe))
        output.append (buffer, read);
      // pclose gives the shell's wait status, which is 0 only for a normal exit with code 0.
      EXPECT_EQ (pclose (pipe), 0) << command;
    }
  return output;
}

TEST (model_parser, the_many_wells_example_is_its_generator_s_output)
{
  std::string examples = STAND_IN_EXAMPLES;
  // The generator script is found relative to the examples folder.
  std::string script = examples + "/../stand_in/many_wells_model.sh";
  // The file is opened in binary mode so that the committed bytes are compared exactly with the
  // script output.
  std::ifstream file (examples + "/many_wells.data", std::ios::binary);
  // The extra parentheses make the first argument an expression, so this line defines a string
  // rather than declaring a function.
  std::string committed ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char> ());
  // The script path is single-quoted so the shell keeps a path with spaces as one word.
  EXPECT_EQ (command_output ("sh '" + script + "' 2000"), committed);

  stand_in_model_t model = load_example ("many_wells.data");
  ASSERT_EQ (model.wells.size (), 2000u);
  EXPECT_EQ (model.wells[3].kind, ORVN_WELL_STATUS__INJECTOR);
  // Names are zero-padded to five digits and numbered from 1, so index 1999 is W02000.
  EXPECT_EQ (model.wells[1999].name, "W02000");

  // The largest count the model file takes.
  std::string most = command_output ("sh '" + script + "' " + std::to_string (model_file_limits::wells));
  model_parse_result_t parsed = parse_model_text (most, "most");
  EXPECT_TRUE (parsed.error.empty ()) << parsed.error;
  // "many" is not a count, so the script fails; its errors are discarded and echo prints
  // "refused". Because echo succeeds, the exit status checked inside command_output is 0.
  EXPECT_EQ (command_output ("sh '" + script + "' many 2>/dev/null || echo refused"), "refused\n");
}

}
