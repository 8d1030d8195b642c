/*
 * A major and minor version pair, ordered by major first and then minor, with text of the form
 * "major.minor". to_string builds the text through version_to_text and passes it to an
 * Orvapi_string.
 */
#include "orvapi/Orvapi_version.h"

#include <fmt/format.h>

#include "foundation/vocabulary/api_version_text.h"

Orvapi_version_t::Orvapi_version_t () : minor_number (0), major_number (0) {}

Orvapi_version_t::Orvapi_version_t (int major, int minor)
  : minor_number (minor), major_number (major)
{
}

Orvapi_version_t::Orvapi_version_t (const Orvapi_version_t &other) = default;

Orvapi_version_t &Orvapi_version_t::operator= (const Orvapi_version_t &other) = default;

Orvapi_version_t::~Orvapi_version_t () = default;

int Orvapi_version_t::major_version () const
{
  return major_number;
}

int Orvapi_version_t::minor_version () const
{
  return minor_number;
}

bool Orvapi_version_t::operator== (const Orvapi_version_t &other) const
{
  return major_number == other.major_number && minor_number == other.minor_number;
}

bool Orvapi_version_t::operator< (const Orvapi_version_t &other) const
{
  // The major numbers decide on their own: 2.9 < 3.0 although 9 > 0.
  if (major_number != other.major_number)
    return major_number < other.major_number;
  return minor_number < other.minor_number;
}

bool Orvapi_version_t::operator> (const Orvapi_version_t &other) const
{
  return other < *this;
}

bool Orvapi_version_t::operator<= (const Orvapi_version_t &other) const
{
  return *this < other || *this == other;
}

bool Orvapi_version_t::operator>= (const Orvapi_version_t &other) const
{
  return *this > other || *this == other;
}

Orvapi_string Orvapi_version_t::to_string () const
{
  // The temporary std::string lives until the end of the full expression, so its pointer stays
  // valid while the Orvapi_string is built.
  return Orvapi_string (version_to_text (*this).c_str ());
}

std::string version_to_text (const Orvapi_version_t &version)
{
  // Numbers print in decimal without padding, so 3.10 and 3.1 give different texts.
  return fmt::format ("{}.{}", version.major_version (), version.minor_version ());
}
