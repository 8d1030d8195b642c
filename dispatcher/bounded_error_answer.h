#pragma once

#include <cstdint>
#include <memory>

#include "foundation/error_record.h"
#include "protocol/events/rmt_message.h"
#include "protocol/wire/actor_type.h"

// The error answers that the dispatcher sends in a peer's name (refusals,
// "connection lost", no receiver): an error event answering request
// `request_number`, shown as coming from `answering`, whose frame takes at
// most max_error_answer_size bytes. A text that would make it longer (it
// names peers, whose host names may be long) is cut at a character's
// start and ends with "..." instead. So what such answers add to what
// waits for a peer is bounded by their count.
constexpr uint64_t max_error_answer_size = 1024;

std::unique_ptr<rmt_message_t> make_bounded_error_answer (const rmt_error_t &error, rmt_actor_id_t answering,
                                                          int32_t request_number);

// The bytes of the frame that carries the message.
uint64_t frame_size_of (const rmt_message_t &message);
