/*
 * Tests the codecs of the dispatcher's value types: the name tables of their enumerations, the
 * feature and update-kind sets, job manager types, queue-status updates and version records.
 * Values either go through an xml_message_t by round_trip or are unpacked from blocks that
 * block_builder assembles byte by byte, so truncated and malformed input can be fed straight in.
 * The tests pin down how reads fail: which code and text come back, which records already read
 * stay in the target, and that a count too large for the bytes left is refused before the target
 * is touched.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "events/dispatcher_value_codecs.h"
#include "events/dispatcher_value_types.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/wire/typed_variables.h"
#include "protocol/wire/xml_message.h"

namespace
{

// Writes sent as the variable "value" and reads it back from the same message; the write must
// succeed, and the read's result is returned so that a test can check refusals on the reading
// side.
template <class T>
rmt_error_t round_trip (const T &sent, T &received)
{
  xml_message_t message;
  EXPECT_TRUE (message.write_variable ("value", sent).ok ());
  return message.read_variable ("value", received);
}

// A value block built by hand, cursor at its start.
struct block_builder
{
  packed_buffer block;
  block_builder &count (int32_t value)
  {
    block.append_int32 (value);
    return *this;
  }
  block_builder &text (const char *value)
  {
    block.append_string (value);
    return *this;
  }
  packed_buffer done ()
  {
    // Rewinds the cursor so that the next read starts at the first appended value.
    block.position = 0;
    return std::move (block);
  }
};

}

TEST (dispatcher_value_types, names)
{
  EXPECT_STREQ (dispatcher_feature_name (0), "LOGIN_PASSWD_AUTH");
  EXPECT_STREQ (dispatcher_feature_name (17), "RUNORVN_SUPPORTS_SNP");
  // A number past the last named value gives the empty text, while job_manager_type_name answers
  // "invalid type" instead, also for negative numbers.
  EXPECT_STREQ (dispatcher_feature_name (18), "");
  EXPECT_STREQ (job_manager_type_name (6), "windows_hpc");
  EXPECT_STREQ (job_manager_type_name (7), "invalid type");
  EXPECT_STREQ (job_manager_type_name (-1), "invalid type");
  EXPECT_STREQ (qstat_update_type_name (5), "JOB_QUEUE_CHANGED");
  EXPECT_STREQ (qstat_update_type_name (6), "");
  EXPECT_STREQ (version_presence_name (2), "mpi_and_con");
  EXPECT_STREQ (version_presence_name (3), "");
  EXPECT_STREQ (version_capability_name (10), "V21_RESNAME_MODE");
  EXPECT_EQ (version_capability_by_name ("USE_GPU"), 3);
  // Lookup by name is case-sensitive; an unknown name gives version_capability_count, one past the
  // last valid value.
  EXPECT_EQ (version_capability_by_name ("use_gpu"), version_capability_count);
}

TEST (dispatcher_feature_list, names_of_the_set_features_in_a_nested_message)
{
  dispatcher_feature_list features;
  features.set (dispatcher_feature_t::JOB_MANAGER_TYPE);
  features.set (dispatcher_feature_t::LOGIN_PASSWD_AUTH);
  packed_buffer block;
  ASSERT_TRUE (pack_value (block, features).ok ());
  block.position = 0;
  // The feature list packs as a whole nested message, so the block is unpacked and then parsed
  // before its "features" variable can be read.
  xml_message_t nested;
  ASSERT_TRUE (nested.unpack (block).ok ());
  ASSERT_TRUE (nested.parse_xml ().ok ());
  std::vector<std::string> names;
  ASSERT_TRUE (nested.read_variable ("features", names).ok ());
  // LOGIN_PASSWD_AUTH (feature 0) comes first although it was set second: names follow the bit
  // order, not the order of setting.
  EXPECT_EQ (names, (std::vector<std::string> {"LOGIN_PASSWD_AUTH", "JOB_MANAGER_TYPE"}));
}

TEST (dispatcher_feature_list, unknown_names_are_skipped)
{
  xml_message_t nested;
  EXPECT_TRUE (
    nested.write_variable ("features", std::vector<std::string> {"TRUSTED_VERSIONS", "NOT_A_FEATURE"}).ok ());
  packed_buffer block;
  ASSERT_TRUE (nested.pack (block).ok ());
  block.position = 0;
  dispatcher_feature_list features;
  // A bit set beforehand is gone after the read, so reading replaces the whole set instead of
  // adding to it.
  features.set (dispatcher_feature_t::HETEROGENEITY);
  ASSERT_TRUE (unpack_value (block, features).ok ());
  dispatcher_feature_list expected;
  expected.set (dispatcher_feature_t::TRUSTED_VERSIONS);
  EXPECT_EQ (features, expected);
}

TEST (dispatcher_feature_list, a_nested_message_that_does_not_unpack_fails_the_read)
{
  packed_buffer block = block_builder ().count (0).done ();
  dispatcher_feature_list features;
  features.set (dispatcher_feature_t::HETEROGENEITY);
  // A lone count of 0 is no valid nested message, so the read fails with RMT_ERROR_NULL_NODE.
  EXPECT_EQ (unpack_value (block, features).code, RMT_ERROR_NULL_NODE);
  // A failed read leaves the set as it was.
  EXPECT_TRUE (features.test (dispatcher_feature_t::HETEROGENEITY));
}

TEST (qstat_update_type_set, names_in_ascending_order_and_unknown_names_skipped)
{
  qstat_update_type_set kinds;
  kinds.set (qstat_update_type_t::JOB_QUEUE_CHANGED);
  kinds.set (qstat_update_type_t::NEW_JOB);
  packed_buffer block;
  ASSERT_TRUE (pack_value (block, kinds).ok ());
  block.position = 0;
  std::vector<std::string> names;
  ASSERT_TRUE (unpack_value (block, names).ok ());
  // Ascending order: NEW_JOB comes before JOB_QUEUE_CHANGED (5), whatever the order in which they
  // were set.
  EXPECT_EQ (names, (std::vector<std::string> {"NEW_JOB", "JOB_QUEUE_CHANGED"}));

  // A hand-built list of two names; the unknown "OTHER" is skipped without an error, and only
  // JOB_EXITED_QSTAT is set.
  packed_buffer sent = block_builder ().count (2).text ("JOB_EXITED_QSTAT").text ("OTHER").done ();
  qstat_update_type_set read;
  ASSERT_TRUE (unpack_value (sent, read).ok ());
  EXPECT_EQ (read.count (), 1u);
  EXPECT_TRUE (read.test (qstat_update_type_t::JOB_EXITED_QSTAT));
}

TEST (job_manager_type, unnamed_values_are_written_as_invalid_type_and_refused)
{
  // Starts at another value, so that the equality check below shows that the read wrote
  // windows_hpc.
  job_manager_type read = job_manager_type::sge;
  ASSERT_TRUE (round_trip (job_manager_type::windows_hpc, read).ok ());
  EXPECT_EQ (read, job_manager_type::windows_hpc);

  // 9 has no name, so the writer sends "invalid type" and the reader refuses it with exactly the
  // text checked below.
  rmt_error_t result = round_trip (static_cast<job_manager_type> (9), read);
  EXPECT_EQ (result.code, RMT_ERROR_BUFFER_WRONG_ENUM);
  EXPECT_STREQ (result.description (), "Unknown enumeration value: 'invalid type' for type 'job_manager_type'");

  packed_buffer block;
  block.append_byte (1);
  block.position = 0;
  // A block of one byte fails as too small, not as an unknown value.
  EXPECT_EQ (unpack_value (block, read).code, RMT_ERROR_BUFFER_TOO_SMALL);
}

TEST (qstat_updates, an_update_without_a_kind_is_refused)
{
  std::vector<qstat_update_t> read;
  // Kind NONE has the empty name, so the reader refuses it with '' in the error text.
  rmt_error_t result = round_trip (std::vector<qstat_update_t> {{qstat_update_type_t::NONE, 4}}, read);
  EXPECT_EQ (result.code, RMT_ERROR_BUFFER_WRONG_ENUM);
  EXPECT_STREQ (result.description (), "Unknown enumeration value: '' for type 'qstat_update_type_t'");
}

TEST (qstat_updates, a_block_that_ends_inside_the_list_keeps_the_records_read)
{
  // Count 2 fits the bytes left (16), but the second record is missing.
  packed_buffer block = block_builder ().count (2).text ("NEW_JOB").count (3).done ();
  std::vector<qstat_update_t> read;
  // The target is sized to the announced count of 2 before the records are read.
  EXPECT_EQ (unpack_value (block, read).code, RMT_ERROR_BUFFER_TOO_SMALL);
  ASSERT_EQ (read.size (), 2u);
  EXPECT_EQ (read[0], (qstat_update_t {qstat_update_type_t::NEW_JOB, 3}));
  // The first record arrived whole; the second, missing from the block, stays default-constructed.
  EXPECT_EQ (read[1], qstat_update_t ());
}

TEST (version_records, an_empty_list_is_its_count_alone)
{
  packed_buffer block;
  ASSERT_TRUE (pack_value (block, version_record_list_t ()).ok ());
  // Four bytes: the 32-bit count and nothing after it.
  EXPECT_EQ (block.size, 4u);
  block.position = 0;
  int32_t count = -1;
  ASSERT_TRUE (block.read_int32 (count));
  EXPECT_EQ (count, 0);
}

TEST (version_records, complete_records_before_a_failure_stay)
{
  // The second record's presence "both" is no version_presence_t name, so it is dropped, and only
  // the complete first record stays.
  packed_buffer block = block_builder ().count (2).text ("v1").text ("only_con").text ("v2").text ("both").done ();
  version_record_list_t read;
  rmt_error_t result = unpack_value (block, read);
  EXPECT_EQ (result.code, RMT_ERROR_BUFFER_WRONG_ENUM);
  EXPECT_STREQ (result.description (), "Unknown enumeration value: 'both' for type 'version_presence_t'");
  ASSERT_EQ (read.size (), 1u);
  EXPECT_EQ (read[0], (version_record_t {"v1", version_presence_t::only_con}));
}

TEST (version_ext_records, capabilities_follow_the_known_names)
{
  std::vector<version_ext_record_t> sent = {
    version_ext_record_t ("v22", version_presence_t::only_mpi, "info", {"USE_GPU", "SOMETHING_NEW"})};
  std::vector<version_ext_record_t> read;
  ASSERT_TRUE (round_trip (sent, read).ok ());
  ASSERT_EQ (read.size (), 1u);
  EXPECT_EQ (read[0].capability_names, (std::vector<std::string> {"USE_GPU", "SOMETHING_NEW"}));
  EXPECT_EQ (read[0].capabilities.count (), 1u);
  EXPECT_TRUE (read[0].capabilities.test (version_capability_t::USE_GPU));
  EXPECT_EQ (read[0].info_text, "info");
  EXPECT_EQ (read[0].presence, version_presence_t::only_mpi);
}

// Counts from a peer are checked against the bytes left before anything is
// allocated: a hostile count fails at once and leaves the target alone.
TEST (dispatcher_value_codecs, hostile_counts_are_refused_before_allocating)
{
  // Each block follows the count with a few zero counts only, too few bytes even for two records;
  // -1 is negative, and the large counts would need huge allocations.
  for (int32_t count : {-1, 2, 1 << 30, INT32_MAX})
    {
      SCOPED_TRACE (count);
      packed_buffer updates_block = block_builder ().count (count).count (0).done ();
      // The target starts with one element, so a size still at 1 shows that it was neither cleared
      // nor resized.
      std::vector<qstat_update_t> updates (1);
      EXPECT_EQ (unpack_value (updates_block, updates).code, RMT_ERROR_BUFFER_TOO_SMALL);
      EXPECT_EQ (updates.size (), 1u);

      packed_buffer records_block = block_builder ().count (count).count (0).done ();
      version_record_list_t records (1);
      EXPECT_EQ (unpack_value (records_block, records).code, RMT_ERROR_BUFFER_TOO_SMALL);
      EXPECT_EQ (records.size (), 1u);

      // An extended record holds more fields, so more zero counts follow, and a count of 2 must
      // still be refused.
      packed_buffer ext_block = block_builder ().count (count).count (0).count (0).count (0).done ();
      std::vector<version_ext_record_t> ext_records (1);
      EXPECT_EQ (unpack_value (ext_block, ext_records).code, RMT_ERROR_BUFFER_TOO_SMALL);
      EXPECT_EQ (ext_records.size (), 1u);
    }
}
