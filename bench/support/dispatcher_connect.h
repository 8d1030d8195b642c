#pragma once

// How the client benchmarks connect a manager to their in-process
// dispatcher. Header-only, for bench programs.

#include <string>

#include "Orvapi.h"
#include "api/manager/manager_impl.h"
#include "protocol/transport/pipe_transport.h"

namespace bench_support
{

// Over loopback TCP to `port`, as a client program connects; over the local
// socket named `pipe_name`, the way the local-dispatcher starters connect
// the client. The connect's outcome.
inline Orvapi_error_t connect_to_dispatcher (Orvapi_manager_t &manager, bool tcp, int32_t port,
                                             const std::string &pipe_name)
{
  if (tcp)
    {
      Orvapi_connection_options_t options;
      options.set_remote_ip ("127.0.0.1");
      options.set_port (port);
      return manager.connect_to_dispatcher (options);
    }
  rmt_external_client_t &client = manager_impl_t::of (manager).client ();
  rmt_manager_config_t config;
  config.second_address = pipe_name;
  client.set_config (config);
  client.set_create_transport_function (create_pipe_transport);
  rmt_error_t result = client.connect_to_dispatcher (nullptr);
  return Orvapi_error_t (result.code, result.text);
}

} // namespace bench_support
