// Reads any bytes as the body of a received message, the way a connection's
// receiver does: unpack (XML text and value block), parse, the event id from
// the header, a new event from the registered groups (every group of the
// library, in its registration order) and the event's read.
//
// The event, whether its read succeeded or not, then goes the ways a
// received event goes: as an answer it is bound to a pending request of its
// class whose caller arrays hold half of what the answer carries, merged
// with a later answer when its class keeps listening, and applied; it is
// cloned; and it is written again.
//
// Nothing may crash, read outside the message or grow without bound; an
// answer never writes past a caller's array (guard cells after each array)
// and reports the overflow; and an event that was read whole is written,
// reads back and writes the very same bytes.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "events/dispatcher_group.h"
#include "events/gui_con_ext_api_group.h"
#include "events/gui_ext_api_events.h"
#include "protocol/events/event_class_impl.h"
#include "protocol/wire/event_ids.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_event_group.h"
#include "protocol/events/rmt_message.h"
#include "support/event_class_lists.h"
#include "support/guarded_output_array.h"

namespace
{

using rmt_event_class_detail::for_each_field;
using rmt_event_class_detail::traits_of;

void require (bool condition)
{
  if (!condition)
    std::abort ();
}

void register_every_group ()
{
  register_gui_ext_api_event_group ();
  register_dispatcher_event_group ();
  register_gui_con_ext_api_event_group ();
  register_base_event_group ();
}

size_t element_count (const bit_array &bits) { return bits.size (); }

template <class T>
size_t element_count (const std::vector<T> &values)
{
  return values.size ();
}

// Whether cell holds what the answer's element i gives the caller.
template <class U, class Value>
bool delivered (const U &cell, const std::vector<Value> &values, size_t i)
{
  U expected;
  output_guard::set_marker (expected);
  rmt_assign_output (expected, values[i]);
  if constexpr (std::is_same_v<U, Orvapi_string>)
    return std::strcmp (cell.c_str (), expected.c_str ()) == 0;
  else
    return std::memcmp (&cell, &expected, sizeof (U)) == 0;
}

inline bool delivered (bool cell, const bit_array &bits, size_t i) { return cell == bits.test (i); }

// The caller's side of one pending request: storage behind every output
// binding, and the checks to run once the answer has been applied.
class caller_outputs
{
public:
  // Single values (and whole containers): a fresh object.
  template <class T, class Value>
  T *bind (T *, const Value &)
  {
    auto storage = std::make_shared<T> ();
    keep.push_back (storage);
    return storage.get ();
  }

  // Arrays: room for half the elements the answer carries.
  template <class U, class Value>
  rmt_output_array<U> bind (const rmt_output_array<U> &, const Value &values)
  {
    const size_t count = element_count (values);
    auto storage = std::make_shared<output_guard::guarded_output_array<U>> ();
    keep.push_back (storage);
    rmt_output_array<U> binding = storage->bind (count / 2);
    overflow = overflow || count > binding.capacity;
    checks.push_back ([storage, &values] {
      for (size_t i = 0; i < storage->capacity; i++)
        if (!delivered (storage->cells[i], values, i))
          return false;
      return storage->guards_intact ();
    });
    return binding;
  }

  // Whether any answer list is longer than its caller's array.
  bool overflow = false;

  bool all_delivered () const
  {
    for (const auto &check : checks)
      if (!check ())
        return false;
    return true;
  }

private:
  std::vector<std::shared_ptr<void>> keep;
  std::vector<std::function<bool ()>> checks;
};

template <class E>
void handle_as_answer (const E &received)
{
  E answer (received);
  if (answer.keeps_listening ())
    {
      E later (received);
      require (answer.merge_answer (later).ok ());
    }

  E request;
  caller_outputs outputs;
  for_each_field<E> ([&] (const auto &field) {
    if constexpr (traits_of<decltype (field)>::has_binding)
      request.*field.binding = outputs.bind (request.*field.binding, answer.*field.member);
    return true;
  });
  require (answer.take_answer_target (request).ok ());
  const rmt_error_t applied = answer.apply_answer ();
  require (applied.code == (outputs.overflow ? RMT_ERROR_ARRAY_LENGHT_MISMATCH : RMT_ERROR_OK));
  require (outputs.all_delivered ());
}

// The packed form of the event written into a fresh message.
std::vector<unsigned char> written_bytes (const rmt_event_t &event)
{
  rmt_message_t message;
  require (event.write (message).ok ());
  packed_buffer out;
  require (message.pack (out).ok ());
  return std::vector<unsigned char> (out.storage, out.storage + out.size);
}

packed_buffer holding (const unsigned char *data, size_t size)
{
  packed_buffer buffer;
  buffer.resize (size);
  if (size > 0)
    std::memcpy (buffer.storage, data, size);
  return buffer;
}

// Writes the event, reads that into a new event of its id and writes again:
// both writes give the same bytes.
void check_written_form (const rmt_event_t &event)
{
  const std::vector<unsigned char> first = written_bytes (event);
  packed_buffer bytes = holding (first.data (), first.size ());
  rmt_message_t message;
  require (message.unpack (bytes).ok ());
  require (message.parse_xml ().ok ());
  rmt_event_p again = create_event_by_id (event.id);
  require (again != nullptr);
  require (again->read (message).ok ());
  require (written_bytes (*again) == first);
}

void handle (const rmt_event_t &event, bool read_whole)
{
  [&]<class... E> (event_classes::list<E...>) {
    auto try_class = [&]<class C> () {
      if (const C *typed = dynamic_cast<const C *> (&event))
        handle_as_answer (*typed);
    };
    (try_class.template operator()<E> (), ...);
  }(event_classes::all {});

  rmt_event_p copy = event.clone ();
  require (copy && copy->id == event.id);
  // A failed read can leave list elements at defaults that no reader takes
  // (a record without a kind); such an event is written, but not compared.
  if (read_whole)
    check_written_form (event);
  else
    {
      rmt_message_t message;
      (void) event.write (message); // only that it writes without a fault
    }
}

}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t *data, std::size_t size)
{
  static const bool registered = (register_every_group (), true);
  (void) registered;

  packed_buffer body = holding (data, size);
  rmt_message_t message;
  if (!message.unpack (body).ok () || !message.parse_xml ().ok ())
    return 0;
  rmt_error_t id_error;
  const int32_t id = static_cast<int32_t> (message.get_event_id (&id_error));
  if (!id_error.ok ())
    {
      require (id == rmt_event_id_count);
      return 0;
    }
  rmt_event_p event = create_event_by_id (id);
  if (!event)
    return 0;
  require (event->id == id);
  const bool read_whole = event->read (message).ok ();
  handle (*event, read_whole);
  return 0;
}
