/*
 * Parses decimal text into an int32 by hand, following strtol's rules for white space, sign and
 * clamping, without overflowing.
 */
#include "protocol/wire/data_offset.h"

#include <limits>

namespace
{

bool is_c_space (char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}

bool parse_data_offset (std::string_view text, int32_t &offset)
{
  // Anything above this magnitude clamps either way.
  constexpr int64_t saturation = int64_t (1) << 40;
  size_t i = 0;
  while (i < text.size () && is_c_space (text[i]))
    i++;
  bool negative = false;
  if (i < text.size () && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  size_t first_digit = i;
  int64_t magnitude = 0;
  for (; i < text.size () && text[i] >= '0' && text[i] <= '9'; i++)
    if (magnitude < saturation)
      magnitude = magnitude * 10 + (text[i] - '0');
  if (i == first_digit)
    return false;
  int64_t value = negative ? -magnitude : magnitude;
  // For example, "  -3000000000x" gives -3000000000, which clamps to -2147483648; a lone "-" has
  // returned false above.
  if (value > std::numeric_limits<int32_t>::max ())
    value = std::numeric_limits<int32_t>::max ();
  if (value < std::numeric_limits<int32_t>::min ())
    value = std::numeric_limits<int32_t>::min ();
  offset = static_cast<int32_t> (value);
  return true;
}
