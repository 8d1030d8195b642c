/*
 * Tag sets of 192 bits, a fixed table that maps a message level to its (type, verbosity) pair, and
 * a helper that puts a prefix before each line of a text.
 */
#include "foundation/report_message.h"

#include <iterator>

void report_tag_set::set (int tag)
{
  // Tags outside 0..191 are ignored; tag 130 sets bit 2 of word 2.
  if (tag >= 0 && tag < size)
    words[tag / 64] |= std::uint64_t (1) << (tag % 64);
}

bool report_tag_set::test (int tag) const
{
  return tag >= 0 && tag < size && (words[tag / 64] >> (tag % 64) & 1) != 0;
}

std::pair<int, int> split_message_level (int level)
{
  static constexpr std::pair<int, int> levels[] = {
    {report_message_type_error, 0},   {report_message_type_error, 1},
    {report_message_type_warning, 0}, {report_message_type_warning, 1},
    {report_message_type_message, 0}, {report_message_type_message, 1},
    {report_message_type_message, 1}, {report_message_type_message, 2},
    {report_message_type_message, 3}, {report_message_type_message, 4},
  };
  // Levels outside the table fall back to message/1.
  if (level < 0 || level >= int (std::size (levels)))
    return {report_message_type_message, 1};
  return levels[level];
}

std::string prefix_lines (const std::string &text, const std::string &prefix, bool at_start)
{
  if (text.empty () || prefix.empty ())
    return text;
  std::string result;
  if (at_start)
    result = prefix;
  for (size_t i = 0; i < text.size (); i++)
    {
      result += text[i];
      // A final line feed gets no prefix after it: "a\nb\n" with "# " and at_start gives "# a\n#
      // b\n".
      if (text[i] == '\n' && i + 1 < text.size ())
        result += prefix;
    }
  return result;
}
