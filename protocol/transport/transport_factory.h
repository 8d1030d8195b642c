#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/error_record.h"
#include "protocol/transport/abstract_transport.h"
#include "protocol/transport/rmt_manager_config.h"

// Server side: the local dispatcher's loops make transports for the
// connections they accept through a factory of their kind
// (rmt_tcp_transport_factory_t, rmt_pipe_transport_factory_t), and attach
// each one to a connection before a channel reads from it. A factory only
// refers to its loop's table; the loop owns the table, the factory and the
// transports. Used on the loop's thread.
class rmt_transport_factory_t
{
public:
  virtual ~rmt_transport_factory_t ();
  // A new transport of the factory's kind, not connected.
  virtual std::unique_ptr<abstract_transport> create () = 0;
  // Hands the endpoint of the server-side connection `connection_id` to
  // `transport` (which borrows it) and marks the transport connected. A
  // transport of another kind is left alone.
  virtual void attach_transport (abstract_transport &transport, int32_t connection_id) = 0;
};

// Client side: how a connection makes its transport. On success the new,
// connected transport replaces (and deletes) what `out` held; on failure
// `out` is untouched and the error is returned.
using rmt_create_transport_function_t =
  std::function<rmt_error_t (const rmt_manager_config_t &config, std::unique_ptr<abstract_transport> &out)>;

// The process-wide creation function, made on first use (thread-safe) and
// holding create_tcp_transport. Whoever holds the reference may replace it
// (before connections use it: the function itself has no lock).
rmt_create_transport_function_t &get_create_transport_function ();
