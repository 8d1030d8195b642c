#pragma once

#include <string>

#include "Orvapi.h"
#include "api/manager/manager_impl.h"
#include "protocol/transport/pipe_transport.h"

// Connects the manager's client to the dispatcher serving the local socket
// `pipe_name`, the way the local-dispatcher starters connect it (a client
// program has no call of its own for this route).
inline rmt_error_t connect_manager_over_local_socket (Orvapi_manager_t &manager, const std::string &pipe_name)
{
  rmt_external_client_t &client = manager_impl_t::of (manager).client ();
  rmt_manager_config_t config;
  config.second_address = pipe_name;
  client.set_config (config);
  client.set_create_transport_function (create_pipe_transport);
  return client.connect_to_dispatcher (nullptr);
}
