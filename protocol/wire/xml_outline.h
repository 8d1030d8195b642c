#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class packed_buffer;

// The XML header of an outgoing message written straight as text, in the
// very bytes that pugixml prints for the same document (declaration, one
// space of indent per level, "<name attribute="value" />" for an empty
// element, attribute values escaped as pugixml escapes them):
//
//   <?xml version="1.0"?>
//   <message>
//    <event_id event_id="NAME" />
//    <variables>
//     <variable type_name="TYPE" data_offset="OFFSET" />
//    </variables>
//   </message>
//
// An outline takes what an event writes in its usual order: the event's
// name first, then variables one after the other, each with its type name
// and, once its value is written, its offset. Anything else (an element or
// attribute of another kind, a second event name, a name used twice, an
// element name that is not a plain identifier) it refuses, and the message
// builds a document instead (xml_message_t). Used by one thread at a time.
class xml_outline_t
{
public:
  // Nothing written yet.
  bool empty () const { return !has_event_name && variables.empty (); }
  void clear ();

  // False (nothing changed) when the outline cannot take it.
  bool set_event_name (std::string_view name);
  bool begin_variable (std::string_view name, std::string_view type_name);
  // The offset of the variable begun last.
  void set_offset (int32_t offset);

  // Appends the printed text in the packed form (u32 length + 1, the text,
  // a NUL) at out.position.
  void pack (packed_buffer &out) const;
  // The printed text.
  std::string text () const;
  // Its length in bytes (without the NUL that pack appends).
  size_t printed_size () const;

private:
  bool has_event_name = false;
  // Printed lines of the elements, without the closing " />\n" of the
  // variable begun last while its offset may still come.
  std::string body;
  // Where each variable's name sits in `body`.
  std::vector<std::pair<size_t, size_t>> variables;
  bool variable_open = false;

  void print (char *out) const;
};

// What the start of a received XML text tells, when the text begins exactly
// as an outline prints it: the event's name, and the offset of "is_answer"
// when it is the first variable and of type "bool" (-1 otherwise). False
// for any other text, which must be parsed to be known.
bool peek_outline_header (std::string_view text, std::string_view &event_name, int32_t &is_answer_offset);
