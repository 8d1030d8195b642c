/*
 * Checks the connection options' defaults, how null texts are stored, and that copies and
 * assignments keep their own texts. Texts long enough to live on the heap make a copy that shares
 * the source's memory read freed memory once the source is gone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Orvapi.h"

namespace
{

void expect_values (const Orvapi_connection_options_t &options, int port, const char *ip, const char *user,
                    const char *crypted)
{
  EXPECT_EQ (options.get_port (), port);
  EXPECT_STREQ (options.get_remote_ip (), ip);
  EXPECT_STREQ (options.get_user_name (), user);
  EXPECT_STREQ (options.get_crypted_password (), crypted);
}

// Long enough that the texts live on the heap, where ASan sees a read of
// freed memory.
const std::string long_ip (64, '1');
const std::string long_crypted (96, 'c');

Orvapi_connection_options_t filled ()
{
  Orvapi_connection_options_t options;
  options.set_port (5560);
  options.set_remote_ip (long_ip.c_str ());
  options.set_user_name_and_crypted_password ("alice", long_crypted.c_str ());
  return options;
}

}

// A new object reports port -1 and empty texts before anything is set.
TEST (Orvapi_connection_options_t, new_options_hold_port_minus_1_and_empty_texts)
{
  Orvapi_connection_options_t options;
  expect_values (options, -1, "", "", "");
}

TEST (Orvapi_connection_options_t, null_texts_are_empty)
{
  Orvapi_connection_options_t options = filled ();
  // Null texts are stored as empty strings, while the port set earlier stays at 5560.
  options.set_remote_ip (nullptr);
  options.set_user_name_and_crypted_password (nullptr, nullptr);
  expect_values (options, 5560, "", "", "");
}

TEST (Orvapi_connection_options_t, copies_are_independent)
{
  // The source is on the heap so that reset frees it before the copies are checked. Changing it
  // first shows the copies don't follow.
  auto source = std::make_unique<Orvapi_connection_options_t> (filled ());
  Orvapi_connection_options_t copy (*source);
  Orvapi_connection_options_t assigned;
  assigned = *source;
  source->set_port (1);
  source->set_user_name_and_crypted_password ("bob", "x");
  source.reset ();
  expect_values (copy, 5560, long_ip.c_str (), "alice", long_crypted.c_str ());
  expect_values (assigned, 5560, long_ip.c_str (), "alice", long_crypted.c_str ());
}

TEST (Orvapi_connection_options_t, assignment_to_itself_keeps_the_values)
{
  Orvapi_connection_options_t options = filled ();
  Orvapi_connection_options_t &same = options;
  // Assignment through a reference to itself must keep the long texts readable.
  options = same;
  expect_values (options, 5560, long_ip.c_str (), "alice", long_crypted.c_str ());
}
