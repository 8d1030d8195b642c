#pragma once

#include <cstdint>

// An entry of a received enumeration list that became the enumeration's
// INVALID value (a number beyond the sender's names, or a name the reader
// does not know): its position in the list, the number the sender gave it,
// and the list's variable name (null where the reader does not know it).
// Kept so that a reader can name the entry by what came, as in a refusal's
// text.
struct rmt_unknown_enumerator_t
{
  const char *list = nullptr;
  uint32_t index = 0;
  int32_t number = 0;
};
