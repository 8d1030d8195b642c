#pragma once

#include <memory>

#include "api/client/rmt_external_client.h"
#include "api/iface/rmt_request_sender.h"

// The client behind a manager together with the sender that its peer
// interfaces use. The manager holds the only owning reference; the jobs
// made through it hold weak ones, so that a job used after its manager was
// freed finds the client gone instead of touching freed memory. A job's
// operation holds the client for its own duration (see job_impl_t), so the
// client may be destroyed on that thread when the manager goes meanwhile.
//
// Thread safety: that of the client; the link itself is immutable.
class client_link_t
{
public:
  explicit client_link_t (std::unique_ptr<rmt_external_client_t> client);
  client_link_t (const client_link_t &) = delete;
  client_link_t &operator= (const client_link_t &) = delete;

  rmt_external_client_t &client () { return *owned_client; }
  rmt_request_sender_t *sender () { return &connection_sender; }

private:
  std::unique_ptr<rmt_external_client_t> owned_client;
  rmt_connection_request_sender_t connection_sender;
};

using client_link_p = std::shared_ptr<client_link_t>;
