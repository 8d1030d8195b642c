#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "Orvapi.h"
#include "api/iface/rmt_request_arguments.h"
#include "api/iface/rmt_request_sender.h"
#include "foundation/orvn_string.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/event_class.h"
#include "protocol/events/rmt_message.h"
#include "protocol/wire/wire_frame.h"

class rmt_request_handle_t;

// The one road of every request method of the peer interfaces:
//   1. create the event of the method's class;
//   2. copy the caller's inputs into its request values, in the order of
//      the class's field list (arrays element by element, after their
//      counts are checked);
//   3. bind the caller's outputs to its answer values, in the same order,
//      output arrays with their capacities (an answer never writes past
//      them; a longer one fails with RMT_ERROR_ARRAY_LENGHT_MISMATCH, 97);
//   4. attach the answer callback, when the method takes one;
//   5. hand the event to the sender with the peer id and the handle.
// A failed check (RMT_ERROR_WRONG_PARAM, 46, see rmt_request_arguments.h)
// returns before anything is sent; the event is then dropped. So does a
// request whose frame would be longer than a frame may be
// (RMT_ERROR_INVALID_SIZE, 12, "the request is too large to send: a frame
// of <n> bytes, ..."): its frame is measured once the event is built, before
// anything is packed (measure_frame_body_length), and one whose input lists
// alone take more bytes than a frame may carry is refused before they are
// copied ("... its lists alone take <n> bytes, ...").
//
// rmt_send_request<Event> (sender, peer, handle, inputs, outputs[, callback]):
// inputs is a tuple with one entry per request value of Event, outputs one
// entry per answer value that has a binding; the counts are checked at
// compile time. Inputs: rmt_in<T> for a list, the value itself otherwise.
// Outputs: rmt_out<T> for a list bound by capacity, a plain pointer for a
// single value (null: not copied).

namespace rmt_request_path_detail
{

template <class Field>
struct field_kind;

template <class Owner, class T, class Codec>
struct field_kind<rmt_request_field<Owner, T, Codec>>
{
  static constexpr bool is_request = true;
  static constexpr bool is_bound_answer = false;
};

template <class Owner, class T, class Binding, class Codec>
struct field_kind<rmt_answer_field<Owner, T, Binding, Codec>>
{
  static constexpr bool is_request = false;
  static constexpr bool is_bound_answer = !std::is_same_v<Binding, rmt_no_binding>;
};

template <class Field>
constexpr bool is_request_field = field_kind<std::remove_cvref_t<Field>>::is_request;
template <class Field>
constexpr bool is_bound_answer_field = field_kind<std::remove_cvref_t<Field>>::is_bound_answer;

template <class Event>
using fields_t = decltype (Event::fields ());

// The positions in Event's field list of the request values (want_request)
// or of the bound answer values, in list order.
template <class Event, bool want_request>
constexpr auto field_positions ()
{
  constexpr size_t total = std::tuple_size_v<fields_t<Event>>;
  constexpr auto selected = [] (auto index) {
    using field = std::tuple_element_t<decltype (index)::value, fields_t<Event>>;
    return want_request ? is_request_field<field> : is_bound_answer_field<field>;
  };
  constexpr size_t count = [&]<size_t... I> (std::index_sequence<I...>) {
    return (size_t (0) + ... + (selected (std::integral_constant<size_t, I> ()) ? 1 : 0));
  }(std::make_index_sequence<total> ());
  std::array<size_t, count> positions {};
  size_t next = 0;
  [&]<size_t... I> (std::index_sequence<I...>) {
    ((selected (std::integral_constant<size_t, I> ()) ? (void) (positions[next++] = I) : (void) 0), ...);
  }(std::make_index_sequence<total> ());
  return positions;
}

// One element of an input list into the event's element type.
template <class Element, class Value>
Element input_element (const Value &value)
{
  if constexpr (std::is_same_v<Element, orvn_string> && std::is_same_v<Value, Orvapi_string>)
    return orvn_string (value.c_str ());
  else if constexpr (std::is_enum_v<Element> && !std::is_same_v<Element, Value>)
    return static_cast<Element> (value);
  else
    return value;
}

template <class Element, class Value>
rmt_error_t copy_input (std::vector<Element> &member, const rmt_in<Value> &input, const char *name)
{
  int32_t count = 0;
  rmt_error_t result = rmt_resolve_input_count (name, input.data, input.count, count);
  if (!result.ok ())
    return result;
  member.clear ();
  member.reserve (static_cast<size_t> (count));
  for (int32_t i = 0; i < count; i++)
    member.push_back (input_element<Element> (input.data[i]));
  return result;
}

template <class Member, class Value>
rmt_error_t copy_input (Member &member, const Value &value, const char *)
{
  member = input_element<Member> (value);
  return rmt_error_t ();
}

template <class Element>
rmt_error_t bind_output (rmt_output_array<Element> &binding, const rmt_out<Element> &output, const char *name)
{
  int32_t capacity = 0;
  rmt_error_t result = output.capacity.resolve (name, capacity);
  if (result.ok ())
    binding = rmt_output_array<Element> (output.data, static_cast<size_t> (capacity));
  return result;
}

template <class Target>
rmt_error_t bind_output (Target *&binding, Target *output, const char *)
{
  binding = output;
  return rmt_error_t ();
}

// The bytes an input list takes on the wire at least: four for each
// number and enumeration value, eight for each double, a string with its
// length field and its NUL; nothing for a list whose count is refused (its
// copy tells why) and for a single value.
template <class Value>
uint64_t wire_bytes_at_least (const rmt_in<Value> &input)
{
  int32_t count = 0;
  if (!rmt_resolve_input_count ("", input.data, input.count, count).ok ())
    return 0;
  if constexpr (std::is_same_v<Value, Orvapi_string>)
    {
      uint64_t bytes = 0;
      for (int32_t i = 0; i < count; i++)
        bytes += 4 + std::strlen (input.data[i].c_str ()) + 1;
      return bytes;
    }
  else if constexpr (std::is_enum_v<Value> || std::is_same_v<Value, int32_t>)
    return 4 * uint64_t (count);
  else if constexpr (std::is_same_v<Value, double>)
    return 8 * uint64_t (count);
  else
    return 0;
}

template <class Value>
uint64_t wire_bytes_at_least (const Value &)
{
  return 0;
}

// 12 when the inputs alone would make a frame longer than a frame may be.
template <class... Inputs>
rmt_error_t check_input_bytes (const std::tuple<Inputs...> &inputs)
{
  const uint64_t bytes = std::apply (
    [] (const auto &...input) { return (uint64_t (0) + ... + wire_bytes_at_least (input)); }, inputs);
  if (bytes <= uint64_t (default_max_frame_body_length))
    return rmt_error_t ();
  return rmt_error_t (RMT_ERROR_INVALID_SIZE,
                      fmt::format ("the request is too large to send: its lists alone take {} bytes, more than the "
                                   "{} a frame may carry",
                                   bytes, default_max_frame_body_length));
}

// 12 when the event's frame would be longer than a frame may be, measured
// without packing. A request that cannot be written is left to the frame
// writer, which answers it with the reason as before.
inline rmt_error_t check_request_frame (const rmt_event_t &event)
{
  uint64_t length = 0;
  if (!measure_frame_body_length (event, length).ok ())
    return rmt_error_t ();
  return check_frame_body_length (length, "request");
}

template <class Event, class Inputs, size_t... J>
rmt_error_t copy_inputs (Event &event, const Inputs &inputs, std::index_sequence<J...>)
{
  [[maybe_unused]] constexpr auto positions = field_positions<Event, true> ();
  [[maybe_unused]] constexpr auto fields = Event::fields ();
  rmt_error_t result;
  (void) ((result = copy_input (event.*(std::get<positions[J]> (fields).member), std::get<J> (inputs),
                                std::get<positions[J]> (fields).name),
           result.ok ())
          && ...);
  return result;
}

template <class Event, class Outputs, size_t... J>
rmt_error_t bind_outputs (Event &event, const Outputs &outputs, std::index_sequence<J...>)
{
  [[maybe_unused]] constexpr auto positions = field_positions<Event, false> ();
  [[maybe_unused]] constexpr auto fields = Event::fields ();
  rmt_error_t result;
  (void) ((result = bind_output (event.*(std::get<positions[J]> (fields).binding), std::get<J> (outputs),
                                 std::get<positions[J]> (fields).name),
           result.ok ())
          && ...);
  return result;
}

// Steps 1 to 3: a new event with the inputs copied and the outputs bound,
// or null with the failed check in `result`.
template <class Event, class... Inputs, class... Outputs>
std::unique_ptr<Event> build_event (const std::tuple<Inputs...> &inputs, const std::tuple<Outputs...> &outputs,
                                    rmt_error_t &result)
{
  static_assert (sizeof...(Inputs) == field_positions<Event, true> ().size (),
                 "one input for each request value of the event");
  static_assert (sizeof...(Outputs) == field_positions<Event, false> ().size (),
                 "one output for each bound answer value of the event");
  result = check_input_bytes (inputs);
  if (!result.ok ())
    return nullptr;
  auto event = std::make_unique<Event> ();
  result = copy_inputs (*event, inputs, std::index_sequence_for<Inputs...> ());
  if (result.ok ())
    result = bind_outputs (*event, outputs, std::index_sequence_for<Outputs...> ());
  if (result.ok ())
    result = check_request_frame (*event);
  if (!result.ok ())
    return nullptr;
  return event;
}

}

template <class Event, class... Inputs, class... Outputs>
rmt_error_t rmt_send_request (rmt_request_sender_t &sender, rmt_actor_id_t peer, rmt_request_handle_t *handle,
                              const std::tuple<Inputs...> &inputs, const std::tuple<Outputs...> &outputs)
{
  rmt_error_t result;
  std::unique_ptr<Event> event = rmt_request_path_detail::build_event<Event> (inputs, outputs, result);
  if (!event)
    return result;
  return sender.send_request (peer, std::move (event), handle);
}

template <class Event, class... Inputs, class... Outputs>
rmt_error_t rmt_send_request (rmt_request_sender_t &sender, rmt_actor_id_t peer, rmt_request_handle_t *handle,
                              const std::tuple<Inputs...> &inputs, const std::tuple<Outputs...> &outputs,
                              typename Event::answer_callback_t callback)
{
  rmt_error_t result;
  std::unique_ptr<Event> event = rmt_request_path_detail::build_event<Event> (inputs, outputs, result);
  if (!event)
    return result;
  event->set_answer_callback (std::move (callback));
  return sender.send_request (peer, std::move (event), handle);
}
