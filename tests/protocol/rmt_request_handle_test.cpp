/*
 * Exercises rmt_request_handle_t against a shared rmt_answer_handler_t. The fixture registers a
 * probe request whose output points at a per-number slot in a map, then fills a handle with that
 * number and handler, as a connection's send would. Tests push answers or error events straight
 * into the handler, then check what test, wait, wait_any, wait_all, release and fill report and
 * whether the slot was written. No other thread delivers answers, so every wait with -1 comes
 * after its answer has been handled.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "probe_event.h"
#include "protocol/events/base_events.h"
#include "protocol/connection/rmt_answer_handler.h"
#include "protocol/connection/rmt_request_handle.h"

namespace
{

// Every request and answer uses this one probe id, so only the request number tells exchanges
// apart.
constexpr int32_t probe_id = 12;

// An answer handler with requests registered as a connection's send would,
// each bound to its own output.
class rmt_request_handle : public testing::Test
{
protected:
  std::shared_ptr<rmt_answer_handler_t> handler = std::make_shared<rmt_answer_handler_t> ();
  // Keyed by request number; operator[] value-initialises a new slot to 0, so a slot still reading
  // 0 shows that no answer was written there.
  std::map<int32_t, int32_t> outputs;

  void register_request (int32_t number, rmt_answer_handler_t &to)
  {
    auto request = make_probe (probe_id, number, 0);
    // std::map element addresses stay stable across later inserts, so this pointer stays good
    // while more numbers are registered.
    request->value_out = &outputs[number];
    to.register_pending (request->clone ());
  }
  // Registers before filling, so the handle never follows a number the handler does not know.
  rmt_request_handle_t sent (int32_t number, const std::shared_ptr<rmt_answer_handler_t> &to)
  {
    register_request (number, *to);
    rmt_request_handle_t handle;
    handle.fill (number, to);
    return handle;
  }
  rmt_request_handle_t sent (int32_t number) { return sent (number, handler); }

  // The value reaches outputs only when a handle takes the answer, not when the handler receives
  // it.
  void answer (int32_t number, int32_t value) { handler->handle (make_probe (probe_id, number, 0, value)); }
  void error (int32_t number, int code)
  {
    rmt_actor_id_t dispatcher = 0;
    handler->handle (make_error_event (rmt_error_t (code, "text of the error"), dispatcher, number));
  }
};

} // namespace

// A default handle follows nothing and is refused; test never consumes the answer, and after wait
// applies it the handle reports nothing arrived.
TEST_F (rmt_request_handle, test_reports_arrival_without_taking_the_answer)
{
  rmt_request_handle_t fresh;
  bool arrived = true;
  EXPECT_EQ (fresh.test (arrived).code, RMT_ERROR_WRONG_REQUEST);

  rmt_request_handle_t handle = sent (1);
  ASSERT_TRUE (handle.test (arrived).ok ());
  EXPECT_FALSE (arrived);
  answer (1, 6);
  for (int twice = 0; twice < 2; ++twice)
    {
      ASSERT_TRUE (handle.test (arrived).ok ());
      EXPECT_TRUE (arrived);
    }
  EXPECT_EQ (outputs[1], 0);
  EXPECT_TRUE (handle.wait (-1).ok ());
  EXPECT_EQ (outputs[1], 6);
  EXPECT_TRUE (handle.done);
  ASSERT_TRUE (handle.test (arrived).ok ());
  EXPECT_FALSE (arrived);
}

TEST_F (rmt_request_handle, wait_times_out_and_leaves_the_request_pending)
{
  rmt_request_handle_t handle = sent (1);
  // A zero timeout polls once; the request stays registered, so the later answer is still applied
  // by a blocking wait.
  EXPECT_EQ (handle.wait (0).code, RMT_ERROR_WAIT_TIMEOUT);
  EXPECT_FALSE (handle.done);
  answer (1, 3);
  EXPECT_TRUE (handle.wait (-1).ok ());
  EXPECT_EQ (outputs[1], 3);
}

TEST_F (rmt_request_handle, an_error_answer_is_the_outcome_text_included)
{
  rmt_request_handle_t handle = sent (1);
  error (1, RMT_ERROR_TASK_ENDED);
  rmt_error_t outcome = handle.wait (-1);
  EXPECT_EQ (outcome.code, RMT_ERROR_TASK_ENDED);
  EXPECT_STREQ (outcome.text, "text of the error");
}

TEST_F (rmt_request_handle, an_error_answer_with_code_0_is_a_wrong_answer_and_writes_nothing)
{
  // The preset 77 proves the refused answer never touched the output.
  outputs[1] = 77;
  rmt_request_handle_t handle = sent (1);
  error (1, RMT_ERROR_OK);
  EXPECT_EQ (handle.wait (-1).code, RMT_ERROR_WRONG_ANSWER);
  EXPECT_EQ (outputs[1], 77);
}

// Answers arrive as 3 then 2, yet index 1 (number 2) wins: list order decides, not arrival order,
// and number 3's answer stays stored.
TEST_F (rmt_request_handle, wait_any_applies_only_the_first_listed_answer)
{
  rmt_request_handle_t first = sent (1), second = sent (2), third = sent (3);
  answer (3, 30);
  answer (2, 20);
  rmt_request_handle_t *handles[] = {&first, &second, &third};
  int32_t index = -1;
  EXPECT_TRUE (rmt_request_handle_t::wait_any (handles, 3, index, -1).ok ());
  EXPECT_EQ (index, 1);
  EXPECT_EQ (outputs[2], 20);
  EXPECT_EQ (outputs[3], 0);
  EXPECT_TRUE (second.done);
  EXPECT_FALSE (third.done);
}

TEST_F (rmt_request_handle, wait_any_refuses_bad_lists_without_waiting)
{
  auto other_connection = std::make_shared<rmt_answer_handler_t> ();
  rmt_request_handle_t mine = sent (1), theirs = sent (1, other_connection), empty;
  struct case_t
  {
    const char *name;
    std::vector<rmt_request_handle_t *> handles;
    int code;
  };
  const case_t cases[] = {
    {"no handles", {}, RMT_ERROR_INVALID_SIZE},
    {"an empty first handle", {&empty, &mine}, RMT_ERROR_WRONG_REQUEST},
    {"an empty later handle", {&mine, &empty}, RMT_ERROR_WRONG_REQUEST},
    {"handles of two connections", {&mine, &theirs}, RMT_ERROR_WRONG_REQUEST},
  };
  // Number 1's answer is already there, so any case that waited would apply it; mine staying not
  // done shows every list is rejected before waiting.
  answer (1, 1);
  for (const case_t &c : cases)
    {
      std::vector<rmt_request_handle_t *> handles = c.handles;
      int32_t index = -1;
      EXPECT_EQ (rmt_request_handle_t::wait_any (handles.data (), static_cast<int32_t> (handles.size ()), index, -1).code,
                 c.code)
        << c.name;
    }
  EXPECT_FALSE (mine.done);
}

// Each slot gets its own outcome; overall is the first failure in list order, with its text, and
// the empty handle fails on its own without stopping number 2.
TEST_F (rmt_request_handle, wait_all_reports_each_outcome_and_the_first_failure)
{
  rmt_request_handle_t first = sent (1), second = sent (2), empty;
  error (1, RMT_ERROR_TASK_ENDED);
  answer (2, 5);
  rmt_request_handle_t *handles[] = {&first, &second, &empty};
  rmt_error_t results[3];
  rmt_error_t overall = rmt_request_handle_t::wait_all (handles, 3, results);
  EXPECT_EQ (overall.code, RMT_ERROR_TASK_ENDED);
  EXPECT_STREQ (overall.text, "text of the error");
  EXPECT_EQ (results[0].code, RMT_ERROR_TASK_ENDED);
  EXPECT_EQ (results[1].code, 0);
  EXPECT_EQ (results[2].code, RMT_ERROR_WRONG_REQUEST);
  EXPECT_EQ (outputs[2], 5);

  // A zero count touches no result array, so nullptr is accepted.
  EXPECT_TRUE (rmt_request_handle_t::wait_all (handles, 0, nullptr).ok ());
}

TEST_F (rmt_request_handle, release_drops_an_answer_not_yet_taken_only)
{
  // Releasing while still pending clears the handle and leaves the number reserved, so the late
  // answer is dropped, not stored.
  rmt_request_handle_t early = sent (1);
  early.release ();
  EXPECT_EQ (early.request_number, -1);
  EXPECT_FALSE (early.valid);
  answer (1, 9);
  EXPECT_FALSE (handler->has_answer (1));

  // Once the answer was taken, release tells the answer handler nothing: a
  // later answer with that number is not swallowed as a late one.
  rmt_request_handle_t taken = sent (2);
  answer (2, 1);
  ASSERT_TRUE (taken.wait (-1).ok ());
  taken.release ();
  EXPECT_FALSE (handler->is_number_in_use (2));
}

TEST_F (rmt_request_handle, waits_on_an_applied_request_return_at_once_and_apply_nothing_twice)
{
  // Resetting outputs[1] after the first wait shows that no later call writes number 1 again.
  rmt_request_handle_t applied = sent (1), pending = sent (2);
  answer (1, 4);
  ASSERT_TRUE (applied.wait (-1).ok ());
  outputs[1] = 0;
  answer (2, 8);

  EXPECT_EQ (applied.wait (-1).code, RMT_ERROR_WRONG_REQUEST);
  rmt_request_handle_t *both[] = {&pending, &applied};
  int32_t index = -1;
  // One finished handle makes wait_any refuse the whole list, so pending is not applied.
  EXPECT_EQ (rmt_request_handle_t::wait_any (both, 2, index, -1).code, RMT_ERROR_WRONG_REQUEST);
  EXPECT_FALSE (pending.done);
  rmt_error_t results[2];
  // Unlike wait_any, wait_all still applies the good handle (results[0] is 0) while failing the
  // finished one.
  EXPECT_EQ (rmt_request_handle_t::wait_all (both, 2, results).code, RMT_ERROR_WRONG_REQUEST);
  EXPECT_EQ (results[0].code, 0);
  EXPECT_EQ (results[1].code, RMT_ERROR_WRONG_REQUEST);
  EXPECT_EQ (outputs[1], 0);
  EXPECT_EQ (outputs[2], 8);

  bool arrived = true;
  ASSERT_TRUE (applied.test (arrived).ok ());
  EXPECT_FALSE (arrived);
}

TEST_F (rmt_request_handle, filling_a_handle_again_cancels_the_exchange_it_still_follows)
{
  rmt_request_handle_t handle = sent (1);
  answer (1, 3);
  // The new number must be registered before the handle is filled with it.
  register_request (2, *handler);
  handle.fill (2, handler);
  // The stored answer of 1 is gone; nothing of it stays in use.
  EXPECT_FALSE (handler->has_answer (1));
  EXPECT_FALSE (handler->is_number_in_use (1));

  register_request (3, *handler);
  handle.fill (3, handler);
  // 2 was still pending: its late answer is dropped once.
  EXPECT_TRUE (handler->is_number_in_use (2));
  answer (2, 5);
  EXPECT_FALSE (handler->is_number_in_use (2));
  EXPECT_EQ (outputs[2], 0);
}

TEST_F (rmt_request_handle, a_handle_whose_handler_is_gone_reports_11_and_touches_nothing)
{
  rmt_request_handle_t handle = sent (1);
  answer (1, 6);
  // Drops the fixture's reference to the handler; every call below then fails without writing the
  // output or changing arrived.
  handler.reset ();
  bool arrived = true;
  EXPECT_EQ (handle.test (arrived).code, RMT_ERROR_WRONG_REQUEST);
  EXPECT_TRUE (arrived);
  EXPECT_EQ (handle.wait (-1).code, RMT_ERROR_WRONG_REQUEST);
  rmt_request_handle_t *one[] = {&handle};
  rmt_error_t result;
  EXPECT_EQ (rmt_request_handle_t::wait_all (one, 1, &result).code, RMT_ERROR_WRONG_REQUEST);
  handle.release ();
  EXPECT_EQ (outputs[1], 0);
}

TEST_F (rmt_request_handle, reset_forgets_released_numbers)
{
  rmt_request_handle_t handle = sent (1);
  handle.release ();
  // A number released while pending stays reserved for its late answer until the handler is reset.
  EXPECT_TRUE (handler->is_number_in_use (1));
  handler->reset ();
  EXPECT_FALSE (handler->is_number_in_use (1));
}
