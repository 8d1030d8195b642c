#pragma once

#include <cstdint>
#include <string>

// The connection options as the protocol core keeps them: where the
// dispatcher is and who the user is. A value type; copying copies all five
// fields (assigning a configuration to itself changes nothing). The crypted
// password is a secret: the old text is wiped when it is replaced and when
// the configuration is destroyed. Not thread-safe.
struct rmt_manager_config_t
{
  rmt_manager_config_t () = default;
  rmt_manager_config_t (const rmt_manager_config_t &other);
  rmt_manager_config_t &operator= (const rmt_manager_config_t &other);
  ~rmt_manager_config_t ();

  // The dispatcher's TCP port.
  int32_t port = -1;
  // The dispatcher's host.
  std::string host;
  // A second address of the dispatcher; the local socket's name when the
  // client runs its own dispatcher on one.
  std::string second_address;
  // For authentication by the client API.
  std::string user_name;
  // The crypted-password text, never the password itself.
  std::string crypted_password;

  void set_user_and_crypted_password (const std::string &user, const std::string &crypted);
};
