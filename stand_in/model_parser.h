#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "stand_in/model.h"

// Reading a stand-in model file: one keyword line at a time, "#" starts a
// comment, blank lines are skipped, words are separated by blanks. The
// keywords, their arguments and the checks are listed in README.md of this
// folder and in the repository's examples/. MODEL is the first keyword; regions are numbered
// 1, 2, ... in order; a well, component or region is declared before a line
// names it.
//
// Everything the file decides the size of is bounded by the limits below;
// a file that goes past one is refused with a message, never read further.
// Errors read "<source>:<line>: <what>" (no line for checks of the whole
// model). Pure functions, safe from any thread.

namespace model_file_limits
{
constexpr std::size_t file_bytes = 4 << 20;
constexpr std::size_t line_bytes = 4096;
constexpr std::size_t words_per_line = 256;
constexpr std::size_t name_bytes = 64;
constexpr std::size_t wells = 10000;
constexpr std::size_t components = 64;
constexpr std::size_t water_components = 8;
constexpr std::size_t regions = 64;
constexpr std::size_t steps = 100000;
// The whole run, in days (about 1000 years).
constexpr double run_days = 365250;
}

struct model_parse_result_t
{
  std::optional<stand_in_model_t> model;
  // Empty when the model was read.
  std::string error;
};

// `source` names the text in error messages.
model_parse_result_t parse_model_text (std::string_view text, std::string_view source);

// Reads the file (at most model_file_limits::file_bytes) and parses it.
model_parse_result_t load_model_file (const std::string &path);
