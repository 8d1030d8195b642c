/*
 * rmt_error_t owns its text as a new[] array. The text is duplicated on copy, and on move it is
 * handed over and the source is left null.
 */
#include "foundation/error_record.h"

#include <cstring>
#include <utility>

#include "foundation/owned_c_string.h"

rmt_error_t::rmt_error_t (int code_, const char *text_)
  : code (code_), text (duplicate_c_string (text_))
{
}

rmt_error_t::rmt_error_t (int code_, const std::string &text_)
  : code (code_), text (duplicate_c_string (text_.c_str ()))
{
}

rmt_error_t::rmt_error_t (const rmt_error_t &other)
  : code (other.code), text (duplicate_c_string (other.text))
{
}

rmt_error_t::rmt_error_t (rmt_error_t &&other) noexcept
  : code (other.code), text (std::exchange (other.text, nullptr))
{
}

rmt_error_t &rmt_error_t::operator= (const rmt_error_t &other)
{
  // The copy is made before the old text is freed, so assigning a record to itself still copies
  // valid characters.
  char *copy = duplicate_c_string (other.text);
  delete[] text;
  text = copy;
  code = other.code;
  return *this;
}

rmt_error_t &rmt_error_t::operator= (rmt_error_t &&other) noexcept
{
  if (this != &other)
    {
      delete[] text;
      text = std::exchange (other.text, nullptr);
      code = other.code;
    }
  return *this;
}

rmt_error_t::~rmt_error_t ()
{
  delete[] text;
}

rmt_error_t make_error_with_text (int code, const std::string &text)
{
  return rmt_error_t (code, text);
}

orvn_error_t::orvn_error_t (std::string &&failure_message)
  : success (0), flag2 (0), message (std::move (failure_message))
{
  // A moved-from string is only valid with unspecified content, so it is cleared to keep the
  // promise of an empty source.
  failure_message.clear ();
}
