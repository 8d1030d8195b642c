/*
 * Checks that wiping a text zeroes its whole buffer and keeps its capacity, and that the manager
 * configuration keeps its crypted password through copying, self-assignment and assignment.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/secret_text.h"
#include "protocol/transport/rmt_manager_config.h"

namespace
{

// Reads bytes characters straight from the buffer, past the text's size, so it sees what wiping
// left in the spare capacity.
bool all_zero (const std::string &text, size_t bytes)
{
  for (size_t i = 0; i < bytes; ++i)
    if (text.data ()[i] != 0)
      return false;
  return true;
}

}

TEST (secret_text, wiping_zeroes_the_whole_buffer_and_empties_the_text)
{
  for (std::string text : {std::string ("short"), std::string (200, 'p')})
    {
      // Cutting to three characters first leaves old characters beyond the size, which wiping must
      // also clear.
      text.resize (3);
      const size_t capacity = text.capacity ();
      wipe_text (text);
      EXPECT_TRUE (text.empty ());
      EXPECT_EQ (text.capacity (), capacity);
      EXPECT_TRUE (all_zero (text, capacity));
    }
}

TEST (secret_text, configuration_copies_and_self_assignment_keep_the_crypted_text)
{
  rmt_manager_config_t config;
  config.port = 5;
  config.host = "h";
  config.set_user_and_crypted_password ("u", std::string (100, 'c'));
  rmt_manager_config_t copy (config);
  const rmt_manager_config_t &same = config;
  // Assigning the configuration to itself through a const reference must keep the 100-character
  // crypted text.
  config = same;
  EXPECT_EQ (config.crypted_password, std::string (100, 'c'));
  copy.set_user_and_crypted_password ("v", "x");
  // Plain assignment then takes over user name and crypted text from the copy, while the port
  // stays 5.
  config = copy;
  EXPECT_EQ (config.crypted_password, "x");
  EXPECT_EQ (config.user_name, "v");
  EXPECT_EQ (config.port, 5);
}
