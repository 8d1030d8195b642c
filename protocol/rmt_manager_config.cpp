/*
 * Sets the configuration's user name and crypted password in one call.
 */
#include "protocol/rmt_manager_config.h"

void rmt_manager_config_t::set_user_and_crypted_password (const std::string &user, const std::string &crypted)
{
  user_name = user;
  crypted_password = crypted;
}
