/*
 * Maps switch indices to variable names using the same table that builds the enum, and the
 * static_assert keeps the two in step. internal_switch_on treats the empty name returned for an
 * out-of-range index as unknown.
 */
#include "foundation/environment_switches.h"

#include <cstdlib>
#include <strings.h>

namespace
{

constexpr const char *switch_names[] = {
#define ORVN_INTERNAL_SWITCH_NAME(id, name) name,
  ORVN_INTERNAL_SWITCH_TABLE (ORVN_INTERNAL_SWITCH_NAME)
#undef ORVN_INTERNAL_SWITCH_NAME
};

static_assert (sizeof switch_names / sizeof switch_names[0] == internal_switch_count);

}

const char *switch_name (int index)
{
  if (index < 0 || index >= internal_switch_count)
    return "";
  return switch_names[index];
}

bool internal_switch_on (int index)
{
  const char *name = switch_name (index);
  if (!*name)
    return false;
  const char *value = std::getenv (name);
  return value && strcasecmp (value, "yes") == 0;
}
