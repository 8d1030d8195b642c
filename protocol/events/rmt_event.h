#pragma once

#include <cstdint>
#include <memory>

#include "foundation/error_record.h"
#include "protocol/wire/actor_type.h"
#include "protocol/events/role_bits.h"

class rmt_message_t;
class rmt_event_t;

// Events are held by exactly one owner and handed on by moving.
using rmt_event_p = std::unique_ptr<rmt_event_t>;

// The envelope every event class shares: the event id, the two numbers of
// the frame header, the role bits and the answer flag, and the virtual
// operations through which the protocol writes, reads, copies, matches and
// applies events without knowing their classes.
//
// Concrete classes set every envelope field in their constructor. Output
// bindings inside a concrete event point into the caller's storage and are
// never owned by the event; the caller keeps them alive until the answer has
// been applied or the request released.
//
// An event is used by one thread at a time. The answer callback runs in the
// thread that applies the answer.
class rmt_event_t
{
public:
  int32_t id;
  // -1 until the connection numbers the event; an answer carries the number
  // of the request it answers.
  int32_t request_number = -1;
  // Outgoing: the receiver; forwarded by the dispatcher: the sender.
  rmt_actor_id_t peer_actor_id = rmt_no_actor_id;
  rmt_role_bits_t role_bits;
  // 1 in the classes derived from rmt_answer_flag_event_t.
  uint8_t has_answer_flag;

  // Sets peer_actor_id back to -1.
  virtual ~rmt_event_t ();

  // Puts the event into an empty outgoing message: event id, header numbers,
  // then the class's variables; the first failure is returned.
  virtual rmt_error_t write (rmt_message_t &message) const = 0;
  // Fills the event from a received message of its own id; another id gives
  // RMT_ERROR_INVALID_ID and changes nothing. The first failing variable's
  // error is returned; variables read before it keep their new values.
  virtual rmt_error_t read (rmt_message_t &message) = 0;
  // On a received answer, in the waiting thread: copies the answer values
  // to the caller's output bindings, then returns the answer callback's
  // result when there is one. Base: RMT_ERROR_OK, nothing copied.
  virtual rmt_error_t apply_answer ();
  // Asked of the pending request after each answer: true keeps it pending
  // for further answers. Base: false.
  virtual bool keeps_listening () const;
  // A copy with the same header numbers, members, bindings and callback; the
  // clone of a flag class starts with is_answer false.
  virtual rmt_event_p clone () const = 0;
  // On a received answer, with the pending request of the same number:
  // copies the request's output bindings and callback into this answer.
  // Base: RMT_ERROR_OK, nothing taken.
  virtual rmt_error_t take_answer_target (const rmt_event_t &pending_request);
  // On a stored answer, when another answer to the same request arrives.
  // Base: RMT_ERROR_SHOULD_NOT_BE_CALLED.
  virtual rmt_error_t merge_answer (rmt_event_t &later_answer);
  // Whether the class delivers answer lists into callers' arrays, so that a
  // receiver hands it its pending request (take_answer_limits) before it
  // reads an answer. Base: false.
  virtual bool limits_answer_lists () const;
  // Before a received answer of this id is read, with the pending request
  // of the same number: takes the request's output arrays, so that read
  // decodes no answer list longer than its array. Base: nothing taken.
  virtual void take_answer_limits (const rmt_event_t &pending_request);

  // A new error event that answers this event (its request number and
  // peer), carrying a copy of the error.
  rmt_event_p make_error_answer (const rmt_error_t &error) const;

protected:
  // A plain class (has_answer_flag 0).
  rmt_event_t (int32_t id, rmt_role_bits_t role_bits);
  rmt_event_t (int32_t id, rmt_role_bits_t role_bits, uint8_t has_answer_flag);
  rmt_event_t (const rmt_event_t &) = default;
  rmt_event_t &operator= (const rmt_event_t &) = default;

  // The envelope part of write: the event's name and the two header numbers.
  void write_envelope (rmt_message_t &message) const;
  // The envelope part of read: RMT_ERROR_INVALID_ID when the message names
  // another event (nothing changes); otherwise takes the header numbers.
  rmt_error_t read_envelope (rmt_message_t &message);
};

// Base of the classes that carry one class for both directions and write
// either their request or their answer variables, as is_answer says.
class rmt_answer_flag_event_t : public rmt_event_t
{
public:
  bool is_answer = false;

protected:
  rmt_answer_flag_event_t (int32_t id, rmt_role_bits_t role_bits)
    : rmt_event_t (id, role_bits, 1)
  {
  }
  rmt_answer_flag_event_t (const rmt_answer_flag_event_t &) = default;
  rmt_answer_flag_event_t &operator= (const rmt_answer_flag_event_t &) = default;
};
