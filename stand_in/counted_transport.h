#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "protocol/transport/abstract_transport.h"
#include "stand_in/traffic_clock.h"

// A transport that passes every call on to the one it wraps, and counts on
// a traffic clock every frame its channels are done with, either way
// (frames_ended): every frame of the link, also those its receiver answers
// or refuses itself (a request that does not decode, an event the job does
// not know) and those no request asked for (notices). With a frame under
// traffic_clock_t::large_bytes it counts what `waiting` says waits in the
// link beside it (the bytes of the frames of its queued answers and
// requests), read at that moment.
//
// `connected` follows the wrapped transport's at the end of every call, as
// the transport's users read it through is_connected: a close, or a
// failure that closed the wrapped transport, shows as the call returns.
// Thread safety as the wrapped transport's; `waiting` is called by the
// thread that ends a frame (a transfer thread, or one that writes an
// answer itself) and must not wait for the link's transfers. The clock and
// what `waiting` reads must outlive this transport.
class counted_transport_t final : public abstract_transport
{
public:
  using waiting_bytes_t = std::function<uint64_t ()>;

  counted_transport_t (std::unique_ptr<abstract_transport> wrapped, traffic_clock_t &traffic, waiting_bytes_t waiting);

  rmt_error_t send (const unsigned char *data, int32_t length, int32_t &sent) override;
  rmt_error_t send_now (const unsigned char *data, int32_t length, int32_t &sent) override;
  rmt_error_t receive (unsigned char *buffer, int32_t length, int32_t &received) override;
  void close () override;
  void frames_ended (uint64_t bytes) override;

private:
  // Takes the wrapped transport's state after a call.
  rmt_error_t followed (rmt_error_t result);
  void follow_connected ();

  std::unique_ptr<abstract_transport> wrapped;
  traffic_clock_t &traffic;
  waiting_bytes_t waiting;
};
