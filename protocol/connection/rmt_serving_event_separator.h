#pragma once

#include "protocol/connection/rmt_event_separator.h"

// The rule of a connection that serves requests (a job, a main window, a
// test or benchmark peer standing in for a dispatcher):
//   - an event of a class with the answer flag is an answer when its
//     is_answer is set, whatever the direction;
//   - an error event (id 0) or a notification (id 1) is an answer;
//   - every other incoming event is a request, every other outgoing event
//     an answer.
// Stateless; safe from any thread.
class rmt_serving_event_separator_t final : public rmt_event_separator_t
{
public:
  bool is_for_answer_handler (bool incoming, const rmt_event_t &event) const override;
};
