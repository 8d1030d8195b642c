/*
 * Writes a message header straight as XML text, byte for byte as pugixml prints it, and reads back
 * the start of such a text. body grows line by line as set_event_name and begin_variable are
 * called. The last variable's closing " />\n" and the closing tags stay out of body and are added
 * only by print, so set_offset can still append to the open element. printed_size counts exactly
 * what print writes, and pack and text size their buffers from it before printing.
 */
#include "protocol/wire/xml_outline.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "foundation/packed_buffer.h"

namespace
{

constexpr std::string_view declaration_and_root = "<?xml version=\"1.0\"?>\n<message>\n";
constexpr std::string_view event_id_start = " <event_id event_id=\"";
constexpr std::string_view empty_element_end = "\" />\n";
constexpr std::string_view variables_start = " <variables>\n";
constexpr std::string_view variables_end = " </variables>\n";
constexpr std::string_view root_end = "</message>\n";
constexpr std::string_view element_close = " />\n";
constexpr std::string_view is_answer_start = "  <is_answer type_name=\"bool\" data_offset=\"";

// Element names the outline prints as they are (pugixml prints names
// unescaped): letters, digits, '_' and ':', not starting with a digit.
bool is_plain_name (std::string_view name)
{
  // An empty name or one starting with a digit is refused, so names such as "2a" or "" go to the
  // document path.
  if (name.empty () || (name[0] >= '0' && name[0] <= '9'))
    return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'))
      return false;
  return true;
}

// An attribute value as pugixml writes it between double quotes: '&', '<'
// and '"' as entities, control characters as two-digit character
// references, everything else as it is.
void append_escaped (std::string &out, std::string_view value)
{
  for (char c : value)
    {
      const auto byte = static_cast<unsigned char> (c);
      if (c == '&')
        out += "&amp;";
      else if (c == '<')
        out += "&lt;";
      else if (c == '"')
        out += "&quot;";
      else if (byte < 32)
        {
          // The reference uses two decimal digits of the byte: a tab (9) becomes "&#09;" and byte
          // 31 becomes "&#31;".
          const char reference[] = {'&', '#', char ('0' + byte / 10), char ('0' + byte % 10), ';'};
          out.append (reference, sizeof reference);
        }
      else
        out += c;
    }
}

bool take (std::string_view &text, std::string_view expected)
{
  if (text.substr (0, expected.size ()) != expected)
    return false;
  text.remove_prefix (expected.size ());
  return true;
}

}

void xml_outline_t::clear ()
{
  has_event_name = false;
  body.clear ();
  variables.clear ();
  variable_open = false;
}

bool xml_outline_t::set_event_name (std::string_view name)
{
  // Only one event name is taken, and only before the first variable, so the event_id line always
  // comes before the variables in body.
  if (has_event_name || !variables.empty ())
    return false;
  body += event_id_start;
  append_escaped (body, name);
  body += empty_element_end;
  has_event_name = true;
  return true;
}

bool xml_outline_t::begin_variable (std::string_view name, std::string_view type_name)
{
  if (!is_plain_name (name))
    return false;
  // Names are compared against their recorded spans in body, so a second "a" is refused and the
  // message falls back to a document.
  for (const auto &[at, length] : variables)
    if (std::string_view (body).substr (at, length) == name)
      return false;
  // The previous element is closed here rather than in set_offset, so set_offset can append to
  // whichever variable is still open; the first variable instead opens the variables element.
  if (variable_open)
    body += element_close;
  else if (variables.empty ())
    body += variables_start;
  body += "  <";
  // The span is recorded after "  <" is appended, so it starts at the name itself.
  variables.emplace_back (body.size (), name.size ());
  body += name;
  body += " type_name=\"";
  append_escaped (body, type_name);
  body += '"';
  variable_open = true;
  return true;
}

void xml_outline_t::set_offset (int32_t offset)
{
  body += " data_offset=\"";
  body += fmt::format_int (offset).c_str ();
  body += '"';
}

size_t xml_outline_t::printed_size () const
{
  // This adds the tail that print writes: one " />\n" for the still-open last variable and "
  // </variables>\n", both only when a variable was begun.
  size_t size = declaration_and_root.size () + body.size () + root_end.size ();
  if (!variables.empty ())
    size += element_close.size () + variables_end.size ();
  return size;
}

void xml_outline_t::print (char *out) const
{
  auto put = [&out] (std::string_view piece) {
    std::memcpy (out, piece.data (), piece.size ());
    out += piece.size ();
  };
  put (declaration_and_root);
  put (body);
  if (!variables.empty ())
    {
      put (element_close);
      put (variables_end);
    }
  put (root_end);
}

void xml_outline_t::pack (packed_buffer &out) const
{
  const size_t size = printed_size ();
  // The length field also counts the NUL, so the text must be at least one byte shorter than the
  // u32 maximum.
  if (size + 1 > std::numeric_limits<uint32_t>::max ())
    throw std::length_error ("xml_outline_t: text longer than its length field");
  out.append_int32 (static_cast<int32_t> (static_cast<uint32_t> (size + 1)));
  auto *text = reinterpret_cast<char *> (out.append_room (size + 1));
  if (!text)
    return;
  print (text);
  text[size] = '\0';
}

std::string xml_outline_t::text () const
{
  std::string printed (printed_size (), '\0');
  print (printed.data ());
  return printed;
}

bool peek_outline_header (std::string_view text, std::string_view &event_name, int32_t &is_answer_offset)
{
  if (!take (text, declaration_and_root) || !take (text, event_id_start))
    return false;
  const size_t name_end = text.find ('"');
  if (name_end == std::string_view::npos || !is_plain_name (text.substr (0, name_end)))
    return false;
  event_name = text.substr (0, name_end);
  text.remove_prefix (name_end);
  if (!take (text, empty_element_end))
    return false;
  is_answer_offset = -1;
  // A header with no variables, or whose first variable is not a bool is_answer, still gives the
  // event name; only the offset stays -1.
  if (!take (text, variables_start) || !take (text, is_answer_start))
    return true;
  int64_t offset = 0;
  size_t digits = 0;
  // At most 10 digits are read, so even 9999999999 fits in the int64 before it is checked against
  // the int32 bound.
  for (; digits < text.size () && digits < 10 && text[digits] >= '0' && text[digits] <= '9'; ++digits)
    offset = offset * 10 + (text[digits] - '0');
  // As printed: no sign, no leading zero.
  const bool printed_form = digits > 0 && !(digits > 1 && text[0] == '0');
  text.remove_prefix (digits);
  if (printed_form && offset <= std::numeric_limits<int32_t>::max () && take (text, empty_element_end))
    is_answer_offset = static_cast<int32_t> (offset);
  return true;
}
