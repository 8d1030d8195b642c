/*
 * Checks parse_data_offset against a table of texts. Leading whitespace and one sign are allowed,
 * and decimal digits are read up to the first non-digit. Results beyond 32 bits clamp to the
 * nearest limit, and a text with no digits returns false and writes nothing.
 */
#include <gtest/gtest.h>

#include "protocol/wire/data_offset.h"

TEST (data_offset, reads_like_a_32_bit_strtol)
{
  struct offset_case
  {
    const char *text;
    bool parsed;
    int32_t offset;
  };
  const offset_case cases[] = {
    {"0", true, 0},
    {"12", true, 12},
    {"12abc", true, 12},
    {" \t\n12", true, 12},
    {"+7", true, 7},
    {"-1", true, -1},
    {"0012", true, 12},
    {"2147483647", true, 2147483647},
    {"2147483648", true, 2147483647},
    {"99999999999999999999999999999999", true, 2147483647},
    {"-2147483648", true, -2147483647 - 1},
    {"-2147483649", true, -2147483647 - 1},
    {"-99999999999999999999999999", true, -2147483647 - 1},
    {"abc", false, 0},
    {"", false, 0},
    {"   ", false, 0},
    {"-", false, 0},
    {"+-1", false, 0},
    {"- 1", false, 0},
    {"0x10", true, 0},
  };
  for (const offset_case &c : cases)
    {
      SCOPED_TRACE (c.text);
      // The 555 sentinel shows that a failed parse leaves the target alone. "0x10" reads as 0
      // because decimal reading stops at the x.
      int32_t offset = 555;
      EXPECT_EQ (parse_data_offset (c.text, offset), c.parsed);
      EXPECT_EQ (offset, c.parsed ? c.offset : 555);
    }
}
