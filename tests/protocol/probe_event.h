#pragma once

#include <memory>

#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_event.h"
#include "protocol/events/rmt_message.h"

// A test event of any id: one int value, bound to the caller's int on the
// answer side. Answers of the same id take the binding; a listening request
// keeps collecting answers, which merge by adding their values. A
// negative value makes apply_answer fail with that code's absolute value
// (a failing answer callback), and write_failure a failing write. Base picks a plain or a flag class.
template <class Base>
class probe_event_of final : public Base
{
public:
  int32_t value = 0;
  int32_t *value_out = nullptr;
  bool listening = false;
  // Non-zero: write fails with this code.
  int write_failure = 0;

  explicit probe_event_of (int32_t id, rmt_role_bits_t role_bits = 0) : Base (id, role_bits) {}

  rmt_error_t write (rmt_message_t &message) const override
  {
    if (write_failure)
      return rmt_error_t (write_failure);
    this->write_envelope (message);
    return message.write_variable ("value", value);
  }
  rmt_error_t read (rmt_message_t &message) override
  {
    rmt_error_t result = this->read_envelope (message);
    return result.ok () ? message.read_variable ("value", value) : result;
  }
  rmt_error_t apply_answer () override
  {
    if (value_out)
      *value_out = value;
    return value < 0 ? rmt_error_t (-value) : rmt_error_t ();
  }
  bool keeps_listening () const override { return listening; }
  rmt_event_p clone () const override
  {
    auto copy = std::make_unique<probe_event_of> (*this);
    if constexpr (std::is_same_v<Base, rmt_answer_flag_event_t>)
      copy->is_answer = false;
    return copy;
  }
  rmt_error_t take_answer_target (const rmt_event_t &request) override
  {
    if (request.id != this->id)
      return rmt_error_t (RMT_ERROR_WRONG_ANSWER);
    value_out = static_cast<const probe_event_of &> (request).value_out;
    return rmt_error_t ();
  }
  rmt_error_t merge_answer (rmt_event_t &later) override
  {
    value += static_cast<probe_event_of &> (later).value;
    return rmt_error_t ();
  }
};

using probe_event = probe_event_of<rmt_event_t>;
using probe_flag_event = probe_event_of<rmt_answer_flag_event_t>;

// A probe event numbered and addressed as a connection would send it.
inline std::unique_ptr<probe_event> make_probe (int32_t id, int32_t request_number, rmt_actor_id_t peer,
                                                int32_t value = 0)
{
  auto event = std::make_unique<probe_event> (id);
  event->request_number = request_number;
  event->peer_actor_id = peer;
  event->value = value;
  return event;
}
