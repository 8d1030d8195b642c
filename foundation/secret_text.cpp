/*
 * Zeroes a string's whole buffer before reuse; assign_secret wipes the target first and skips
 * self-assignment.
 */
#include "foundation/secret_text.h"

#include <string.h>

void wipe_text (std::string &text)
{
  if (text.capacity () != 0)
    explicit_bzero (text.data (), text.capacity ());
  text.clear ();
}

void assign_secret (std::string &target, const std::string &source)
{
  if (&target == &source)
    return;
  wipe_text (target);
  target = source;
}
