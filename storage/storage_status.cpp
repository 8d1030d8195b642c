/*
 * Builds a failure status from the catalogue translation of a fixed message.
 */
#include "storage/storage_status.h"

#include <string>

orvn_error_t storage_failure (const char *message)
{
  return orvn_error_t (std::string (translate_message (message)));
}
