#pragma once

// A client of a dispatcher that has no room for what it asked: it asks a
// job for four answers of 32 MiB (get_well_params of 2,047 ids of the
// model's first well x 2,047 parameters), then one request under the number
// of the fourth and one numbered -1, whose answers would match none of its
// open requests, and reads nothing after its registration. It stays
// connected while it lives. Header-only, for bench programs; throws
// std::runtime_error when its registration fails.

#include <memory>

#include "bench/support/raw_client.h"
#include "events/well_query_events.h"

namespace bench_support
{

class client_without_room_t
{
public:
  client_without_room_t (std::unique_ptr<abstract_transport> transport, int32_t job_id) : client (std::move (transport))
  {
    rmt_event_get_well_params request;
    request.well_ids.assign (2047, 0);
    for (int32_t i = 0; i < 2047; ++i)
      request.params_to_ask.push_back (static_cast<orvn_api_well_parameter_t> (i % ORVN_API_WELL_PARAMETER__INVALID));
    const rmt_actor_id_t job = rmt_actor_id_of_job (job_id);
    for (int32_t number : {1, 2, 3, 4, 4, -1})
      client.send (request, job, number);
  }

private:
  raw_client_t client;
};

} // namespace bench_support
