#pragma once

// Checks that every event class must pass, written once over the class's
// field list and run for every class of a group.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <type_traits>

#include "event_test_support.h"
#include "event_wire_table.h"
#include "protocol/events/base_events.h"
#include "protocol/wire/event_ids.h"
#include "protocol/events/rmt_event_group.h"

namespace event_test
{

using rmt_event_class_detail::for_each_field;
using rmt_event_class_detail::traits_of;

template <class... E, class Check>
void for_each_class (type_list<E...>, Check &&check)
{
  (check.template operator()<E> (), ...);
}

template <class E>
constexpr bool has_callback = std::is_base_of_v<rmt_answer_callback_holder<E, true>, E>;

// Every member set to a sample value.
template <class E>
void fill_members (E &event)
{
  int seed = 0;
  for_each_field<E> ([&] (const auto &field) {
    fill (event.*field.member, seed++);
    return true;
  });
}

template <class E>
bool written_on_side (bool is_answer_field, bool answer_side)
{
  return !E::is_flag_class || is_answer_field == answer_side;
}

template <class E>
void set_answer_side (E &event, bool answer_side)
{
  if constexpr (E::is_flag_class)
    event.is_answer = answer_side;
  else
    (void) event, (void) answer_side;
}

inline const wire_layout *find_layout (int id)
{
  for (const wire_layout &layout : wire_layouts)
    if (layout.id == id)
      return &layout;
  return nullptr;
}

// The variables written in each direction, names and type names.
template <class E>
void check_wire_layout ()
{
  SCOPED_TRACE (rmt_event_name (E::event_id));
  const wire_layout *layout = find_layout (E::event_id);
  ASSERT_NE (layout, nullptr);
  EXPECT_EQ (layout->answer != nullptr, E::is_flag_class);
  for (bool answer_side : {false, true})
    {
      if (answer_side && !E::is_flag_class)
        break;
      E event;
      fill_members (event);
      set_answer_side (event, answer_side);
      rmt_message_t message;
      ASSERT_TRUE (event.write (message).ok ());
      EXPECT_EQ (variable_list (message), answer_side ? layout->answer : layout->request);
      std::string name;
      ASSERT_TRUE (message.read_event_name (name).ok ());
      EXPECT_STREQ (name.c_str (), rmt_event_name (E::event_id));
    }
}

// Written, sent and read back into an event that the group creates: the
// written side arrives, the other side of a flag class stays at its
// defaults.
template <class E>
void check_round_trip (const rmt_event_group_t &group)
{
  SCOPED_TRACE (rmt_event_name (E::event_id));
  for (bool answer_side : {false, true})
    {
      SCOPED_TRACE (answer_side ? "answer" : "request");
      E sent;
      fill_members (sent);
      set_answer_side (sent, answer_side);
      sent.request_number = 7;
      sent.peer_actor_id = 12;
      rmt_message_t message;
      ASSERT_TRUE (sent.write (message).ok ());
      rmt_message_t received = through_the_wire (message);

      rmt_event_p created = group.create (E::event_id);
      E *read = dynamic_cast<E *> (created.get ());
      ASSERT_NE (read, nullptr);
      rmt_error_t result = read->read (received);
      ASSERT_TRUE (result.ok ()) << result.code << " " << result.description ();
      EXPECT_EQ (read->request_number, 7);
      EXPECT_EQ (read->peer_actor_id, 12);
      if constexpr (E::is_flag_class)
        {
          EXPECT_EQ (read->is_answer, answer_side);
        }
      const E defaults;
      for_each_field<E> ([&] (const auto &field) {
        bool written = written_on_side<E> (traits_of<decltype (field)>::is_answer, answer_side);
        EXPECT_TRUE (same (read->*field.member, written ? sent.*field.member : defaults.*field.member))
          << field.name;
        return true;
      });
    }
}

// A message of another event leaves the event as it was.
template <class E>
void check_read_of_another_event ()
{
  SCOPED_TRACE (rmt_event_name (E::event_id));
  rmt_message_t message;
  message.set_event_id (E::event_id == RMT_EVENT_STOP ? RMT_EVENT_CHECK_NEW_CONTROLS : RMT_EVENT_STOP);
  message.request_number = 3;
  message.peer_actor_id = 4;
  E event;
  event.request_number = 8;
  event.peer_actor_id = 9;
  EXPECT_EQ (event.read (message).code, RMT_ERROR_INVALID_ID);
  EXPECT_EQ (event.request_number, 8);
  EXPECT_EQ (event.peer_actor_id, 9);
}

// A request whose callback, when its class has one, counts its calls.
template <class E>
void count_callback_calls (E &request, int &calls)
{
  if constexpr (has_callback<E>)
    request.set_answer_callback ([&calls] (E &) {
      calls++;
      return rmt_error_t ();
    });
  else
    (void) request, (void) calls;
}

// One binding at a time: the request carries it, the answer takes it and
// delivers its value, then runs the callback; arrays also with one element
// too little room, which fails with 97 before the callback runs, and nothing
// written past the array's capacity.
template <class E, class Field>
void check_binding (const E &filled, const Field &field)
{
  SCOPED_TRACE (field.name);
  using binding_t = std::remove_cvref_t<decltype (filled.*field.binding)>;
  const auto &value = filled.*field.member;
  const int calls_on_success = has_callback<E> ? 1 : 0;
  if constexpr (std::is_pointer_v<binding_t>)
    {
      output_storage<binding_t> storage;
      E request;
      request.*field.binding = storage.bind (1);
      int calls = 0;
      count_callback_calls (request, calls);
      E answer = filled;
      ASSERT_TRUE (answer.take_answer_target (request).ok ());
      ASSERT_TRUE (answer.apply_answer ().ok ());
      EXPECT_TRUE (delivered (storage.value, value));
      EXPECT_EQ (calls, calls_on_success);
    }
  else
    {
      size_t count = element_count (value);
      ASSERT_GT (count, 1u);
      for (size_t room : {count, count - 1})
        {
          output_storage<binding_t> storage;
          E request;
          request.*field.binding = storage.bind (room);
          int calls = 0;
          count_callback_calls (request, calls);
          E answer = filled;
          ASSERT_TRUE (answer.take_answer_target (request).ok ());
          EXPECT_EQ (answer.apply_answer ().code, room < count ? RMT_ERROR_ARRAY_LENGHT_MISMATCH : RMT_ERROR_OK);
          for (size_t i = 0; i < room; i++)
            EXPECT_TRUE (element_delivered (storage.cells[i], value, i)) << "element " << i;
          EXPECT_TRUE (storage.guards_intact ()) << "written past the capacity of " << room;
          EXPECT_EQ (calls, room < count ? 0 : calls_on_success) << "callback calls with room for " << room;
        }
    }
}

// Reading an answer after it took its request's output arrays: with room
// for one element less, a list is not decoded (left empty, noted with its
// announced length) and applying the answer writes nothing and gives 97 (a
// callback, when the class has one, runs first: it succeeds here); with room
// for every element, the list arrives whole.
template <class E, class Field>
void check_answer_limit (const E &filled, const Field &field)
{
  SCOPED_TRACE (field.name);
  using binding_t = std::remove_cvref_t<decltype (filled.*field.binding)>;
  rmt_message_t message;
  ASSERT_TRUE (filled.write (message).ok ());
  const size_t count = element_count (filled.*field.member);
  ASSERT_GT (count, 1u);
  for (size_t room : {count, count - 1})
    {
      output_storage<binding_t> storage;
      E request;
      request.*field.binding = storage.bind (room);
      E answer;
      answer.take_answer_limits (request);
      rmt_message_t received = through_the_wire (message);
      ASSERT_TRUE (answer.read (received).ok ());
      ASSERT_TRUE (answer.take_answer_target (request).ok ());
      if (room == count)
        {
          EXPECT_EQ (answer.overlong_list.name, nullptr);
          EXPECT_TRUE (same (answer.*field.member, filled.*field.member));
          continue;
        }
      EXPECT_EQ (answer.overlong_list.name, field.name);
      EXPECT_EQ (answer.overlong_list.announced, count);
      EXPECT_EQ (answer.overlong_list.capacity, room);
      EXPECT_EQ (element_count (answer.*field.member), 0u);
      EXPECT_EQ (answer.apply_answer ().code, RMT_ERROR_ARRAY_LENGHT_MISMATCH);
      for (size_t i = 0; i < room + storage.guard_cells; i++)
        EXPECT_TRUE (output_guard::is_marker (storage.cells[i])) << "element " << i << " written";
    }
}

template <class E>
void check_answer_limits ()
{
  SCOPED_TRACE (rmt_event_name (E::event_id));
  E filled;
  fill_members (filled);
  set_answer_side (filled, true);
  bool limited = false;
  for_each_field<E> ([&] (const auto &field) {
    if constexpr (traits_of<decltype (field)>::has_output_array)
      {
        limited = true;
        check_answer_limit (filled, field);
      }
    return true;
  });
  EXPECT_EQ (filled.limits_answer_lists (), limited);
}

template <class E>
void check_bindings ()
{
  SCOPED_TRACE (rmt_event_name (E::event_id));
  E filled;
  fill_members (filled);
  for_each_field<E> ([&] (const auto &field) {
    if constexpr (traits_of<decltype (field)>::has_binding)
      check_binding (filled, field);
    return true;
  });
  // Without bindings nothing is delivered and nothing fails.
  EXPECT_TRUE (filled.apply_answer ().ok ());
}

// The callback runs on the answer after the bindings and its result is the
// result of apply_answer; the answer takes it from the request, and a clone
// keeps it.
template <class E>
void check_callback ()
{
  if constexpr (has_callback<E>)
    {
      SCOPED_TRACE (rmt_event_name (E::event_id));
      int calls = 0;
      const E *seen = nullptr;
      E request;
      request.set_answer_callback ([&] (E &answer) {
        calls++;
        seen = &answer;
        return rmt_error_t (RMT_ERROR_CUSTOM, "from the callback");
      });
      rmt_event_p copy = request.clone ();
      for (rmt_event_t *pending : {static_cast<rmt_event_t *> (&request), copy.get ()})
        {
          E answer;
          fill_members (answer);
          ASSERT_TRUE (answer.take_answer_target (*pending).ok ());
          rmt_error_t result = answer.apply_answer ();
          EXPECT_EQ (result.code, RMT_ERROR_CUSTOM);
          EXPECT_STREQ (result.description (), "from the callback");
          EXPECT_EQ (seen, &answer);
        }
      EXPECT_EQ (calls, 2);
    }
}

// Ids whose answers carry nothing for the caller (no output, no answer
// callback): their take_answer_target accepts any pending request. The
// stop (2) has a callback: its caller learns that the job took it.
inline const std::set<int> takes_nothing = {0,  1,  11,  18,  53,  54,  63,  64,  87,  88,  89,  90,  91,
                                            92, 93, 94, 95,  96,  97,  98,  99,  106, 109, 130, 145, 164, 167,
                                            168, 169};

template <class E>
void check_answer_of_another_request ()
{
  SCOPED_TRACE (rmt_event_name (E::event_id));
  rmt_event_notification notification;
  rmt_event_set_job_id set_job_id;
  const rmt_event_t &other = E::event_id == RMT_EVENT_NOTIFICATION ? static_cast<const rmt_event_t &> (set_job_id)
                                                                   : notification;
  E answer;
  int expected = takes_nothing.count (E::event_id) ? RMT_ERROR_OK : RMT_ERROR_WRONG_ANSWER;
  EXPECT_EQ (answer.take_answer_target (other).code, expected);
}

template <class Binding>
void mark_binding (Binding &binding, void *storage)
{
  if constexpr (std::is_pointer_v<Binding>)
    binding = static_cast<Binding> (storage);
  else
    binding = Binding (static_cast<decltype (binding.data)> (storage), 3);
}

template <class Binding>
bool same_binding (const Binding &a, const Binding &b)
{
  if constexpr (std::is_pointer_v<Binding>)
    return a == b;
  else
    return a.data == b.data && a.capacity == b.capacity;
}

// A clone keeps the header numbers, members and bindings; the clone of a
// flag class starts as a request.
template <class E>
void check_clone ()
{
  SCOPED_TRACE (rmt_event_name (E::event_id));
  alignas (std::max_align_t) static unsigned char storage[64 * 8];
  E event;
  fill_members (event);
  set_answer_side (event, true);
  event.request_number = 21;
  event.peer_actor_id = 5;
  size_t slot = 0;
  for_each_field<E> ([&] (const auto &field) {
    if constexpr (traits_of<decltype (field)>::has_binding)
      mark_binding (event.*field.binding, storage + 64 * slot++);
    return true;
  });
  rmt_event_p copy = event.clone ();
  E *clone = dynamic_cast<E *> (copy.get ());
  ASSERT_NE (clone, nullptr);
  EXPECT_EQ (clone->request_number, 21);
  EXPECT_EQ (clone->peer_actor_id, 5);
  if constexpr (E::is_flag_class)
    {
      EXPECT_FALSE (clone->is_answer);
    }
  for_each_field<E> ([&] (const auto &field) {
    EXPECT_TRUE (same (clone->*field.member, event.*field.member)) << field.name;
    if constexpr (traits_of<decltype (field)>::has_binding)
      {
        EXPECT_TRUE (same_binding (clone->*field.binding, event.*field.binding)) << field.name;
      }
    return true;
  });
}

inline const std::set<int> listening = {37, 40, 129};

template <class E>
void check_listening ()
{
  SCOPED_TRACE (rmt_event_name (E::event_id));
  E stored;
  E later;
  EXPECT_EQ (stored.keeps_listening (), listening.count (E::event_id) == 1);
  if (!listening.count (E::event_id))
    {
      EXPECT_EQ (stored.merge_answer (later).code, RMT_ERROR_SHOULD_NOT_BE_CALLED);
    }
}

// Role bits by bit number, as the protocol assigns them.
inline rmt_role_bits_t expected_role_bits (int id)
{
  auto in = [id] (std::initializer_list<int> ids) { return std::find (ids.begin (), ids.end (), id) != ids.end (); };
  auto between = [id] (int first, int last) { return id >= first && id <= last; };
  rmt_role_bits_t bits = 0;
  auto set_if = [&bits] (int bit, bool on) {
    if (on)
      bits |= rmt_role_bits_t (1) << bit;
  };
  set_if (0, in ({1, 12, 13, 14, 15, 17, 49}));
  set_if (1, in ({1, 12, 13, 18, 19, 49, 131, 132}));
  set_if (2, in ({2}));
  set_if (3, in ({12, 13, 17, 167, 168, 169}));
  set_if (7, in ({145, 158, 166}));
  set_if (8, in ({11}));
  set_if (9, in ({16, 20, 21}));
  set_if (10, between (30, 40) || between (42, 48) || between (50, 54) || in ({63, 64, 69, 71, 72, 73, 129, 130}));
  set_if (11, in ({49}));
  set_if (12, in ({50, 51, 53, 70, 129, 130, 133, 156, 157, 170}));
  set_if (13, between (74, 98) || between (107, 111));
  set_if (14, between (99, 106));
  set_if (15, between (112, 127));
  set_if (17, in ({159, 162, 164}));
  return bits;
}

inline const std::set<int> flag_ids = {38,  39,  40,  52,  70,  73,  85,  104, 105, 131, 132, 133,
                                       145, 156, 157, 158, 159, 162, 164, 166, 167, 168, 169, 170};

// A fresh event of the group: its class, id, role bits, flag and defaults of
// the envelope.
template <class E>
void check_creation (const rmt_event_group_t &group)
{
  SCOPED_TRACE (rmt_event_name (E::event_id));
  rmt_event_p event = group.create (E::event_id);
  ASSERT_NE (dynamic_cast<E *> (event.get ()), nullptr);
  EXPECT_EQ (event->id, E::event_id);
  EXPECT_EQ (event->request_number, -1);
  EXPECT_EQ (event->peer_actor_id, -1);
  EXPECT_EQ (event->role_bits, expected_role_bits (E::event_id));
  EXPECT_EQ (event->has_answer_flag, flag_ids.count (E::event_id));
  EXPECT_EQ (E::is_flag_class, flag_ids.count (E::event_id) == 1);
}

// The ids a group creates, over every id and a few beyond.
inline std::set<int> created_ids (const rmt_event_group_t &group)
{
  std::set<int> ids;
  for (int id = -2; id < 200; id++)
    if (group.create (id))
      ids.insert (id);
  return ids;
}

// Every check for every class of a group.
template <class... E>
void check_group (const rmt_event_group_t &group, type_list<E...> classes)
{
  for_each_class (classes, [&]<class C> () {
    check_creation<C> (group);
    check_wire_layout<C> ();
    check_round_trip<C> (group);
    check_read_of_another_event<C> ();
    check_bindings<C> ();
    check_answer_limits<C> ();
    check_callback<C> ();
    check_answer_of_another_request<C> ();
    check_clone<C> ();
    check_listening<C> ();
  });
}

}
