/*
 * Holds one protocol message as XML text plus a binary value block, and moves it between its
 * sending and receiving forms. On the sending side, writes go into the outline while it accepts
 * them. The first call that needs an element handle goes through child_node, which turns the
 * outline into a pugixml document; from then on every write goes to that document. pack and
 * packed_size take their text from the document if there is one, else from the outline, else from
 * xml_text. On the receiving side, unpack fills xml_text and the value block, parse_xml builds the
 * document, and seek_variable puts the block's cursor at a variable's value.
 */
#include "protocol/wire/xml_message.h"

#include <cstring>
#include <limits>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "protocol/wire/data_offset.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

const char message_root_name[] = "message";
const char event_id_element_name[] = "event_id";
const char variables_element_name[] = "variables";
const char type_name_attribute[] = "type_name";
const char data_offset_attribute[] = "data_offset";

// Collects printed XML into a string.
class string_writer_t : public pugi::xml_writer
{
public:
  explicit string_writer_t (std::string &out_) : out (out_) {}
  void write (const void *data, size_t size) override
  {
    out.append (static_cast<const char *> (data), size);
  }

private:
  std::string &out;
};

// The document as pack prints it.
std::string printed_document (const pugi::xml_document &document)
{
  std::string printed;
  string_writer_t writer (printed);
  // Prints with one space of indent per level, the same layout the outline writes by hand, so a
  // message packs to the same bytes whichever path built its header.
  document.save (writer, " ", pugi::format_indent, pugi::encoding_auto);
  return printed;
}

pugi::xml_node first_child (pugi::xml_node parent, const char *name, bool create)
{
  // An empty parent or name gives the empty handle, so child_node and variable_node can chain
  // calls without checking each step.
  if (!parent || !name)
    return pugi::xml_node ();
  pugi::xml_node child = parent.child (name);
  if (!child && create)
    child = parent.append_child (name);
  return child;
}

}

xml_message_t::xml_message_t ()
{
  value_block.growth_mode = 1;
}

xml_message_t::xml_message_t (xml_message_t &&other) noexcept = default;
xml_message_t &xml_message_t::operator= (xml_message_t &&other) noexcept = default;
xml_message_t::~xml_message_t () = default;

void xml_message_t::reset (uint64_t kept_capacity)
{
  document.reset ();
  outline.clear ();
  xml_text.clear ();
  request_number = -1;
  // A block that grew to 1048576 bytes with kept_capacity 65536 is freed, while one of 4096 bytes
  // only has its size cleared and keeps its array.
  if (value_block.capacity > kept_capacity)
    value_block.release ();
  else
    value_block.clear ();
}

void xml_message_t::build_document_from_outline ()
{
  if (outline.empty ())
    return;
  const std::string printed = outline.text ();
  // The outline is cleared before the document exists, which keeps the rule that the outline is
  // empty whenever there is a document, so later writes go to the document and never to both.
  outline.clear ();
  document = std::make_unique<pugi::xml_document> ();
  // Text of the outline's own making: it parses, into the very elements and
  // attributes that were written.
  document->load_buffer (printed.data (), printed.size (), pugi::parse_default, pugi::encoding_utf8);
}

xml_element_t xml_message_t::child_node (bool create, const char *name)
{
  // This must run before the document check, or a message holding only an outline would get a
  // blank document and lose the event name and variables written so far.
  build_document_from_outline ();
  if (!document)
    {
      if (!create)
        return nullptr;
      document = std::make_unique<pugi::xml_document> ();
    }
  // With create false, a missing root gives the empty handle, and first_child passes that on, so
  // the result is empty too.
  pugi::xml_node root = first_child (*document, message_root_name, create);
  return first_child (root, name, create).internal_object ();
}

xml_element_t xml_message_t::event_id_node (bool create)
{
  return child_node (create, event_id_element_name);
}

xml_element_t xml_message_t::variable_node (const char *name, bool create)
{
  pugi::xml_node variables (child_node (create, variables_element_name));
  return first_child (variables, name, create).internal_object ();
}

rmt_error_t xml_message_t::set_attribute (xml_element_t element, const char *attribute,
                                          const char *text)
{
  if (!element)
    return rmt_error_t (RMT_ERROR_NULL_NODE);
  // A null text writes the attribute with an empty value rather than leaving it out.
  pugi::xml_node (element).append_attribute (attribute).set_value (text ? text : "");
  return rmt_error_t ();
}

rmt_error_t xml_message_t::get_attribute (xml_element_t element, const char *attribute,
                                          std::string &out) const
{
  if (!element)
    return rmt_error_t (RMT_ERROR_NULL_NODE);
  pugi::xml_attribute found = pugi::xml_node (element).attribute (attribute);
  if (!found)
    return rmt_error_t (RMT_ERROR_NO_SUCH_PARAM);
  out = found.value ();
  return rmt_error_t ();
}

rmt_error_t xml_message_t::pack (packed_buffer &out) const
{
  if (document)
    {
      const std::string printed = printed_document (*document);
      if (printed.empty ())
        return rmt_error_t (RMT_ERROR_CANNOT_PACK);
      out.append_string (printed.c_str ());
    }
  else if (!outline.empty ())
    outline.pack (out);
  else
    out.append_counted_text (xml_text);
  // The block's size, not its capacity, is written, so bytes lying past the size in an array kept
  // by reset are never sent.
  out.append_int32 (static_cast<int32_t> (value_block.size));
  out.append_bytes (value_block.storage, value_block.size);
  return rmt_error_t ();
}

uint64_t xml_message_t::packed_size () const
{
  // A counted text (u32 length, the text, a NUL), then the value block with
  // its u32 length.
  uint64_t text = 0;
  if (document)
    text = printed_document (*document).size ();
  else if (!outline.empty ())
    text = outline.printed_size ();
  else
    text = xml_text.size ();
  // For example, a 100-byte text and an 8-byte block give 4 + 100 + 1 + 4 + 8 = 117; a document is
  // printed in full just to be measured.
  return 4 + text + 1 + 4 + value_block.size;
}

rmt_error_t xml_message_t::unpack (packed_buffer &in, bool with_value_block)
{
  outline.clear ();
  xml_text.clear ();
  in.read_string (xml_text);
  if (xml_text.empty ())
    return rmt_error_t (RMT_ERROR_CANNOT_UNPACK_HEADER);
  value_block.clear ();
  int32_t length_field;
  if (!in.read_int32 (length_field))
    return rmt_error_t (RMT_ERROR_CANNOT_UNPACK_DATA);
  // The field is read as unsigned, so -1 becomes 4294967295 and is then held against the bytes
  // left like any other length.
  uint64_t length = static_cast<uint32_t> (length_field);
  if (length == 0)
    return rmt_error_t ();
  if (length > in.remaining ())
    return rmt_error_t (RMT_ERROR_CANNOT_UNPACK_DATA);
  if (!with_value_block)
    {
      // Skipping the block leaves in positioned after this message, just as reading it would.
      in.position += length;
      return rmt_error_t ();
    }
  value_block.resize (length);
  in.read_bytes (value_block.storage, length);
  return rmt_error_t ();
}

rmt_error_t xml_message_t::parse_xml ()
{
  outline.clear ();
  if (!document)
    document = std::make_unique<pugi::xml_document> ();
  pugi::xml_parse_result parsed = document->load_buffer (
    xml_text.data (), xml_text.size (), pugi::parse_default, pugi::encoding_auto);
  // Swapping with an empty string gives back xml_text's memory, not just its length, and this
  // happens whether or not the parse succeeded.
  std::string ().swap (xml_text);
  if (!parsed)
    return rmt_error_t (RMT_ERROR_CANNOT_UNPACK_XML);
  return rmt_error_t ();
}

rmt_error_t xml_message_t::begin_variable (const char *name, const char *type_name, variable_slot_t &slot)
{
  slot = variable_slot_t ();
  // The outline is used only while there is no document and both names are given; when it refuses,
  // variable_node builds the document from what the outline holds and the variable goes there.
  if (!document && name && type_name && outline.begin_variable (name, type_name))
    slot.in_outline = true;
  else
    {
      slot.element = variable_node (name, true);
      rmt_error_t result = set_attribute (slot.element, type_name_attribute, type_name);
      if (!result.ok ())
        return result;
    }
  // An offset that the signed decimal attribute cannot carry would point
  // readers at the wrong bytes.
  if (value_block.position > static_cast<uint64_t> (std::numeric_limits<int32_t>::max ()))
    return rmt_error_t (RMT_ERROR_CANNOT_PACK);
  return rmt_error_t ();
}

rmt_error_t xml_message_t::end_variable (const variable_slot_t &slot, int32_t offset)
{
  if (slot.in_outline)
    {
      outline.set_offset (offset);
      return rmt_error_t ();
    }
  // An element slot gets data_offset as a new attribute beside type_name, the pair that
  // seek_variable later reads back.
  return set_attribute (slot.element, data_offset_attribute, fmt::format_int (offset).c_str ());
}

rmt_error_t xml_message_t::seek_variable (const char *name, const char *type_name)
{
  xml_element_t element = variable_node (name, false);
  std::string text;
  rmt_error_t result = get_attribute (element, type_name_attribute, text);
  if (!result.ok ())
    return result;
  // An exact string match is required, so a value written under one type name cannot be read under
  // another.
  if (text != type_name)
    return rmt_error_t (RMT_ERROR_WRONG_TYPE);
  result = get_attribute (element, data_offset_attribute, text);
  if (!result.ok ())
    return result;
  int32_t offset;
  if (!parse_data_offset (text, offset))
    return rmt_error_t (RMT_ERROR_BUFFER_CANT_PARSE);
  // The cursor is left at the value, so read_variable and read_list_length decode from there.
  value_block.position = static_cast<uint32_t> (offset);
  return rmt_error_t ();
}
