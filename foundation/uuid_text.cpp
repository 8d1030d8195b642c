/*
 * Fills 16 bytes from the platform random source and prints each byte as two upper-case hex
 * digits, in groups of 8-4-4-4-12 joined by hyphens.
 */
#include "foundation/uuid_text.h"

#include <fmt/format.h>

#include "foundation/platform/random_bytes.h"

std::string make_uuid_text ()
{
  unsigned char b[16];
  fill_random_bytes (b, sizeof b);
  return fmt::format ("{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-"
                      "{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}",
                      b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8],
                      b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}
