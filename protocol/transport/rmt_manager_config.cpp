/*
 * Gives the connection options value semantics while treating the crypted password as a secret:
 * assignment goes through assign_secret and destruction wipes the text.
 */
#include "protocol/transport/rmt_manager_config.h"

#include "foundation/secret_text.h"

rmt_manager_config_t::rmt_manager_config_t (const rmt_manager_config_t &other)
  : port (other.port), host (other.host), second_address (other.second_address), user_name (other.user_name),
    crypted_password (other.crypted_password)
{
}

rmt_manager_config_t &rmt_manager_config_t::operator= (const rmt_manager_config_t &other)
{
  // Returns early on self-assignment, so the password is never assigned onto itself.
  if (this == &other)
    return *this;
  port = other.port;
  host = other.host;
  second_address = other.second_address;
  user_name = other.user_name;
  assign_secret (crypted_password, other.crypted_password);
  return *this;
}

rmt_manager_config_t::~rmt_manager_config_t ()
{
  wipe_text (crypted_password);
}

void rmt_manager_config_t::set_user_and_crypted_password (const std::string &user, const std::string &crypted)
{
  user_name = user;
  assign_secret (crypted_password, crypted);
}
