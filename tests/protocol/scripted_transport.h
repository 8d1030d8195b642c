#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "protocol/transport/abstract_transport.h"
#include "foundation/vocabulary/rmt_error_codes.h"

// A transport that plays a script, for tests of what runs over a transport.
//
// Each call takes the next step of its direction's script:
//   {0, n}: move at most n bytes (and at most what was asked; a receive also
//           at most what is left of `incoming`);
//   {1}:    a wait in which nothing moved;
//   {code}: a failure with that code and the text "scripted failure".
// With its script used up, a send takes everything and a receive delivers
// what is asked of `incoming`, or fails with 5 when nothing is left.
// A closed transport answers 6. Used by one test thread.
class scripted_transport : public abstract_transport
{
public:
  struct step_t
  {
    int code = 0;
    int32_t count = 0;
  };

  std::deque<step_t> send_script;
  // For send_now; without a script it moves everything, like send.
  std::deque<step_t> send_now_script;
  std::deque<step_t> receive_script;
  // The bytes that receives deliver, and how far they have been read.
  std::vector<unsigned char> incoming;
  size_t read_at = 0;
  // Everything sent, in order.
  std::vector<unsigned char> sent_bytes;
  // The length each call asked for.
  std::vector<int32_t> send_calls;
  std::vector<int32_t> send_now_calls;
  std::vector<int32_t> receive_calls;
  int close_calls = 0;
  // Called at the start of every send_now, in the sending thread (a test
  // can hold a producer inside its write there).
  std::function<void ()> on_send_now;

  scripted_transport () { connected = true; }

  rmt_error_t send (const unsigned char *data, int32_t length, int32_t &sent) override
  {
    send_calls.push_back (length);
    return scripted_send (send_script, data, length, sent);
  }

  rmt_error_t send_now (const unsigned char *data, int32_t length, int32_t &sent) override
  {
    if (on_send_now)
      on_send_now ();
    send_now_calls.push_back (length);
    return scripted_send (send_now_script, data, length, sent);
  }

  rmt_error_t receive (unsigned char *buffer, int32_t length, int32_t &received) override
  {
    receive_calls.push_back (length);
    if (!is_connected ())
      return rmt_error_t (RMT_ERROR_NOT_CONNECTED);
    size_t left = incoming.size () - read_at;
    bool scripted = !receive_script.empty ();
    step_t step = next (receive_script, length);
    if (step.code != 0)
      return failure (step.code);
    if (left == 0 && !scripted)
      return rmt_error_t (RMT_ERROR_CONNECTION_LOST);
    received = static_cast<int32_t> (std::min<size_t> ({static_cast<size_t> (step.count),
                                                        static_cast<size_t> (length), left}));
    if (received > 0)
      std::memcpy (buffer, incoming.data () + read_at, static_cast<size_t> (received));
    read_at += static_cast<size_t> (received);
    return rmt_error_t ();
  }

  void close () override
  {
    ++close_calls;
    spin_lock_guard guard (lock.get ());
    connected = false;
  }

private:
  rmt_error_t scripted_send (std::deque<step_t> &script, const unsigned char *data, int32_t length, int32_t &sent)
  {
    if (!is_connected ())
      return rmt_error_t (RMT_ERROR_NOT_CONNECTED);
    step_t step = next (script, length);
    if (step.code != 0)
      return failure (step.code);
    sent = std::min (step.count, length);
    sent_bytes.insert (sent_bytes.end (), data, data + sent);
    return rmt_error_t ();
  }

  static step_t next (std::deque<step_t> &script, int32_t length)
  {
    if (script.empty ())
      return {0, length};
    step_t step = script.front ();
    script.pop_front ();
    return step;
  }

  static rmt_error_t failure (int code)
  {
    if (code == transport_nothing_moved)
      return rmt_error_t (code);
    return rmt_error_t (code, "scripted failure");
  }
};
