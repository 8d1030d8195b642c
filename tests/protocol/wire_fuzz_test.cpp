/*
 * Checks that damaged messages are refused or read without crashing and without building
 * containers larger than the received bytes allow. A sample message holds one variable of each
 * supported type and is packed once. The first test damages only the value block behind an intact,
 * parsed document. The second damages or cuts the whole packed form, so unpack or parse_xml may
 * refuse it and receive stops there. read_everything reads every variable and checks the size
 * bound, fixed seeds make every round repeat exactly, and SCOPED_TRACE names the round that
 * failed.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "protocol/test_bytes.h"
#include "protocol/wire/typed_variables.h"

using namespace test_bytes;

// Damaged messages must be refused or read, never crash, read outside the
// value block (the sanitizers watch) or make containers larger than the
// received bytes could describe.
namespace
{

// Each variable has its own type so that every read in read_everything has something to read. The
// names here must match the names read there, or those reads only test a missing variable.
xml_message_t sample_message ()
{
  xml_message_t message;
  EXPECT_TRUE (message.set_attribute (message.event_id_node (true), "event_id", "RMT_EVENT_STATE").ok ());
  EXPECT_TRUE (message.write_variable ("i", int32_t (-7)).ok ());
  EXPECT_TRUE (message.write_variable ("actor", rmt_actor_id_value_t (3)).ok ());
  EXPECT_TRUE (message.write_variable ("flag", true).ok ());
  EXPECT_TRUE (message.write_variable ("c", 'q').ok ());
  EXPECT_TRUE (message.write_variable ("d", 2.5).ok ());
  EXPECT_TRUE (message.write_variable ("s", std::string ("text")).ok ());
  EXPECT_TRUE (message.write_variable ("o", orvn_string ("owned")).ok ());
  EXPECT_TRUE (message.write_variable ("ints", std::vector<int32_t> {1, 2, 3}).ok ());
  EXPECT_TRUE (message.write_variable ("jobs", rmt_job_id_list_t {{4, 5}}).ok ());
  EXPECT_TRUE (message.write_variable ("doubles", std::vector<double> {0.25, -1}).ok ());
  EXPECT_TRUE (message.write_variable ("strings", std::vector<std::string> {"a", "bc"}).ok ());
  EXPECT_TRUE (message.write_variable ("owned", std::vector<orvn_string> {"x", "yz"}).ok ());
  EXPECT_TRUE (message.write_variable ("map", rmt_string_int_map_t {{"k", 1}, {"l", 2}}).ok ());
  bit_array bits;
  bits.resize (40);
  bits.set (39);
  EXPECT_TRUE (message.write_variable ("bits", bits).ok ());
  EXPECT_TRUE (message.write_variable ("version", Orvapi_version_t (0, 6)).ok ());
  EXPECT_TRUE (message.write_variable ("error", rmt_error_t (24, "text")).ok ());
  EXPECT_TRUE (message.write_variable ("date", orvn_api_time_moment_p (2021, 6, 15)).ok ());
  return message;
}

// Reads every variable of the sample; checks the bound on container sizes.
void read_everything (xml_message_t &message)
{
  // The block size is taken before any read. The checks below compare against it, each container's
  // size times the fewest bytes the check allows one element. For example, a 40-byte block may
  // leave at most 10 ints, 5 doubles or 5 map entries.
  const uint64_t block_size = message.value_block.size;
  int32_t i;
  rmt_actor_id_value_t actor;
  bool flag;
  char c;
  double d;
  std::string s;
  orvn_string o;
  std::vector<int32_t> ints;
  rmt_job_id_list_t jobs;
  std::vector<double> doubles;
  std::vector<std::string> strings;
  std::vector<orvn_string> owned;
  rmt_string_int_map_t map;
  bit_array bits;
  // Damaged input: each read may fail; what matters is what it leaves behind.
  (void) message.read_variable ("i", i);
  (void) message.read_variable ("actor", actor);
  (void) message.read_variable ("flag", flag);
  (void) message.read_variable ("c", c);
  (void) message.read_variable ("d", d);
  (void) message.read_variable ("s", s);
  (void) message.read_variable ("o", o);
  (void) message.read_variable ("ints", ints);
  (void) message.read_variable ("jobs", jobs);
  (void) message.read_variable ("doubles", doubles);
  (void) message.read_variable ("strings", strings);
  (void) message.read_variable ("owned", owned);
  (void) message.read_variable ("map", map);
  (void) message.read_variable ("bits", bits);
  // Declared here, after the container reads; each read result is ignored, and only the sizes
  // checked below matter.
  Orvapi_version_t version;
  rmt_error_t error;
  orvn_api_time_moment_p date;
  (void) message.read_variable ("version", version);
  (void) message.read_variable ("error", error);
  (void) message.read_variable ("date", date);
  // A damaged count that a read turned into a container larger than the block could hold fails
  // here, even when the read reported no error.
  EXPECT_LE (ints.size () * 4, block_size);
  EXPECT_LE (jobs.ids.size () * 4, block_size);
  EXPECT_LE (doubles.size () * 8, block_size);
  EXPECT_LE (strings.size () * 4, block_size);
  EXPECT_LE (owned.size () * 5, block_size);
  EXPECT_LE (map.size () * 8, block_size);
  EXPECT_LE (bits.word_count () * 4, block_size);
}

// Stops at the first refusal, because a frame that unpack or parse_xml refused has no variables
// left to read.
void receive (const bytes_t &bytes)
{
  packed_buffer frame = buffer_holding (bytes);
  xml_message_t message;
  if (!message.unpack (frame).ok () || !message.parse_xml ().ok ())
    return;
  read_everything (message);
}

// Each value is written over four block bytes: the int32 extremes, values next to zero, and large
// powers of two, so that any 32-bit field read from there takes a value at an edge.
const int32_t hostile_words[] = {-1, 0, 1, 0x7FFFFFFF, static_cast<int32_t> (0x80000000), 0x10000, 0x40000000};

}

// The frame is packed once and unpacked afresh in every round. The XML therefore always parses,
// and only the value block differs from what was sent.
TEST (wire_fuzz, damaged_value_blocks)
{
  xml_message_t sent = sample_message ();
  const bytes_t block = valid_bytes (sent.value_block);
  packed_buffer frame;
  EXPECT_TRUE (sent.pack (frame).ok ());
  // A fixed seed, so that a round named by SCOPED_TRACE can be run again with the same damage.
  std::mt19937 random (20240601);
  for (int round = 0; round < 3000; round++)
    {
      bytes_t damaged = block;
      // From one to three changes a round.
      int changes = 1 + static_cast<int> (random () % 3);
      for (int k = 0; k < changes; k++)
        {
          size_t at = random () % damaged.size ();
          // On an even draw, a hostile word replaces four bytes, but only where all four fit
          // before the end. Otherwise one byte gets a random value.
          if (random () % 2 && at + 4 <= damaged.size ())
            {
              bytes_t word = int32_bytes (hostile_words[random () % std::size (hostile_words)]);
              std::copy (word.begin (), word.end (), damaged.begin () + static_cast<long> (at));
            }
          else
            damaged[at] = static_cast<unsigned char> (random ());
        }
      // One round in four also cuts the block to a random shorter length, from 0 up to one byte
      // less than its size.
      if (random () % 4 == 0)
        damaged.resize (random () % damaged.size ());

      SCOPED_TRACE (round);
      xml_message_t received;
      // Rewound so that the same packed frame can be unpacked again in every round.
      frame.position = 0;
      // ASSERT rather than EXPECT: the intact frame must always unpack and parse, or the round
      // tests nothing.
      ASSERT_TRUE (received.unpack (frame).ok ());
      ASSERT_TRUE (received.parse_xml ().ok ());
      // Drops the block that came with the frame and puts the damaged bytes in its place, behind
      // the parsed document.
      received.value_block.release ();
      received.value_block.append_bytes (damaged.data (), damaged.size ());
      read_everything (received);
    }
}

// The packed bytes include the XML text and its length fields, so damage here can hit lengths,
// offsets and markup as well as values.
TEST (wire_fuzz, damaged_and_cut_packed_messages)
{
  packed_buffer frame;
  EXPECT_TRUE (sample_message ().pack (frame).ok ());
  const bytes_t packed = valid_bytes (frame);
  std::mt19937 random (77);
  for (int round = 0; round < 1500; round++)
    {
      bytes_t damaged = packed;
      // One round in three only cuts the bytes short. The other rounds change one to four bytes.
      if (random () % 3 == 0)
        damaged.resize (random () % damaged.size ());
      else
        {
          int changes = 1 + static_cast<int> (random () % 4);
          for (int k = 0; k < changes; k++)
            {
              // Aim at the digits of the offsets now and then.
              size_t at = random () % damaged.size ();
              unsigned char replacement = static_cast<unsigned char> (random ());
              if (random () % 2)
                replacement = static_cast<unsigned char> ("0123456789-+ x\"<>"[random () % 17]);
              damaged[at] = replacement;
            }
        }
      SCOPED_TRACE (round);
      // Damaged bytes may be refused at any stage. Only a crash, a sanitizer report or a size
      // bound failing in read_everything fails the round.
      receive (damaged);
    }
}
