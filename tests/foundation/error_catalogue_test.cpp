/*
 * Checks the catalogue lookups that map a numeric error code to its symbolic name and message,
 * including codes in the table's gaps and below zero. Also checks how to_rmt_error turns an
 * orvn_error_t result into an rmt_error_t.
 */
#include <gtest/gtest.h>

#include "foundation/vocabulary/error_catalogue.h"

namespace
{

struct catalogue_case
{
  int code;
  const char *name;
  const char *message;
};

// Messages are not unique: codes 39 and 42 share one text, as do 45 and 49, so only the name tells
// such codes apart.
const catalogue_case cases[] = {
  {0, "RMT_ERROR_OK", "OK"},
  {5, "RMT_ERROR_CONNECTION_LOST", "Connection lost"},
  {39, "RMT_ERROR_UNKNOWN_TABLE", "Unknown table"},
  {42, "RMT_ERROR_WRONG_TABLE", "Unknown table"},
  {41, "RMT_ERROR_AVAILABLED_PAUSED_ONLY", "Available only while job is paused"},
  {45, "RMT_ERROR_WRONG_STATUS", "Well status is unknown"},
  {46, "RMT_ERROR_WRONG_PARAM", "Wrong parameter"},
  {49, "RMT_ERROR_WRONG_WELL_STATUS", "Well status is unknown"},
  {59, "RMT_ERROR_NULL_IO_FILES", "Null io_files"},
  {97, "RMT_ERROR_ARRAY_LENGHT_MISMATCH", "Received array have wrong length."},
  {106, "RMT_ERROR_MPI_SYNCHRONIZATION_ERROR", "MPI syncronization error"},
  {111, "RMT_ERROR_CANNOT_RUN_TO_PAST", "Simulation have already passed this date"},
  {118, "RMT_ERROR_CUSTOM", "Custom text"},
  // Codes the catalogue does not list.
  {77, "", "Unknown error"},
  {78, "", "Unknown error"},
  {94, "", "Unknown error"},
  {119, "", "Unknown error"},
  {-1, "", "Unknown error"},
};

}

TEST (error_catalogue, names_and_messages)
{
  for (const catalogue_case &c : cases)
    {
      SCOPED_TRACE (c.code);
      EXPECT_STREQ (rmt_error_name (c.code), c.name);
      EXPECT_STREQ (rmt_error_message (c.code), c.message);
    }
}

TEST (error_catalogue, every_code_up_to_the_last_is_listed_except_the_gaps)
{
  int listed = 0;
  // An unlisted code has an empty name, so its first character decides whether the code is
  // counted; the 116 are the codes from 0 through RMT_ERROR_LAST_CODE that are not gaps.
  for (int code = 0; code <= RMT_ERROR_LAST_CODE; code++)
    if (*rmt_error_name (code))
      listed++;
  EXPECT_EQ (listed, 116);
}

TEST (error_catalogue, to_rmt_error)
{
  // A successful result gives code 0 and a null text whatever code is passed; only a failure takes
  // the given code.
  rmt_error_t ok = to_rmt_error (RMT_ERROR_LISTEN, orvn_error_t ());
  EXPECT_EQ (ok.code, 0);
  EXPECT_EQ (ok.text, nullptr);

  rmt_error_t empty = to_rmt_error (RMT_ERROR_LISTEN, orvn_error_t (std::string ()));
  // A failure always carries a non-null text, even when its message is empty.
  EXPECT_EQ (empty.code, RMT_ERROR_LISTEN);
  ASSERT_NE (empty.text, nullptr);
  EXPECT_STREQ (empty.text, "");

  orvn_error_t failed (std::string ("no pipe"));
  rmt_error_t with_text = to_rmt_error (RMT_ERROR_LISTEN, failed);
  EXPECT_STREQ (with_text.text, "no pipe");
  // The conversion leaves the source's message in place.
  EXPECT_EQ (failed.message, "no pipe");
}
