#pragma once

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "protocol/events/output_binding.h"
#include "protocol/events/rmt_event.h"
#include "protocol/wire/unknown_enumerator.h"

// The one pattern every concrete event class follows.
//
// A class derives from rmt_event_class<itself, base, callback>, where base is
// rmt_event_t (a plain class: every variable is written in both directions)
// or rmt_answer_flag_event_t (a flag class: "is_answer" first, then only the
// request or only the answer variables). It declares
//   - event_id and event_role_bits (static constants),
//   - its members with their defaults, each answer value after its output
//     binding, as public data,
//   - fields (): its variable list in wire order, built from request (...)
//     and answer (...) entries that tie each wire name to its member (and
//     answer values to their binding).
// The pattern supplies the constructor and write, read, apply_answer, clone,
// take_answer_target and take_answer_limits from that list. With callback =
// rmt_with_callback the class also holds an answer callback, run at the end
// of apply_answer.
//
// Answer lists bound to output arrays (rmt_output_array) are checked before
// they cost anything: once a received answer has taken its request's arrays
// (take_answer_limits), read decodes no such list whose announced length
// exceeds its array's capacity; it leaves the list empty and notes the first
// one in overlong_list. Applying an answer with an overlong list writes
// nothing: the callback, when there is one, runs first and its failure is
// the result (answered_length gives it the announced length); otherwise the
// result is RMT_ERROR_ARRAY_LENGHT_MISMATCH (97).
//
// The operations are defined in protocol/events/event_class_impl.h, which only the
// source file that instantiates a family of classes includes; each such file
// instantiates rmt_event_class for the classes of its family's list
// explicitly (protocol/events/event_class_list.h).

// How a member travels: through the message's typed variables, under the
// type name of its C++ type.
struct rmt_variable_codec;
// An int32 member that carries an actor id, under the type name
// "rmt_actor_id_t".
struct rmt_actor_id_codec;
// A list of job ids: a read resizes the member to the received count with
// new elements at -1 before filling them.
struct rmt_job_id_list_codec;

struct rmt_no_binding
{
};

template <class Owner, class T, class Codec>
struct rmt_request_field
{
  const char *name;
  T Owner::*member;
};

template <class Owner, class T, class Binding, class Codec>
struct rmt_answer_field
{
  const char *name;
  T Owner::*member;
  // Null for an answer value that nothing in the caller receives.
  Binding Owner::*binding;
};

// The first answer list that read left undecoded because it was announced
// longer than its output array: its wire name (null while every list
// fitted), the announced length and the array's capacity.
struct rmt_overlong_list_t
{
  const char *name = nullptr;
  uint64_t announced = 0;
  size_t capacity = 0;
};

template <class Derived, bool with_callback>
struct rmt_answer_callback_holder
{
};

template <class Derived>
struct rmt_answer_callback_holder<Derived, true>
{
  using answer_callback_t = std::function<rmt_error_t (Derived &)>;

  // Empty by default; runs in the thread that applies the answer.
  answer_callback_t answer_callback;

  // Replaces the callback (the argument is consumed).
  void set_answer_callback (answer_callback_t callback) { answer_callback = std::move (callback); }
};

constexpr bool rmt_with_callback = true;

template <class Derived, class Base = rmt_event_t, bool with_callback = false>
class rmt_event_class : public Base, public rmt_answer_callback_holder<Derived, with_callback>
{
  static_assert (std::is_same_v<Base, rmt_event_t> || std::is_same_v<Base, rmt_answer_flag_event_t>);

public:
  rmt_error_t write (rmt_message_t &message) const override;
  rmt_error_t read (rmt_message_t &message) override;
  rmt_error_t apply_answer () override;
  rmt_event_p clone () const override;
  rmt_error_t take_answer_target (const rmt_event_t &pending_request) override;
  bool limits_answer_lists () const override;
  void take_answer_limits (const rmt_event_t &pending_request) override;

  rmt_overlong_list_t overlong_list;

  // The entries of enumeration lists that read turned into INVALID (a
  // number beyond the sender's names, or a name this side does not know),
  // each with the number the sender gave it; empty for an event built here.
  std::vector<rmt_unknown_enumerator_t> unknown_enumerators;

  // The entries of an enumeration list as numbers, each as the sender gave
  // it where read turned it into INVALID, every other one as it is. Takes
  // time in proportion to the list and the notes.
  template <class E>
  std::vector<int32_t> numbers_sent (std::vector<E> Derived::*member) const
  {
    const std::vector<E> &values = static_cast<const Derived &> (*this).*member;
    std::vector<int32_t> numbers (values.begin (), values.end ());
    const char *name = nullptr;
    std::apply ([&] (const auto &...field) { (find_field_name (field, member, name), ...); }, Derived::fields ());
    for (const rmt_unknown_enumerator_t &entry : unknown_enumerators)
      if (entry.list == name && entry.index < numbers.size ())
        numbers[entry.index] = entry.number;
    return numbers;
  }

  // The length the answer gave a list: its element count, or the length it
  // announced when read left it undecoded as too long.
  template <class T>
  uint64_t answered_length (std::vector<T> Derived::*member) const
  {
    uint64_t length = (static_cast<const Derived &> (*this).*member).size ();
    std::apply ([&] (const auto &...field) { (take_announced_length (field, member, length), ...); },
                Derived::fields ());
    return length;
  }

  static constexpr bool is_flag_class = std::is_same_v<Base, rmt_answer_flag_event_t>;
  // The pattern's arguments, for the explicit instantiation of a listed
  // class (protocol/events/event_class_list.h).
  using pattern_base_t = Base;
  static constexpr bool has_answer_callback = with_callback;

  // A new event of the class with its defaults. Group factories build their
  // events through it, so that only the class's own source file instantiates
  // the class.
  static rmt_event_p create ();

protected:
  using self = Derived;

  rmt_event_class ();
  rmt_event_class (const rmt_event_class &) = default;
  rmt_event_class &operator= (const rmt_event_class &) = default;

  // A request value: written by the sender of the request.
  template <class Codec = rmt_variable_codec, class T>
  static constexpr rmt_request_field<Derived, T, Codec> request (const char *name, T Derived::*member)
  {
    return {name, member};
  }

  // An answer value with the output binding that receives it.
  template <class Codec = rmt_variable_codec, class T, class Binding>
  static constexpr rmt_answer_field<Derived, T, Binding, Codec> answer (const char *name, T Derived::*member,
                                                                        Binding Derived::*binding)
  {
    return {name, member, binding};
  }

  // An answer value without a binding.
  template <class Codec = rmt_variable_codec, class T>
  static constexpr rmt_answer_field<Derived, T, rmt_no_binding, Codec> answer (const char *name, T Derived::*member)
  {
    return {name, member, nullptr};
  }

private:
  template <class Field, class Member>
  static void find_field_name (const Field &field, Member member, const char *&name)
  {
    if constexpr (std::is_same_v<decltype (field.member), Member>)
      if (field.member == member)
        name = field.name;
  }

  template <class Field, class Member>
  void take_announced_length (const Field &field, Member member, uint64_t &length) const
  {
    if constexpr (std::is_same_v<decltype (field.member), Member>)
      if (field.member == member && overlong_list.name == field.name)
        length = overlong_list.announced;
  }
};
