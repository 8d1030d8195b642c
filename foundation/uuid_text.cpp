#include "foundation/uuid_text.h"

#include "foundation/platform/random_bytes.h"
#include "foundation/string_utils.h"

std::string make_uuid_text ()
{
  unsigned char b[16];
  fill_random_bytes (b, sizeof b);
  return string_printf ("%.2X%.2X%.2X%.2X-%.2X%.2X-%.2X%.2X-%.2X%.2X-"
                        "%.2X%.2X%.2X%.2X%.2X%.2X",
                        b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8],
                        b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}
