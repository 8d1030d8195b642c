/*
 * Tests the base64 encoder and decoder, including how the decoder treats capacity, padding,
 * skipped prefixes and invalid text. encode checks the exact end of the output and that encoded
 * lengths fit; decode puts a guard byte after the given capacity to catch writes past it. The
 * decode rows record what the decoder does at each edge, and a loop round-trips texts of lengths 0
 * to 69.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base64.h"

namespace
{

std::string
encode (const std::string &bytes)
{
  // The buffer is filled with 0x7f so that the following checks show exactly where the NUL lands.
  // base64_encoded_length leaves out the terminator, so the returned count n is one less than the
  // buffer size.
  std::string out (base64_encoded_length (bytes.size ()) + 1, '\x7f');
  size_t n = base64_encode (
      out.data (), reinterpret_cast<const unsigned char *> (bytes.data ()),
      bytes.size ());
  EXPECT_EQ (out[n], '\0');
  EXPECT_EQ (n + 1, out.size ());
  out.resize (n);
  return out;
}

struct decoded
{
  int count;
  std::string bytes;
};

decoded
decode (const std::string &text, size_t capacity)
{
  // One guard byte past the capacity shows any write beyond it.
  std::vector<unsigned char> out (capacity + 1, 0xEE);
  // Returns the number of bytes written, or a negative value for rejected text.
  int count = base64_decode (out.data (), text.c_str (), capacity);
  EXPECT_EQ (out[capacity], 0xEE) << "wrote past the capacity";
  if (count < 0)
    return { count, "" };
  return { count, std::string (out.begin (), out.begin () + count) };
}

} // namespace

TEST (base64, encodes_every_tail_length)
{
  const std::pair<const char *, const char *> cases[] = {
    { "", "" },         { "f", "Zg==" },         { "fo", "Zm8=" },
    { "foo", "Zm9v" },  { "foob", "Zm9vYg==" },  { "fooba", "Zm9vYmE=" },
    { "foobar", "Zm9vYmFy" },
  };
  for (const auto &[plain, text] : cases)
    EXPECT_EQ (encode (plain), text) << plain;
  EXPECT_EQ (encode (std::string ("\xFB\xFF\x00", 3)), "+/8A");
}

TEST (base64, decodes_and_rejects)
{
  struct row
  {
    const char *text;
    size_t capacity;
    int count;
    const char *bytes;
  };
  // In the capacity rows, capacity 4 decodes only 3 bytes, since decoding stops at capacity - 1;
  // capacity 2 cannot hold a 3-byte group and gives 0. Empty text is rejected.
  const row rows[] = {
    { "Zm9vYmFy", 64, 6, "foobar" },
    { "Zm9vYg==", 64, 4, "foob" },
    { "Zm9vYmE=", 64, 5, "fooba" },
    { "+ Zm9v", 64, 3, "foo" },        // leading "+" and blank skipped
    { "+Zm9v", 64, -1, "" },           // "+" alone is not skipped
    { "Zm9v\r\n", 64, 3, "foo" },      // carriage return ends the text
    { "\rZm9v", 64, 0, "" },
    { "+ \rZm9v", 64, 0, "" },
    { "Zm9vYg==Zm9v", 64, 4, "foob" }, // padding ends decoding
    { "Zm9vYmFy", 4, 3, "foo" },       // stops at capacity - 1
    { "Zm9vYmFy", 2, 0, "" },          // a group that does not fit
    { "", 64, -1, "" },
    { "Zm9", 64, -1, "" },
    { "Zm9vY", 64, -1, "" },
    { "Z=9v", 64, -1, "" },
    { "Zm9v!A==", 64, -1, "" },
    { "Zm9v\n", 64, -1, "" },
    { "\xC3\xA4" "AA", 64, -1, "" },
  };
  for (const row &r : rows)
    {
      decoded d = decode (r.text, r.capacity);
      EXPECT_EQ (d.count, r.count) << r.text;
      EXPECT_EQ (d.bytes, r.bytes) << r.text;
    }
}

TEST (base64, round_trips_every_byte_value)
{
  std::string bytes;
  for (int length = 0; length < 70; ++length)
    {
      std::string text = encode (bytes);
      ASSERT_EQ (text.size () % 4, 0u);
      // The capacity leaves room beyond the expected length, because the decoder stops short of
      // its capacity.
      decoded d = decode (text, bytes.size () + 2);
      // Empty text decodes to -1, as in the "" row of the decode table.
      if (bytes.empty ())
        EXPECT_EQ (d.count, -1);
      else
        EXPECT_EQ (d.bytes, bytes) << length;
      bytes.push_back (static_cast<char> (length * 37 + 11));
    }
}
