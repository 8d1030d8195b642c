#pragma once

#include <cstdint>

#include "foundation/error_record.h"
#include "foundation/spin_lock.h"

// The byte stream under a message channel: a TCP connection (tcp_transport_t)
// or a local socket (pipe_transport_t).
//
// Every send or receive waits at most transport_wait_ms. Results:
//   RMT_ERROR_OK (0): some bytes moved; the count says how many (possibly
//     fewer than asked for);
//   transport_nothing_moved (1): the wait ended without a byte moving; the
//     caller may look at its stop flag and call again with the same bytes;
//   anything else: the transport failed. RMT_ERROR_NOT_CONNECTED (6) when it
//     is not (or no longer) connected, RMT_ERROR_CONNECTION_LOST (5) when the
//     peer went away; the other codes are each transport's own.
// close releases the endpoint and clears `connected`; a second close does
// nothing more. A call under way when another thread closes the transport
// wakes up (for an endpoint the transport owns) and reports 6.
//
// Thread safety: one thread may send while another receives, and either (or
// a third) may close. `connected` and each implementation's endpoint fields
// are read and written under `lock` only; `lock` is never held while bytes
// move or while a call waits. A transport must outlive every call on it.
//
// Ownership: whoever made the transport owns it (the connection, or the
// local dispatcher for its accepted connections); the channels over it only
// borrow it.
class abstract_transport
{
public:
  // Guards `connected` and the endpoint of the implementation.
  spin_lock_p lock = make_spin_lock ();
  // True between a successful connect or attach and the next close.
  bool connected = false;

  abstract_transport () = default;
  abstract_transport (const abstract_transport &) = delete;
  abstract_transport &operator= (const abstract_transport &) = delete;
  // Closes what the transport owns.
  virtual ~abstract_transport ();

  virtual rmt_error_t send (const unsigned char *data, int32_t length, int32_t &sent) = 0;
  // A send that does not wait: the bytes the endpoint takes at once move
  // (0 with the count), a full endpoint gives transport_nothing_moved (1),
  // failures as send. A transport that cannot send without waiting keeps
  // this default, which moves nothing.
  virtual rmt_error_t send_now (const unsigned char *data, int32_t length, int32_t &sent);
  virtual rmt_error_t receive (unsigned char *buffer, int32_t length, int32_t &received) = 0;
  virtual void close () = 0;
  // Told by a message channel as it is done with frames, either way: the
  // bytes of the frame it read (header and body), or of the frames it wrote
  // together, once the last of their bytes moved or their move failed.
  // Nothing here; a transport that watches its traffic may note them.
  // Called by the thread of the channel's call.
  virtual void frames_ended (uint64_t bytes);

  // `connected`, read under `lock`.
  bool is_connected () const;
};

// The result code of a wait in which nothing moved (same number as
// RMT_ERROR_TIMEOUT; within a transport it only means "try again").
constexpr int transport_nothing_moved = 1;

// The longest time one send or receive waits, in milliseconds.
constexpr int transport_wait_ms = 2000;
