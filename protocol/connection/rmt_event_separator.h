#pragma once

class rmt_event_t;

// Tells answers from requests for a connection: the receiver thread hands an
// incoming event to the answer handler when is_for_answer_handler (true,
// event) says so and to the request handler otherwise; the sender thread
// drops an outgoing event whose sending failed when is_for_answer_handler
// (false, event) says it is an answer (nobody waits for it).
//
// Ownership: given to the connection's constructor, deleted with the
// connection. A separator keeps no state: both transfer threads ask it at
// the same time.
class rmt_event_separator_t
{
public:
  virtual ~rmt_event_separator_t () = default;
  virtual bool is_for_answer_handler (bool incoming, const rmt_event_t &event) const = 0;
};

// The rule of a client program's connection:
//   - an event of a class with the answer flag is an answer when its
//     is_answer is set, whatever the direction;
//   - an error event (id 0) or a notification (id 1) is an answer;
//   - every other incoming event is an answer (a client serves no requests);
//   - an outgoing event is a request when its id is one of the plain-class
//     requests a client sends (2, 11 to 17, 19, 20, 21, 36, 48, 49, 51, 63,
//     64, 74 to 127), and an answer otherwise.
class rmt_external_client_event_separator_t final : public rmt_event_separator_t
{
public:
  bool is_for_answer_handler (bool incoming, const rmt_event_t &event) const override;
};
