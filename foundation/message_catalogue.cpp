#include "foundation/message_catalogue.h"

const char *translate_message (const char *text)
{
  return text;
}
