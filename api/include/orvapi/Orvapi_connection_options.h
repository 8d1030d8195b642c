#pragma once

#include "orvapi/Orvapi_export.h"

struct rmt_manager_config_t;

// Where and as whom a manager connects: the dispatcher's port and address,
// a user name and that user's crypted password (Orvapi::encrypt_password_checked).
// A new object holds port -1 and empty texts. Copies are deep; the texts a
// getter returns stay valid until that text is changed or the object is
// destroyed. The password text is wiped when it is replaced or freed.
// A value type, used by one thread at a time.
class ORVAPI_EXPORT Orvapi_connection_options_t
{
public:
  Orvapi_connection_options_t ();
  Orvapi_connection_options_t (const Orvapi_connection_options_t &other);
  Orvapi_connection_options_t &operator= (const Orvapi_connection_options_t &other);
  ~Orvapi_connection_options_t ();

  int get_port () const;
  const char *get_remote_ip () const;
  const char *get_user_name () const;
  const char *get_crypted_password () const;

  void set_port (int port);
  // A null text is taken as empty.
  void set_remote_ip (const char *address);
  // Null texts are taken as empty.
  void set_user_name_and_crypted_password (const char *user_name, const char *crypted_password);

private:
  friend const rmt_manager_config_t &config_of (const Orvapi_connection_options_t &options);

  rmt_manager_config_t *config;
};
