/*
 * Defines the factory's destructor and the process-wide creation function, which starts as
 * create_tcp_transport.
 */
#include "protocol/transport/transport_factory.h"

#include "protocol/transport/tcp_transport.h"

rmt_transport_factory_t::~rmt_transport_factory_t () = default;

rmt_create_transport_function_t &get_create_transport_function ()
{
  static rmt_create_transport_function_t function = create_tcp_transport;
  return function;
}
