/*
 * Holds a client's connection settings (port, host, user name and crypted password) in a heap
 * rmt_manager_config_t that each options object owns alone. Copy and assignment duplicate the
 * record, the destructor frees it, and config_of hands the record to the library's own code. Null
 * texts from the caller are stored as empty strings.
 */
#include "orvapi/Orvapi_connection_options.h"

#include <utility>

#include "api/options/connection_options_record.h"
#include "foundation/secret_text.h"

namespace
{

std::string text_or_empty (const char *text)
{
  return text ? std::string (text) : std::string ();
}

}

const rmt_manager_config_t &config_of (const Orvapi_connection_options_t &options)
{
  return *options.config;
}

Orvapi_connection_options_t::Orvapi_connection_options_t () : config (new rmt_manager_config_t ()) {}

Orvapi_connection_options_t::Orvapi_connection_options_t (const Orvapi_connection_options_t &other)
  : config (new rmt_manager_config_t (*other.config))
{
}

Orvapi_connection_options_t &Orvapi_connection_options_t::operator= (const Orvapi_connection_options_t &other)
{
  // Copy first, then swap: assigning the options to themselves reads a
  // record that is still there.
  rmt_manager_config_t *copy = new rmt_manager_config_t (*other.config);
  std::swap (config, copy);
  delete copy;
  return *this;
}

Orvapi_connection_options_t::~Orvapi_connection_options_t ()
{
  delete config;
}

int Orvapi_connection_options_t::get_port () const
{
  return config->port;
}

const char *Orvapi_connection_options_t::get_remote_ip () const
{
  // The pointer points into the record, so it stays valid only until the host is set again or the
  // options are assigned to or destroyed.
  return config->host.c_str ();
}

const char *Orvapi_connection_options_t::get_user_name () const
{
  return config->user_name.c_str ();
}

const char *Orvapi_connection_options_t::get_crypted_password () const
{
  return config->crypted_password.c_str ();
}

void Orvapi_connection_options_t::set_port (int port)
{
  config->port = port;
}

void Orvapi_connection_options_t::set_remote_ip (const char *address)
{
  config->host = text_or_empty (address);
}

void Orvapi_connection_options_t::set_user_name_and_crypted_password (const char *user_name,
                                                                      const char *crypted_password)
{
  secret_text_t crypted;
  // A null crypted password becomes an empty one; the intermediate copy is held in a
  // secret_text_t, like the library's other password copies.
  crypted.text ().assign (crypted_password ? crypted_password : "");
  config->set_user_and_crypted_password (text_or_empty (user_name), crypted.text ());
}
