#pragma once

#include <cstdint>
#include <string>
#include <utility>

// The record every reporter receives, and the small helpers around it.
// Value types; not thread-safe.

// Message kinds.
enum report_message_type
{
  report_message_type_message = 0,
  report_message_type_warning = 1,
  report_message_type_error = 2,
};

// 0 (most important) to 4 (most detailed); 3 and above count as detailed.
using log_verbosity_t = int;
constexpr log_verbosity_t first_detailed_verbosity = 3;

// A set of 192 tags: bit n lies in word n / 64 at bit n % 64.
struct report_tag_set
{
  static constexpr int size = 192;
  std::uint64_t words[3] = {};

  void set (int tag);
  bool test (int tag) const;
  bool empty () const { return (words[0] | words[1] | words[2]) == 0; }
};

struct report_message_t
{
  std::int32_t type = report_message_type_message;
  std::int32_t verbosity = 0;
  report_tag_set tags;
  // The message text, with its own line feeds.
  std::string text;
  // Carried along unchanged.
  std::string second_text;
  std::string third_text;
};

// (type, verbosity) of a message level: 0 error/0, 1 error/1, 2 warning/0,
// 3 warning/1, 4 message/0, 5 and 6 message/1, 7 message/2, 8 message/3,
// 9 message/4; any other level message/1.
std::pair<int, int> split_message_level (int level);

// The text with the prefix before it (when at_start) and after every line
// feed that is followed by more text. An empty text or prefix gives the text
// unchanged.
std::string prefix_lines (const std::string &text, const std::string &prefix, bool at_start);
