/*
 * Builds a constant table from the error-code catalogue and answers name and message lookups from
 * it.
 */
#include "foundation/vocabulary/error_catalogue.h"

#include "foundation/message_catalogue.h"

namespace
{

struct error_entry_t
{
  const char *name;
  const char *message;
};

// Indexed by code; unlisted codes have null fields.
struct error_table_t
{
  error_entry_t entries[RMT_ERROR_LAST_CODE + 1] = {};

  constexpr error_table_t ()
  {
#define RMT_ERROR_TABLE_ENTRY(code, name, message) entries[code] = {#name, message};
    RMT_ERROR_CODE_TABLE (RMT_ERROR_TABLE_ENTRY)
#undef RMT_ERROR_TABLE_ENTRY
  }
};

constexpr error_table_t error_table;

const error_entry_t *find_entry (int code)
{
  // The unsigned cast turns negatives into huge values, so -1 fails the same test as 200.
  if (static_cast<unsigned> (code) > static_cast<unsigned> (RMT_ERROR_LAST_CODE))
    return nullptr;
  const error_entry_t &entry = error_table.entries[code];
  // A code the catalogue skips, such as 77, has a null name and counts as unlisted.
  return entry.name ? &entry : nullptr;
}

}

const char *rmt_error_name (int code)
{
  const error_entry_t *entry = find_entry (code);
  return entry ? entry->name : "";
}

const char *rmt_error_message (int code)
{
  const error_entry_t *entry = find_entry (code);
  if (!entry)
    return translate_message ("Unknown error");
  if (code == RMT_ERROR_NULL_IO_FILES || code == RMT_ERROR_CUSTOM)
    return entry->message;
  return translate_message (entry->message);
}

rmt_error_t to_rmt_error (int code, const orvn_error_t &status)
{
  if (status.success)
    return rmt_error_t ();
  return rmt_error_t (code, status.message);
}

const char *rmt_error_t::description () const
{
  // A record's own text wins; without one, the catalogue message of its code is used.
  return text ? text : rmt_error_message (code);
}
