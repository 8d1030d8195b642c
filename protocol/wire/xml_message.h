#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/error_record.h"
#include "foundation/packed_buffer.h"
#include "protocol/wire/value_codec.h"
#include "protocol/wire/xml_outline.h"

namespace pugi
{
class xml_document;
struct xml_node_struct;
}

// Handle of one element of a message's XML document; null is the empty
// handle. Valid while the document that holds the element lives.
using xml_element_t = pugi::xml_node_struct *;

// One message of the protocol: an XML document that names the event and
// lists its variables, plus the binary value block that holds the values.
//
//   <message>
//    <event_id event_id="RMT_EVENT_..."/>
//    <variables>
//     <name type_name="..." data_offset="..."/>
//    </variables>
//   </message>
//
// Packed form: u32 X (XML text length + 1), the text and a NUL, u32 V (value
// block length), the V bytes of the block.
//
// Sending side: write the envelope and the variables, then pack once. What
// an event writes in its usual order (set_event_id, then write_variable for
// each variable) is kept as an outline (xml_outline.h) and printed straight
// into the packed form, in the bytes the document would print; the document
// is built only when something asks for it (any element or attribute
// handle, or a write the outline cannot take), from what was written so far.
// Receiving side: unpack into a fresh message, parse_xml, then read the
// variables. A message belongs to one thread at a time. Movable, not
// copyable.
class xml_message_t
{
public:
  // Absent until first needed (see the class comment).
  std::unique_ptr<pugi::xml_document> document;
  // Doubling growth (mode 1).
  packed_buffer value_block;
  // The XML text as received, held between unpack and parse_xml.
  std::string xml_text;
  // From the frame header; -1 when unset. Not part of the XML.
  int32_t request_number = -1;

  xml_message_t ();
  xml_message_t (xml_message_t &&other) noexcept;
  xml_message_t &operator= (xml_message_t &&other) noexcept;
  ~xml_message_t ();

  // Makes this a fresh message again but keeps the value block's array
  // when it holds at most kept_capacity bytes (a larger one is freed), so
  // that a receiver that reuses one message does not allocate, and have
  // the system fault in, a large block for every message. Nothing of the
  // earlier message can be read afterwards: reads stop at the new size.
  void reset (uint64_t kept_capacity);

  // The first child element of "message" of that name. With create, a
  // missing document, root or child is made; without, any of them missing
  // gives the empty handle.
  xml_element_t child_node (bool create, const char *name);
  xml_element_t event_id_node (bool create);

  // The event's name in the header (event_id_header.cpp, over the event-id
  // table). set_event_id writes the id's name into the "event_id" element,
  // creating it when missing; an id without a name writes an empty
  // attribute, and a second call appends a second attribute that readers
  // never see.
  void set_event_id (int32_t id);
  // The header's name. No "event_id" element: 19 with the text "cannot find
  // event id in xml header"; the element without its attribute: 23.
  rmt_error_t read_event_name (std::string &name);
  // The id of the header's name, or 190 (rmt_event_id_count) when the name
  // cannot be read (its failure) or is unknown (29 with the text "cannot
  // define event id by string '<name>'"). The outcome goes to `error` when
  // it is given; success clears it.
  uint32_t get_event_id (rmt_error_t *error);
  // For log lines: the header's name as read, or "Unknown event".
  std::string event_name ();
  // The first element of that name under child_node (create, "variables"),
  // appended when missing and create is set.
  xml_element_t variable_node (const char *name, bool create);

  // Appends a new attribute, always (an existing one of the same name
  // stays, and lookups keep finding the first). Empty handle: 22.
  rmt_error_t set_attribute (xml_element_t element, const char *attribute, const char *text);
  // The value of the first attribute of that name. Empty handle: 22; no
  // such attribute: 23 (out unchanged).
  rmt_error_t get_attribute (xml_element_t element, const char *attribute, std::string &out) const;

  // Appends the packed form at out.position (out's own growth rule). The
  // document is printed when there is one, else the stored xml_text is
  // sent. An empty printed text: 17, nothing appended.
  rmt_error_t pack (packed_buffer &out) const;
  // The number of bytes pack appends, counted without packing (a document
  // is printed to count it).
  uint64_t packed_size () const;
  // Reads the packed form at in.position into xml_text and the value block
  // (cursor 0; its array is reused when large enough); does not parse. No
  // XML text: 18; value block length missing or longer than the bytes left:
  // 20. Without with_value_block the block is checked and passed over, not
  // read: the value block stays empty (for a message that goes on as the
  // bytes it came in).
  rmt_error_t unpack (packed_buffer &in, bool with_value_block = true);
  // Builds the document from xml_text with the default parse options and
  // empties xml_text. A text that does not parse: 19.
  rmt_error_t parse_xml ();

  // Writes one variable: its element with "type_name", then the value at the
  // end of the value block, then "data_offset". The value's failure is
  // returned unchanged.
  template <typename T>
  rmt_error_t write_variable (const char *name, const T &value)
  {
    variable_slot_t slot;
    rmt_error_t result = begin_variable (name, rmt_type_name<T> (), slot);
    if (!result.ok ())
      return result;
    int32_t offset = static_cast<int32_t> (value_block.position);
    result = pack_value<T> (value_block, value);
    if (!result.ok ())
      return result;
    return end_variable (slot, offset);
  }

  // Reads one variable by name: checks element (22), attributes (23), type
  // name (21) and offset text (25), then reads the value at the offset.
  template <typename T>
  rmt_error_t read_variable (const char *name, T &value)
  {
    rmt_error_t result = seek_variable (name, rmt_type_name<T> ());
    if (!result.ok ())
      return result;
    return unpack_value<T> (value_block, value);
  }

  // The element count of a list variable, found and checked as
  // read_variable finds it, without decoding its elements
  // (unpack_list_length).
  template <typename T>
  rmt_error_t read_list_length (const char *name, uint64_t &length)
  {
    rmt_error_t result = seek_variable (name, rmt_type_name<T> ());
    if (!result.ok ())
      return result;
    return unpack_list_length<T> (value_block, length);
  }

private:
  // What was written while there is no document; empty once there is one.
  xml_outline_t outline;

  // Builds the document from the outline, if it holds anything.
  void build_document_from_outline ();

  // The variable being written: in the outline, or its element.
  struct variable_slot_t
  {
    xml_element_t element = nullptr;
    bool in_outline = false;
  };
  // write_variable's steps around the value.
  rmt_error_t begin_variable (const char *name, const char *type_name, variable_slot_t &slot);
  rmt_error_t end_variable (const variable_slot_t &slot, int32_t offset);
  // read_variable's checks; on success the value block's cursor stands at
  // the variable's offset.
  rmt_error_t seek_variable (const char *name, const char *type_name);
};
