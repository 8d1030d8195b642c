#pragma once

#include <memory>

#include "protocol/transport/abstract_transport.h"
#include "stand_in/traffic_clock.h"

// A transport that passes every call on to the one it wraps and counts,
// on a traffic clock, the bytes each call asked to move, either way,
// whatever it moved: every frame of the link, also those its receiver
// answers or refuses itself (a request that does not decode, an event the
// job does not know) and those no request asked for (notices).
//
// `connected` follows the wrapped transport's at the end of every call, as
// the transport's users read it through is_connected: a close, or a
// failure that closed the wrapped transport, shows as the call returns.
// Thread safety as the wrapped transport's; the clock must outlive this
// transport.
class counted_transport_t final : public abstract_transport
{
public:
  counted_transport_t (std::unique_ptr<abstract_transport> wrapped, traffic_clock_t &traffic);

  rmt_error_t send (const unsigned char *data, int32_t length, int32_t &sent) override;
  rmt_error_t send_now (const unsigned char *data, int32_t length, int32_t &sent) override;
  rmt_error_t receive (unsigned char *buffer, int32_t length, int32_t &received) override;
  void close () override;

private:
  // Counts what a call asked to move, and takes the wrapped transport's
  // state.
  rmt_error_t counted (rmt_error_t result, int32_t asked);
  void follow_connected ();

  std::unique_ptr<abstract_transport> wrapped;
  traffic_clock_t &traffic;
};
