/*
 * Implements the operations of rmt_event_class for each concrete event Derived, driven by the
 * tuple of field descriptors that Derived::fields() returns in wire order. write and read walk
 * that tuple once, using a codec per field; a flag class first carries is_answer and then only the
 * fields of the side it names. For a received answer the calls go in order: take_answer_limits
 * copies the request's output arrays so that read can skip lists too long for them,
 * take_answer_target copies the request's bindings and callback, and apply_answer then copies the
 * values into the caller's storage. The overlong list and the unknown enumerators noted during
 * read are state that apply_answer and callers see afterwards.
 */
#pragma once

// The operations of rmt_event_class. Included only by the source files that
// instantiate event classes (one per group of classes), never by headers.

#include <memory>
#include <tuple>
#include <type_traits>

#include "protocol/events/event_class.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/wire/enumeration_codecs.h"
#include "protocol/events/rmt_message.h"
#include "protocol/wire/typed_variables.h"

// Default codec: hands the member to the message's typed variable read or write unchanged.
struct rmt_variable_codec
{
  template <class T>
  static rmt_error_t write (rmt_message_t &message, const char *name, const T &value)
  {
    return message.write_variable (name, value);
  }

  template <class T>
  static rmt_error_t read (rmt_message_t &message, const char *name, T &value)
  {
    return message.read_variable (name, value);
  }
};

// Puts an actor id on the wire through its wrapper type rmt_actor_id_value_t.
struct rmt_actor_id_codec
{
  static rmt_error_t write (rmt_message_t &message, const char *name, const rmt_actor_id_t &value)
  {
    return message.write_variable (name, rmt_actor_id_value_t (value));
  }

  static rmt_error_t read (rmt_message_t &message, const char *name, rmt_actor_id_t &value)
  {
    // The wrapper starts from the current value.
    rmt_actor_id_value_t wire (value);
    rmt_error_t result = message.read_variable (name, wire);
    // Assigned even when the read failed, so value then takes whatever wire.id holds.
    value = wire.id;
    return result;
  }
};

struct rmt_job_id_list_codec
{
  static rmt_error_t write (rmt_message_t &message, const char *name, const std::vector<int32_t> &value)
  {
    return message.write_variable (name, rmt_job_id_list_t {value});
  }

  static rmt_error_t read (rmt_message_t &message, const char *name, std::vector<int32_t> &value)
  {
    // The caller's vector is moved into the wrapper so that its storage is reused; value stays
    // moved-from until the next line restores it, whether or not the read succeeded.
    rmt_job_id_list_t wire {std::move (value)};
    rmt_error_t result = message.read_variable (name, wire);
    value = std::move (wire.ids);
    return result;
  }
};

namespace rmt_event_class_detail
{

template <class Field>
struct field_traits;

// True only for rmt_output_array bindings; it decides which answer lists carry a capacity.
template <class Binding>
constexpr bool is_output_array = false;
template <class T>
constexpr bool is_output_array<rmt_output_array<T>> = true;

// Request fields never bind to caller storage.
template <class Owner, class T, class Codec>
struct field_traits<rmt_request_field<Owner, T, Codec>>
{
  using codec = Codec;
  static constexpr bool is_answer = false;
  static constexpr bool has_binding = false;
  static constexpr bool has_output_array = false;
};

template <class Owner, class T, class Binding, class Codec>
struct field_traits<rmt_answer_field<Owner, T, Binding, Codec>>
{
  using codec = Codec;
  using value_type = T;
  static constexpr bool is_answer = true;
  // Any binding type other than rmt_no_binding counts, plain pointers and output arrays alike.
  static constexpr bool has_binding = !std::is_same_v<Binding, rmt_no_binding>;
  // A list read as a typed variable into a caller's array.
  static constexpr bool has_output_array = is_output_array<Binding> && std::is_same_v<Codec, rmt_variable_codec>;
};

// decltype of a `const auto &` lambda parameter is a const reference type, so it is stripped
// before the specialisations can match.
template <class Field>
using traits_of = field_traits<std::remove_cvref_t<Field>>;

// Calls visit on each field in wire order until it returns false; returns
// whether every call returned true.
template <class Derived, class Visit>
bool for_each_field (Visit &&visit)
{
  // A && fold stops calling visit at the first false; for a class with no fields the empty fold
  // yields true.
  return std::apply ([&] (const auto &...field) { return (visit (field) && ...); }, Derived::fields ());
}

// The direction tags let transfer_variables run one loop for both directions; writing takes the
// member as const, reading as mutable.
struct writing
{
  template <class Codec, class T>
  static rmt_error_t transfer (rmt_message_t &message, const char *name, const T &value)
  {
    return Codec::write (message, name, value);
  }
};

struct reading
{
  template <class Codec, class T>
  static rmt_error_t transfer (rmt_message_t &message, const char *name, T &value)
  {
    return Codec::read (message, name, value);
  }
};

// Reads an enumeration list as its codec does and notes, under the list's
// name, the entries that became INVALID (the notes of an earlier read of
// the same list go first).
template <class E>
rmt_error_t read_enumeration_list (rmt_message_t &message, const char *name, std::vector<E> &values,
                                   std::vector<rmt_unknown_enumerator_t> &unknown)
{
  // Dropping the earlier notes of this list keeps a repeated read from listing the same entries
  // twice.
  std::erase_if (unknown, [name] (const rmt_unknown_enumerator_t &entry) { return entry.list == name; });
  // Notes added from here on belong to this read and are the only ones tagged with the name below.
  const size_t before = unknown.size ();
  rmt_enumeration_list_reading_t<E> reading {values, unknown};
  rmt_error_t result = message.read_variable (name, reading);
  for (size_t i = before; i < unknown.size (); i++)
    unknown[i].list = name;
  return result;
}

// Reading an answer list into a caller's array that has a limit: true when
// the message announces more elements than the array holds. The list is then
// left empty, undecoded, and the first such list is noted in the event.
template <class Derived, class Field>
bool skip_overlong_list (rmt_message_t &message, Derived &event, const Field &field)
{
  // Only answer fields whose binding is an output array and whose codec is the variable codec are
  // checked; every other field is decoded normally.
  if constexpr (!traits_of<Field>::has_output_array)
    return false;
  else
    {
      using value_t = typename traits_of<Field>::value_type;
      const auto &binding = event.*field.binding;
      uint64_t length = 0;
      // Decodes normally when the binding has no limit, when the length cannot be read (the normal
      // read then reports it) or when it fits. Example: capacity 10 with 12 announced is skipped;
      // 10 announced is decoded.
      if (binding.capacity == binding.no_limit
          || !message.template read_list_length<value_t> (field.name, length).ok () || length <= binding.capacity)
        return false;
      // The member is reset so that no values from an earlier read remain.
      event.*field.member = value_t ();
      // Only the first overlong list is recorded; later ones are still skipped but not noted.
      if (!event.overlong_list.name)
        event.overlong_list = rmt_overlong_list_t {field.name, length, binding.capacity};
      return true;
    }
}

// Writes or reads "is_answer" (flag classes) and then the variables of the
// side it names (every variable of a plain class), in wire order; stops at
// the first failure. Event is Derived when reading, const Derived when
// writing. Reading skips answer lists too long for their arrays.
template <class Direction, class Derived, class Event>
rmt_error_t transfer_variables (rmt_message_t &message, Event &event)
{
  // A default rmt_error_t is success, so a walk that visits no field returns success.
  rmt_error_t result;
  bool answer_side = false;
  if constexpr (Derived::is_flag_class)
    {
      // is_answer goes first on the wire so that the reader knows which side's fields follow.
      result = Direction::template transfer<rmt_variable_codec> (message, "is_answer", event.is_answer);
      if (!result.ok ())
        return result;
      answer_side = event.is_answer;
    }
  for_each_field<Derived> ([&] (const auto &field) {
    using traits = traits_of<decltype (field)>;
    // Returning true skips a field of the other side without ending the walk.
    if (Derived::is_flag_class && traits::is_answer != answer_side)
      return true;
    if constexpr (std::is_same_v<Direction, reading>)
      {
        // A skipped list counts as success; apply_answer reports it later.
        if (skip_overlong_list (message, event, field))
          return true;
        using member_t = std::remove_cvref_t<decltype (event.*field.member)>;
        // Enumeration lists sent with the variable codec are read through read_enumeration_list so
        // that unknown entries are noted on the event; with any other codec they go to that codec.
        if constexpr (rmt_is_enumeration_list<member_t> && std::is_same_v<typename traits::codec, rmt_variable_codec>)
          {
            result = read_enumeration_list (message, field.name, event.*field.member, event.unknown_enumerators);
            return result.ok ();
          }
      }
    result = Direction::template transfer<typename traits::codec> (message, field.name, event.*field.member);
    return result.ok ();
  });
  return result;
}

template <class Derived>
constexpr bool has_bindings ()
{
  return std::apply ([] (const auto &...field) { return (traits_of<decltype (field)>::has_binding || ...); },
                     Derived::fields ());
}

template <class Derived>
constexpr bool has_output_arrays ()
{
  return std::apply ([] (const auto &...field) { return (traits_of<decltype (field)>::has_output_array || ...); },
                     Derived::fields ());
}

// The pending request of an answer as its own class, or null when it is of
// another id or class.
template <class Derived>
const Derived *request_of (const rmt_event_t &answer, const rmt_event_t &pending_request)
{
  if (pending_request.id != answer.id)
    return nullptr;
  return dynamic_cast<const Derived *> (&pending_request);
}

}

// The id and role bits come from Derived's static members, so every instance of a class carries
// the same envelope values.
template <class Derived, class Base, bool with_callback>
rmt_event_class<Derived, Base, with_callback>::rmt_event_class ()
  : Base (Derived::event_id, Derived::event_role_bits)
{
}

template <class Derived, class Base, bool with_callback>
rmt_event_p rmt_event_class<Derived, Base, with_callback>::create ()
{
  return std::make_unique<Derived> ();
}

template <class Derived, class Base, bool with_callback>
rmt_error_t rmt_event_class<Derived, Base, with_callback>::write (rmt_message_t &message) const
{
  // write_envelope returns nothing, so only the variables can fail a write.
  this->write_envelope (message);
  return rmt_event_class_detail::transfer_variables<rmt_event_class_detail::writing, Derived> (
    message, static_cast<const Derived &> (*this));
}

template <class Derived, class Base, bool with_callback>
rmt_error_t rmt_event_class<Derived, Base, with_callback>::read (rmt_message_t &message)
{
  // A message of another id stops here, before any variable changes.
  rmt_error_t result = this->read_envelope (message);
  if (!result.ok ())
    return result;
  return rmt_event_class_detail::transfer_variables<rmt_event_class_detail::reading, Derived> (
    message, static_cast<Derived &> (*this));
}

template <class Derived, class Base, bool with_callback>
rmt_error_t rmt_event_class<Derived, Base, with_callback>::apply_answer ()
{
  using namespace rmt_event_class_detail;
  Derived &event = static_cast<Derived &> (*this);
  // A list skipped by read has no values to deliver. The callback still runs first and its error
  // wins; otherwise the overflow error follows. Example: 12 announced, capacity 10 gives "the
  // answer holds 12 values, the output array 10".
  if (overlong_list.name)
    {
      if constexpr (with_callback)
        if (this->answer_callback)
          {
            rmt_error_t own = this->answer_callback (event);
            if (!own.ok ())
              return own;
          }
      return rmt_output_overflow_error (overlong_list.announced, overlong_list.capacity);
    }
  rmt_error_t result;
  // Every binding is applied even after one fails, so the others still receive their values; only
  // the first failure is kept.
  for_each_field<Derived> ([&] (const auto &field) {
    if constexpr (traits_of<decltype (field)>::has_binding)
      {
        rmt_error_t applied = rmt_apply_binding (event.*field.binding, event.*field.member);
        if (result.ok () && !applied.ok ())
          result = std::move (applied);
      }
    return true;
  });
  // The callback does not run when a binding failed.
  if (!result.ok ())
    return result;
  if constexpr (with_callback)
    if (this->answer_callback)
      return this->answer_callback (event);
  return result;
}

template <class Derived, class Base, bool with_callback>
rmt_event_p rmt_event_class<Derived, Base, with_callback>::clone () const
{
  // Copy-construction carries over the members, the bindings and the callback.
  auto copy = std::make_unique<Derived> (static_cast<const Derived &> (*this));
  // A clone always starts as a request, whatever the source was.
  if constexpr (is_flag_class)
    copy->is_answer = false;
  return copy;
}

template <class Derived, class Base, bool with_callback>
rmt_error_t rmt_event_class<Derived, Base, with_callback>::take_answer_target (const rmt_event_t &pending_request)
{
  using namespace rmt_event_class_detail;
  // Classes with neither bindings nor a callback accept any pending request without checking its
  // id or class.
  if constexpr (!has_bindings<Derived> () && !with_callback)
    return rmt_error_t ();
  else
    {
      const Derived *request = request_of<Derived> (*this, pending_request);
      // RMT_ERROR_WRONG_ANSWER when the pending request has another id or is of another class.
      if (!request)
        return rmt_error_t (RMT_ERROR_WRONG_ANSWER);
      Derived &event = static_cast<Derived &> (*this);
      // Only the binding members are copied; the answer's own values are kept.
      for_each_field<Derived> ([&] (const auto &field) {
        if constexpr (traits_of<decltype (field)>::has_binding)
          event.*field.binding = request->*field.binding;
        return true;
      });
      if constexpr (with_callback)
        this->answer_callback = request->answer_callback;
      return rmt_error_t ();
    }
}

template <class Derived, class Base, bool with_callback>
bool rmt_event_class<Derived, Base, with_callback>::limits_answer_lists () const
{
  // Decided at compile time for each class; it does not depend on the instance.
  return rmt_event_class_detail::has_output_arrays<Derived> ();
}

template <class Derived, class Base, bool with_callback>
void rmt_event_class<Derived, Base, with_callback>::take_answer_limits (const rmt_event_t &pending_request)
{
  using namespace rmt_event_class_detail;
  if constexpr (has_output_arrays<Derived> ())
    {
      // A mismatch is ignored, so the limits stay at no_limit and read decodes every list in full.
      const Derived *request = request_of<Derived> (*this, pending_request);
      if (!request)
        return;
      Derived &event = static_cast<Derived &> (*this);
      // Only output-array bindings are copied here; plain pointer bindings wait for
      // take_answer_target.
      for_each_field<Derived> ([&] (const auto &field) {
        if constexpr (traits_of<decltype (field)>::has_output_array)
          event.*field.binding = request->*field.binding;
        return true;
      });
    }
}
