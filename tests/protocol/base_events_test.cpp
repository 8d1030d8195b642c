/*
 * Covers the error answers built from events, from received messages and by the free maker
 * functions. It checks that each keeps the request number and peer actor id, and that the error
 * round-trips through a written message. It also runs the api-version answer with and without a
 * bound output and callback, checks that reading a register-actor event refuses an actor type
 * without a name, and pins the protocol version constants.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "protocol/events/base_events.h"
#include "protocol/connection/protocol_versions.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_message.h"

namespace
{

// The error event that a message holds, read back.
rmt_event_error read_error_event (rmt_message_t &message)
{
  // EXPECT rather than ASSERT: gtest's ASSERT macros can only be used in functions returning void,
  // and this one returns the event.
  rmt_event_error event;
  EXPECT_TRUE (event.read (message).ok ());
  return event;
}

}

TEST (error_answers, answer_the_event_with_its_numbers_and_a_copy_of_the_error)
{
  rmt_event_check_api_version request;
  request.request_number = 7;
  request.peer_actor_id = 12;
  rmt_error_t error (RMT_ERROR_WRONG_API_VERSION, "too old");
  rmt_event_p answer = request.make_error_answer (error);
  auto *error_event = dynamic_cast<rmt_event_error *> (answer.get ());
  ASSERT_NE (error_event, nullptr);
  EXPECT_EQ (error_event->request_number, 7);
  EXPECT_EQ (error_event->peer_actor_id, 12);
  EXPECT_EQ (error_event->error.code, RMT_ERROR_WRONG_API_VERSION);
  ASSERT_NE (error_event->error.text, nullptr);
  EXPECT_STREQ (error_event->error.text, "too old");
  // A different pointer with the same text: the answer holds its own copy, not the caller's
  // pointer.
  EXPECT_NE (error_event->error.text, error.text);
  // An error answer is taken for a pending request of any class.
  EXPECT_TRUE (answer->take_answer_target (request).ok ());
}

TEST (error_answers, answer_a_received_message)
{
  rmt_message_t received;
  received.request_number = 7;
  received.peer_actor_id = 12;
  std::unique_ptr<rmt_event_error> event = received.make_error_event (rmt_error_t (RMT_ERROR_UNSUPPORTED_EVENT));
  EXPECT_EQ (event->request_number, 7);
  EXPECT_EQ (event->peer_actor_id, 12);
  EXPECT_EQ (event->error.code, RMT_ERROR_UNSUPPORTED_EVENT);
  // An error made without text keeps a null text, not an empty string.
  EXPECT_EQ (event->error.text, nullptr);

  std::unique_ptr<rmt_message_t> answer = received.make_error_answer (rmt_error_t (RMT_ERROR_TASK_ENDED, "gone"));
  EXPECT_EQ (answer->request_number, 7);
  EXPECT_EQ (answer->peer_actor_id, 12);
  rmt_event_error read = read_error_event (*answer);
  EXPECT_EQ (read.error.code, RMT_ERROR_TASK_ENDED);
  EXPECT_STREQ (read.error.text, "gone");
  // The member makers copy the peer id and leave the received message as it was, unlike the free
  // makers tested next.
  EXPECT_EQ (received.peer_actor_id, 12);
}

TEST (error_answers, addressed_makers_take_the_peer)
{
  rmt_actor_id_t peer = 12;
  std::unique_ptr<rmt_event_error> event = make_error_event (rmt_error_t (RMT_ERROR_CUSTOM, "x"), peer, 3);
  // The free maker takes the peer out of the caller's variable, leaving -1 there, much as a move
  // would.
  EXPECT_EQ (peer, -1);
  EXPECT_EQ (event->peer_actor_id, 12);
  EXPECT_EQ (event->request_number, 3);

  peer = 14;
  std::unique_ptr<rmt_message_t> message = make_error_answer_message (rmt_error_t (RMT_ERROR_NOT_SUPPORTED), peer, 4);
  EXPECT_EQ (peer, -1);
  EXPECT_EQ (message->peer_actor_id, 14);
  EXPECT_EQ (message->request_number, 4);
  rmt_event_error read = read_error_event (*message);
  EXPECT_EQ (read.error.code, RMT_ERROR_NOT_SUPPORTED);
  // An error without text stays without text.
  EXPECT_EQ (read.error.text, nullptr);
}

TEST (rmt_event_api_version, callback_result_with_or_without_binding)
{
  struct binding_case
  {
    bool bind;
    bool callback;
    int expected_code;
  };
  // Binding and callback act independently: the bound pointer gets the version whenever it is set,
  // and the result code is the callback's when there is one, OK otherwise.
  const binding_case cases[] = {
    {false, false, RMT_ERROR_OK},
    {true, false, RMT_ERROR_OK},
    {false, true, RMT_ERROR_CUSTOM},
    {true, true, RMT_ERROR_CUSTOM},
  };
  for (const binding_case &c : cases)
    {
      SCOPED_TRACE (testing::Message () << "bind " << c.bind << ", callback " << c.callback);
      Orvapi_version_t caller;
      Orvapi_version_t seen;
      rmt_event_api_version request;
      if (c.bind)
        request.version_out = &caller;
      if (c.callback)
        request.set_answer_callback ([&seen] (rmt_event_api_version &answer) {
          seen = answer.version;
          return rmt_error_t (RMT_ERROR_CUSTOM);
        });
      rmt_event_api_version answer;
      answer.version = Orvapi_version_t (0, 9);
      // take_answer_target links the answer to the pending request first; apply_answer then
      // delivers through what that request set up.
      ASSERT_TRUE (answer.take_answer_target (request).ok ());
      EXPECT_EQ (answer.apply_answer ().code, c.expected_code);
      EXPECT_EQ (caller == Orvapi_version_t (0, 9), c.bind);
      EXPECT_EQ (seen == Orvapi_version_t (0, 9), c.callback);
    }
}

TEST (rmt_event_register_actor, an_actor_type_without_a_name_is_refused_by_the_reader)
{
  rmt_event_register_actor request;
  // 4 is the actor type whose name is empty; the writer accepts it, and only the reader refuses
  // it, quoting that empty name in its message.
  request.actor_type = static_cast<rmt_actor_type_t> (4);
  rmt_message_t message;
  ASSERT_TRUE (request.write (message).ok ());
  rmt_event_register_actor read;
  rmt_error_t result = read.read (message);
  EXPECT_EQ (result.code, RMT_ERROR_BUFFER_WRONG_ENUM);
  EXPECT_STREQ (result.description (), "Unknown enumeration value: '' for type 'rmt_actor_type_t'");
}

TEST (protocol_versions, constants)
{
  EXPECT_EQ (rmt_api_version (), Orvapi_version_t (0, 9));
  EXPECT_EQ (default_required_dispatcher_api_version (), Orvapi_version_t (0, 3));
  EXPECT_EQ (legacy_peer_api_version (), Orvapi_version_t (0, 6));
  // Older dispatchers are described by text, not by a version value.
  EXPECT_STREQ (legacy_dispatcher_version_text, "<4.2.1");
}
