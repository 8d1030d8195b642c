/*
 * Parses build version texts by splitting them at '-'. The numbers after 'v' come first, then an
 * optional commit count and 'g' hash; an even piece count means a final "develop". Any failure
 * returns a default parsed_version, so a partly filled result is never returned. known_versions
 * parses a fixed list once.
 */
#include "foundation/version_text.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "foundation/string_utils.h"

namespace
{

constexpr size_t max_pieces = 4;
constexpr size_t min_hash_piece_length = 8;

// Reads a decimal int the way "%d" does: leading white space, an optional
// sign, at least one digit. Advances `cursor` past it; false (cursor
// unchanged) when there is no number or it does not fit an int.
bool scan_decimal (const char *&cursor, int &value)
{
  char *stop = nullptr;
  // Cleared so that ERANGE can only come from this strtol. The INT_MIN/INT_MAX test covers
  // platforms where long is wider than int.
  errno = 0;
  long number = std::strtol (cursor, &stop, 10);
  if (stop == cursor || errno == ERANGE || number < INT_MIN || number > INT_MAX)
    return false;
  value = static_cast<int> (number);
  cursor = stop;
  return true;
}

// The numbers of "%d.%d.%d.%d", "%d.%d.%d" or "%d.%d", whichever converts
// fully first: the longest run of up to four numbers, at least two.
bool scan_numbers (const char *text, parsed_version &result)
{
  int numbers[4] = {-1, -1, -1, -1};
  int count = 0;
  const char *cursor = text;
  while (count < 4)
    {
      // Text after the last number is not looked at, so "1.2x" still gives 1 and 2.
      if (count > 0 && *cursor++ != '.')
        break;
      if (!scan_decimal (cursor, numbers[count]))
        break;
      count++;
    }
  if (count < 2)
    return false;
  result.major = numbers[0];
  result.minor = numbers[1];
  result.third = count > 2 ? numbers[2] : -1;
  result.fourth = count > 3 ? numbers[3] : -1;
  return true;
}

bool is_hash_piece (const std::string &piece)
{
  // The length counts the 'g', so "g1234567" passes with seven hex digits; upper-case digits fail.
  if (piece.size () < min_hash_piece_length || piece[0] != 'g')
    return false;
  for (size_t i = 1; i < piece.size (); i++)
    {
      char c = piece[i];
      if (!std::isdigit (static_cast<unsigned char> (c)) && (c < 'a' || c > 'f'))
        return false;
    }
  return true;
}

}

parsed_version parse_version_text (const std::string &text)
{
  const parsed_version rejected;
  std::vector<std::string> pieces;
  split_text (text, '-', pieces);
  if (pieces.size () > max_pieces || pieces[0].empty ())
    return rejected;

  parsed_version result;
  // Two pieces are the numbers and "develop"; four pieces add the commit count and the hash in
  // between.
  if (pieces.size () % 2 == 0)
    {
      if (pieces.back () != "develop")
        return rejected;
      result.develop = true;
    }

  std::string numbers = pieces[0];
  if (numbers[0] != 'v')
    return rejected;
  if (numbers.back () == 'm')
    {
      numbers.pop_back ();
      result.m_suffix = true;
    }
  // + 1 skips the 'v'. For "v4.2.5m" the 'm' is already removed, which gives 4, 2, 5 and fourth
  // -1.
  if (!scan_numbers (numbers.c_str () + 1, result))
    return rejected;

  if (pieces.size () < 3)
    {
      result.commit_count = 0;
      return result;
    }
  const char *commits = pieces[1].c_str ();
  // The count piece needs only a leading number. For example, "v22.1-976-gab72bbd0dcd" gives 22,
  // 1, count 976 and hash "ab72bbd0dcd".
  if (!scan_decimal (commits, result.commit_count) || !is_hash_piece (pieces[2]))
    return rejected;
  result.commit_hash = pieces[2].substr (1);
  return result;
}

const std::array<parsed_version, known_version_count> &known_versions ()
{
  // A function-local static, so it is built once even when the first calls come from several
  // threads.
  static const std::array<parsed_version, known_version_count> versions = {
    parse_version_text ("v19.1-1054-g8d2f4a6c3e"),
    parse_version_text ("v19.2m-87-g1f3b5d7e9a0"),
    parse_version_text ("v20.1-550-g37f1cb5dc11"),
    parse_version_text ("v20.2m-12-g4554b15a"),
    parse_version_text ("v21.1-431-g0a9e8d7c6b5"),
    parse_version_text ("v21.2m-204-g6e5d4c3b2a1"),
    parse_version_text ("v22.1-976-gab72bbd0dcd"),
    parse_version_text ("v22.2m-18-g9c8b7a6f5e4"),
    parse_version_text ("v4.2.2"),
    parse_version_text ("v4.2.5m"),
    parse_version_text ("v5.0.1m"),
    parse_version_text ("v5.1.0"),
  };
  return versions;
}
