/*
 * Encodes and decodes standard Base64 through a 256-entry decode table built at compile time from
 * the alphabet. Encoding packs three bytes into a 24-bit value and writes four 6-bit indices,
 * padding one or two final bytes with "=". Decoding walks four-character groups through
 * decode_group, which returns the byte count its padding allows, and base64_decode stops on
 * padding, end of text, a carriage return or the capacity limit.
 */
#include "foundation/base64.h"

#include <array>
#include <climits>

namespace
{

constexpr char alphabet[]
    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int not_in_alphabet = -1;

constexpr std::array<int, 256>
make_decode_table ()
{
  std::array<int, 256> table{};
  // Every byte maps to -1 except the 64 alphabet characters, which map to their index, so sextet
  // rejects any other character, NUL included.
  for (int &entry : table)
    entry = not_in_alphabet;
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char> (alphabet[i])] = i;
  return table;
}

constexpr std::array<int, 256> decode_table = make_decode_table ();

int
sextet (char c)
{
  return decode_table[static_cast<unsigned char> (c)];
}

// Decodes one group of four characters into up to three bytes. Returns the
// number of bytes, or -1 when the group is malformed. The characters are
// checked in order, so a NUL ends the look before the group's end.
int
decode_group (const char *group, unsigned char bytes[3])
{
  int values[4] = { 0, 0, 0, 0 };
  int padding_at = 4;
  for (int i = 0; i < 4; ++i)
    {
      // "=" is accepted only in places 2 and 3; its value stays 0, and padding_at keeps the first
      // such place.
      if (i >= 2 && group[i] == '=')
        {
          padding_at = padding_at == 4 ? i : padding_at;
          continue;
        }
      values[i] = sextet (group[i]);
      if (values[i] < 0)
        return -1;
    }
  unsigned value = (unsigned (values[0]) << 18) | (unsigned (values[1]) << 12)
                   | (unsigned (values[2]) << 6) | unsigned (values[3]);
  bytes[0] = static_cast<unsigned char> (value >> 16);
  bytes[1] = static_cast<unsigned char> (value >> 8);
  bytes[2] = static_cast<unsigned char> (value);
  // padding_at - 1 bytes: no "=" gives 3, "=" at place 3 gives 2, at place 2 gives 1; "TQ==" has
  // padding_at 2 and yields the one byte 'M'.
  return padding_at - 1;
}

} // namespace

size_t
base64_encoded_length (size_t length)
{
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  return (length + 2) / 3 * 4;
}

size_t
base64_encode (char *out, const unsigned char *bytes, size_t length)
{
  char *start = out;
  size_t i = 0;
  for (; i + 3 <= length; i += 3)
    {
      unsigned value = (unsigned (bytes[i]) << 16)
                       | (unsigned (bytes[i + 1]) << 8) | bytes[i + 2];
      *out++ = alphabet[(value >> 18) & 63];
      *out++ = alphabet[(value >> 12) & 63];
      *out++ = alphabet[(value >> 6) & 63];
      *out++ = alphabet[value & 63];
    }
  size_t rest = length - i;
  if (rest > 0)
    {
      // The one or two leftover bytes go into the top of the 24-bit value, so the unused low bits
      // are zero; one byte gives two characters and "==", two give three and "=".
      unsigned value = unsigned (bytes[i]) << 16;
      if (rest == 2)
        value |= unsigned (bytes[i + 1]) << 8;
      *out++ = alphabet[(value >> 18) & 63];
      *out++ = alphabet[(value >> 12) & 63];
      *out++ = rest == 2 ? alphabet[(value >> 6) & 63] : '=';
      *out++ = '=';
    }
  *out = '\0';
  return static_cast<size_t> (out - start);
}

int
base64_decode (unsigned char *out, const char *text, size_t capacity)
{
  if (text[0] == '+' && text[1] == ' ')
    text += 2;
  if (text[0] == '\r')
    return 0;
  // Clamped so that count, bounded by capacity, always fits the int return value.
  if (capacity > size_t (INT_MAX))
    capacity = size_t (INT_MAX);
  size_t count = 0;
  for (;;)
    {
      unsigned char bytes[3];
      int n = decode_group (text, bytes);
      if (n < 0)
        return -1;
      // A group that would overflow out ends decoding unwritten, and the bytes so far are
      // returned.
      if (count + static_cast<size_t> (n) > capacity)
        break;
      for (int i = 0; i < n; ++i)
        out[count++] = bytes[i];
      text += 4;
      bool padded = n < 3;
      // count + 1 >= capacity stops once at most one byte of room is left: with capacity 4,
      // decoding stops after the first group of 3.
      if (padded || *text == '\0' || *text == '\r' || count + 1 >= capacity)
        break;
    }
  return static_cast<int> (count);
}
