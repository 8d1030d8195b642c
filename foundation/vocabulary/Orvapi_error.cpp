/*
 * An error code with optional owned text. Without its own text, description falls back to the
 * catalogue message for the code, and ok gives 1 only for code 0.
 */
#include "orvapi/Orvapi_error.h"

#include "foundation/owned_c_string.h"
#include "foundation/vocabulary/error_catalogue.h"

Orvapi_error_t::Orvapi_error_t () : code (0), text (nullptr) {}

Orvapi_error_t::Orvapi_error_t (int id) : code (id), text (nullptr) {}

Orvapi_error_t::Orvapi_error_t (int id, const char *description)
  : code (id), text (duplicate_c_string (description))
{
}

Orvapi_error_t::Orvapi_error_t (const Orvapi_error_t &other)
  : code (other.code), text (duplicate_c_string (other.text))
{
}

Orvapi_error_t &Orvapi_error_t::operator= (const Orvapi_error_t &other)
{
  if (this != &other)
    {
      replace_c_string (&text, other.text);
      code = other.code;
    }
  return *this;
}

Orvapi_error_t::~Orvapi_error_t ()
{
  delete[] text;
}

int Orvapi_error_t::ok () const
{
  return code == 0 ? 1 : 0;
}

int Orvapi_error_t::id () const
{
  return code;
}

const char *Orvapi_error_t::description () const
{
  // Only errors built with a description carry text; the id-only constructors rely on this lookup.
  return text ? text : rmt_error_message (code);
}
